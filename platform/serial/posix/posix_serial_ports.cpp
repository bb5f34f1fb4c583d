#include "platform/serial/posix/posix_serial_ports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "port_holders.h"
#include "port_lock.h"
#include "port_target.h"
#include "posix_serial_device.h"

namespace platform {

SerialPorts& systemSerialPorts() {
  static posix::PosixSerialPorts ports;
  return ports;
}

std::string_view deviceNamePrefix() { return "/dev/"; }

namespace posix {

namespace {

// Bytes pass untouched (no software flow control either way), reads never wait in the driver
// (the time-outs are ours) and modem status lines do not stop the receiver.
SysError makeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return static_cast<SysError>(errno);
  cfmakeraw(&tio);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &tio) == 0 ? kSuccess : static_cast<SysError>(errno);
}

// Makes the descriptor ours: the device examined, locked, its settings noted, then raw.
SysError takePort(int fd, const PortTarget& target, SavedTermios& found, bool& setExclusive) {
  if (const SysError error = confirmPortTarget(fd, target)) return error;
  if (const SysError error = lockPort(fd, setExclusive)) return error;
  SysError error = found.save(fd);
  if (error == kSuccess) error = makeRaw(fd);
  if (error != kSuccess) unlockPort(fd, setExclusive);
  return error;
}

}  // namespace

std::string defaultLockDirectory() {
  struct stat status {};
  return ::stat("/var/lock", &status) == 0 && S_ISDIR(status.st_mode) ? "/var/lock" : "/run/lock";
}

PosixSerialPorts::PosixSerialPorts(std::string uucpLockDirectory)
    : uucpLockDirectory_(std::move(uucpLockDirectory)) {}

std::unique_ptr<SerialDevice> PosixSerialPorts::open(std::string_view deviceName, SysError& error) {
  PortTarget target;
  error = examinePortTarget(deviceName, target);
  if (error != kSuccess) return nullptr;
  // Another program's open line is busy even without a lock: our requests and speeds would
  // garble its work. Decided before anything is written.
  if (openElsewhere(target)) {
    error = kErrorBusy;
    return nullptr;
  }
  // The lock file comes before the open: opening a terminal already raises its DTR.
  UucpLock lockFile;
  error = lockFile.acquire(uucpLockDirectory_, target.path, target.device);
  if (error != kSuccess) return nullptr;
  const int fd = ::open(target.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A terminal refuses a second open only while another process keeps it exclusive.
    error = errno == EBUSY ? kErrorHeldExclusively : static_cast<SysError>(errno);
    return nullptr;
  }
  SavedTermios found;
  bool setExclusive = false;
  error = takePort(fd, target, found, setExclusive);
  if (error != kSuccess) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixSerialDevice>(fd, found, setExclusive, std::move(lockFile));
}

std::vector<PortHolder> PosixSerialPorts::holders(std::string_view deviceName) {
  return findPortHolders(uucpLockDirectory_, deviceName);
}

}  // namespace posix
}  // namespace platform
