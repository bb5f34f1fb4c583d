#include "port_target.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "process_table.h"
#include "sysfs_files.h"

namespace platform::posix {

namespace {

// Driver types of /proc/tty/drivers that stand for a serial line.
bool isSerialDriverType(const std::string& type) { return type == "serial" || type == "pty:slave"; }

// The type of the tty driver that owns `device` in the table: empty when no tty driver owns it;
// nothing when the table cannot be read.
std::optional<std::string> ttyDriverType(dev_t device, const std::string& ttyDrivers) {
  const std::optional<std::vector<TtyDriver>> drivers = readTtyDrivers(ttyDrivers);
  if (!drivers) return std::nullopt;
  for (const TtyDriver& driver : *drivers) {
    if (driver.owns(device)) return driver.type;
  }
  return std::string();
}

// A tty of the device tree whose device is hardware bound to a driver; consoles, virtual
// terminals, /dev/tty and every device of another class (memory, watchdogs) are not.
bool isBoundTty(dev_t device, const std::string& sysfsRoot) {
  const std::string entry = sysfsRoot + "/dev/char/" + std::to_string(::major(device)) + ":" +
                            std::to_string(::minor(device));
  std::string subsystem;
  std::string hardware;
  std::string driver;
  return sysfs::resolve(entry + "/subsystem", subsystem) == kSuccess &&
         sysfs::baseName(subsystem) == "tty" &&
         sysfs::resolve(entry + "/device", hardware) == kSuccess &&
         hardware.find("/devices/virtual/") == std::string::npos &&
         sysfs::resolve(hardware + "/driver", driver) == kSuccess;
}

// Whether one of this process's standard streams is the terminal `device`.
bool isOurStandardStream(dev_t device) {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device)
      return true;
  }
  return false;
}

}  // namespace

bool TtyDriver::owns(dev_t device) const {
  return ::major(device) == major && ::minor(device) >= firstMinor && ::minor(device) <= lastMinor;
}

std::optional<std::vector<TtyDriver>> readTtyDrivers(const std::string& ttyDrivers) {
  std::ifstream table(ttyDrivers);
  if (!table) return std::nullopt;
  std::vector<TtyDriver> drivers;
  std::string line;
  while (std::getline(table, line)) {
    // name, node, major, minor or first-last, type; names have no blanks, but count from the end.
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.size() < 4) continue;
    TtyDriver driver;
    driver.type = fields[fields.size() - 1];
    const std::string& minors = fields[fields.size() - 2];
    driver.major =
        static_cast<unsigned int>(std::strtoul(fields[fields.size() - 3].c_str(), nullptr, 10));
    char* dash = nullptr;
    driver.firstMinor = static_cast<unsigned int>(std::strtoul(minors.c_str(), &dash, 10));
    driver.lastMinor = *dash == '-' ? static_cast<unsigned int>(std::strtoul(dash + 1, nullptr, 10))
                                    : driver.firstMinor;
    drivers.push_back(std::move(driver));
  }
  return drivers;
}

// Unix98 pseudo-terminal slaves: the kernel gives them majors 136 to 143 for good.
bool isPseudoTerminalSlave(dev_t device) {
  return ::major(device) >= 136 && ::major(device) <= 143;
}

bool isSerialLine(dev_t device, const std::string& ttyDrivers, const std::string& sysfsRoot) {
  if (const std::optional<std::string> type = ttyDriverType(device, ttyDrivers))
    return isSerialDriverType(*type);
  return isPseudoTerminalSlave(device) || isBoundTty(device, sysfsRoot);
}

bool isSystemConsole(dev_t device, const std::string& sysfsRoot) {
  const std::string number =
      std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
  // "tty0 ttyS0": every console the kernel writes to, each a tty with its own device number.
  std::istringstream consoles(sysfs::readLine(sysfsRoot + "/class/tty/console/active"));
  for (std::string name; consoles >> name;) {
    if (sysfs::readLine(sysfsRoot + "/class/tty/" + name + "/dev") == number) return true;
  }
  return false;
}

std::vector<PortHolder> terminalUsers(const std::vector<ProcessRecord>& processes, dev_t device) {
  std::vector<PortHolder> users;
  std::vector<long> sessions;
  for (const ProcessRecord& process : processes) {
    if (!process.terminal || process.terminal->terminal != device) continue;
    const long session = process.terminal->session;
    if (std::find(sessions.begin(), sessions.end(), session) != sessions.end()) continue;
    sessions.push_back(session);
    // The session's leader names it best: a login shell, a getty.
    const std::string leader = session > 0 ? commandName(session) : "";
    users.push_back(leader.empty() ? PortHolder{process.pid, commandName(process.pid)}
                                   : PortHolder{session, leader});
  }
  if (users.empty() && isOurStandardStream(device))
    users.push_back(PortHolder{static_cast<long>(::getpid()), commandName(::getpid())});
  return users;
}

SysError examinePortTarget(std::string_view deviceName, PortTarget& target) {
  char resolved[PATH_MAX];
  if (::realpath(std::string(deviceName).c_str(), resolved) == nullptr)
    return static_cast<SysError>(errno);
  struct stat status {};
  if (::stat(resolved, &status) != 0) return static_cast<SysError>(errno);
  if (!S_ISCHR(status.st_mode) || !isSerialLine(status.st_rdev)) return kErrorNotSerialPort;
  if (isSystemConsole(status.st_rdev)) return kErrorSystemConsole;
  target.path = resolved;
  target.device = status.st_rdev;
  target.nodeFileSystem = status.st_dev;
  target.nodeInode = status.st_ino;
  return kSuccess;
}

SysError confirmPortTarget(int fd, const PortTarget& target) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return static_cast<SysError>(errno);
  if (!S_ISCHR(status.st_mode) || status.st_rdev != target.device || !::isatty(fd))
    return kErrorNotSerialPort;
  // The session of a terminal is known only to the processes it controls.
  if (::tcgetsid(fd) != -1) return kErrorNotSerialPort;
  return kSuccess;
}

}  // namespace platform::posix
