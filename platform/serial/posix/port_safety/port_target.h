#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/port_open_failure.h"
#include "platform/system/sys_error.h"
#include "process_table.h"

namespace platform::posix {

// The device behind a port name: its path with every symlink resolved (so that
// /dev/serial/by-id/... names work), its device number and the node itself (the file system
// and inode of the path, since another mount namespace may have a /dev/pts/1 of its own).
struct PortTarget {
  std::string path;
  dev_t device = 0;
  dev_t nodeFileSystem = 0;
  ino_t nodeInode = 0;
};

// Decides without opening it whether `deviceName` may be opened as a serial port: a character
// device of a serial or pseudo-terminal-slave driver, and not the kernel's console. Opening
// anything else can have effects of its own (a watchdog starts, a tape rewinds).
// kErrorNotSerialPort for such targets, kErrorSystemConsole for the console; the system's error
// when the name does not resolve. Whether a session uses it as a terminal is looked at after
// the open (terminalUsers), with the other holders.
SysError examinePortTarget(std::string_view deviceName, PortTarget& target);

// After opening: the descriptor is still the device examined, a terminal, and not this
// process's controlling terminal. Decides where /proc could not be read before opening.
SysError confirmPortTarget(int fd, const PortTarget& target);

// One line of the kernel's table of tty drivers: the device numbers a driver owns and its type
// ("serial", "pty:slave", "system:console" and so on).
struct TtyDriver {
  unsigned int major = 0;
  unsigned int firstMinor = 0;
  unsigned int lastMinor = 0;
  std::string type;
  bool owns(dev_t device) const;
};

// The table `ttyDrivers`; nothing when it cannot be read.
std::optional<std::vector<TtyDriver>> readTtyDrivers(
    const std::string& ttyDrivers = "/proc/tty/drivers");

// Whether the character device `device` is a serial line: by the tty driver table
// `ttyDrivers` (type "serial" or "pty:slave"); where that cannot be read, by the device tree
// below `sysfsRoot`: a pseudo-terminal slave, or a tty whose device is bound to a driver.
bool isSerialLine(dev_t device, const std::string& ttyDrivers = "/proc/tty/drivers",
                  const std::string& sysfsRoot = "/sys");

// Whether the kernel writes its console to the tty `device` (a serial console named by
// console=ttyS0): its messages, and a login that may start there, share the line.
bool isSystemConsole(dev_t device, const std::string& sysfsRoot = "/sys");

// Unix98 pseudo-terminal slaves.
bool isPseudoTerminalSlave(dev_t device);

// Who uses the terminal `device` as a terminal, by the process table `processes`: the sessions
// whose controlling terminal it is (their leaders; the process seen where the leader is not), and
// this process where its standard input, output or error is that terminal and no session is seen.
// Empty for a line nobody uses as a terminal.
std::vector<PortHolder> terminalUsers(const std::vector<ProcessRecord>& processes, dev_t device);

}  // namespace platform::posix
