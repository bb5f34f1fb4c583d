#include "port_target.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace platform::posix {

namespace {

// Driver types of /proc/tty/drivers that stand for a serial line.
bool isSerialDriverType(const std::string& type) { return type == "serial" || type == "pty:slave"; }

// Where /proc/tty/drivers cannot be read: the numbers the kernel gives its own terminals for
// good (/dev/tty, /dev/console, /dev/ptmx, the virtual consoles, pseudo-terminal masters).
bool isKernelTerminal(dev_t device) {
  const unsigned int major = ::major(device);
  return major == 5 || (major == 4 && ::minor(device) < 64) || (major >= 128 && major <= 135);
}

// The type of the tty driver that owns `device`: "serial", "pty:slave", "system:console" and so
// on; empty when no tty driver owns it; nothing when the table cannot be read.
std::optional<std::string> ttyDriverType(dev_t device) {
  std::ifstream drivers("/proc/tty/drivers");
  if (!drivers)
    return isKernelTerminal(device) ? std::optional<std::string>("system") : std::nullopt;
  std::string line;
  while (std::getline(drivers, line)) {
    // name, node, major, minor or first-last, type; names have no blanks, but count from the end.
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.size() < 4) continue;
    const std::string& type = fields[fields.size() - 1];
    const std::string& minors = fields[fields.size() - 2];
    const unsigned long major = std::strtoul(fields[fields.size() - 3].c_str(), nullptr, 10);
    char* dash = nullptr;
    const unsigned long first = std::strtoul(minors.c_str(), &dash, 10);
    const unsigned long last = *dash == '-' ? std::strtoul(dash + 1, nullptr, 10) : first;
    if (major == ::major(device) && ::minor(device) >= first && ::minor(device) <= last)
      return type;
  }
  return std::string();
}

// The controlling terminal's device number, from the seventh field of the stat file; 0 for
// none, nothing when it cannot be read. The thread's own file holds the process's terminal too,
// and costs the same however many threads there are; /proc/self/stat walks them all, which a
// scan of a thousand ports at once would do six thousand times.
std::optional<dev_t> controllingTerminal() {
  std::ifstream file("/proc/thread-self/stat");
  if (!file) file.open("/proc/self/stat");  // kernels before 3.17
  std::string stat;
  if (!std::getline(file, stat)) return std::nullopt;
  // The command name in parentheses may hold blanks and parentheses itself: count from its end.
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(end + 1));
  std::string state;
  long parent = 0;
  long group = 0;
  long session = 0;
  unsigned long ttyNumber = 0;
  if (!(fields >> state >> parent >> group >> session >> ttyNumber)) return std::nullopt;
  const auto major = static_cast<unsigned int>((ttyNumber >> 8) & 0xFFF);
  const auto minor = static_cast<unsigned int>((ttyNumber & 0xFF) | ((ttyNumber >> 12) & 0xFFF00));
  return ttyNumber == 0 ? dev_t{0} : makedev(major, minor);
}

}  // namespace

SysError examinePortTarget(std::string_view deviceName, PortTarget& target) {
  char resolved[PATH_MAX];
  if (::realpath(std::string(deviceName).c_str(), resolved) == nullptr)
    return static_cast<SysError>(errno);
  struct stat status {};
  if (::stat(resolved, &status) != 0) return static_cast<SysError>(errno);
  if (!S_ISCHR(status.st_mode)) return kErrorNotSerialPort;
  const std::optional<std::string> type = ttyDriverType(status.st_rdev);
  if (type && !isSerialDriverType(*type)) return kErrorNotSerialPort;
  if (controllingTerminal() == status.st_rdev) return kErrorNotSerialPort;
  target.path = resolved;
  target.device = status.st_rdev;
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
