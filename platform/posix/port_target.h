#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/sys_error.h"

namespace platform::posix {

// The device behind a port name: its path with every symlink resolved (so that
// /dev/serial/by-id/... names work) and its device number.
struct PortTarget {
  std::string path;
  dev_t device = 0;
};

// Decides without opening it whether `deviceName` may be opened as a serial port: a character
// device of a serial or pseudo-terminal-slave driver (as /proc/tty/drivers lists them), and not
// this process's controlling terminal. Opening anything else can have effects of its own (a
// watchdog starts, a tape rewinds), and writing a request into the user's own terminal would
// scramble it. kErrorNotSerialPort for such targets; the system's error when the name does not
// resolve.
SysError examinePortTarget(std::string_view deviceName, PortTarget& target);

// After opening: the descriptor is still the device examined, a terminal, and not this
// process's controlling terminal. Decides where /proc could not be read before opening.
SysError confirmPortTarget(int fd, const PortTarget& target);

}  // namespace platform::posix
