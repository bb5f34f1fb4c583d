#include "platform/serial/posix/posix_serial_ports.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/serial/line_notice.h"
#include "port_holders.h"
#include "port_lock.h"
#include "port_target.h"
#include "port_watch.h"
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

// The exclusive flag outlives the descriptor that set it: a run killed outright (SIGKILL, the
// out-of-memory killer) leaves it on a pseudo-terminal. Ours to clear only with proof: the lock
// file we took over names a process that is gone, and no process has the line.
bool leftoverExclusiveFlag(SysError locked, const PortUse& use, pid_t staleOwner) {
  return locked == kErrorHeldExclusively && staleOwner != 0 && use.free();
}

void sayLeftoverCleared(const PortTarget& target, pid_t staleOwner) {
  sayLineNotice(target.path, "cleared the exclusive flag left by process " +
                                 std::to_string(staleOwner) + ", which has ended");
}

// Makes the descriptor ours: the device examined, locked, nobody else's, its settings noted,
// then raw. The other holders are looked for after our open and exclusive flag, so that a
// program that opened the line meanwhile is seen too, and before any byte or setting goes out.
SysError takePort(int fd, const PortTarget& target, PortWatch& watch, pid_t staleOwner,
                  SavedTermios& found, bool& setExclusive) {
  if (const SysError error = confirmPortTarget(fd, target)) return error;
  SysError error = lockPort(fd, setExclusive);
  if (error != kSuccess && error != kErrorHeldExclusively) return error;
  const PortUse use = watch.look(target, fd);
  if (!use.terminalUsers.empty()) {
    error = kErrorNotSerialPort;
  } else if (!use.holders.empty() && error == kSuccess) {
    error = kErrorBusy;
  } else if (leftoverExclusiveFlag(error, use, staleOwner)) {
    ioctl(fd, TIOCNXCL);
    error = lockPort(fd, setExclusive);
    if (error == kSuccess) sayLeftoverCleared(target, staleOwner);
  }
  if (error == kSuccess) error = found.save(fd);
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
    : PosixSerialPorts(std::move(uucpLockDirectory), PortWatch::shared()) {}

PosixSerialPorts::PosixSerialPorts(std::string uucpLockDirectory, PortWatch& watch)
    : uucpLockDirectory_(std::move(uucpLockDirectory)), watch_(watch) {}

std::unique_ptr<SerialDevice> PosixSerialPorts::open(std::string_view deviceName, SysError& error) {
  PortTarget target;
  error = examinePortTarget(deviceName, target);
  if (error != kSuccess) return nullptr;
  // The lock file comes before the open: opening a terminal already raises its DTR.
  UucpLock lockFile;
  error = lockFile.acquire(uucpLockDirectory_, target.path, target.device,
                           [&] { return !findPortUse(target).free(); });
  if (error != kSuccess) return nullptr;
  // Watched before our open, so that no other open can come between unseen.
  watch_.beforeOpen(target);
  const int fd = ::open(target.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A terminal refuses a second open only while another process keeps it exclusive.
    error = errno == EBUSY ? kErrorHeldExclusively : static_cast<SysError>(errno);
    return nullptr;
  }
  SavedTermios found;
  bool setExclusive = false;
  error = takePort(fd, target, watch_, lockFile.staleOwner(), found, setExclusive);
  if (error != kSuccess) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixSerialDevice>(fd, target.path, found, setExclusive,
                                             std::move(lockFile));
}

void PosixSerialPorts::prepare(std::string_view deviceName) {
  PortTarget target;
  if (examinePortTarget(deviceName, target) == kSuccess) watch_.beforeOpen(target);
}

std::vector<PortHolder> PosixSerialPorts::holders(std::string_view deviceName) {
  return findPortHolders(uucpLockDirectory_, deviceName);
}

}  // namespace posix
}  // namespace platform
