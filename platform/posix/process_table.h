#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

// What /proc tells of the system's processes, as far as this user may see them.
namespace platform::posix {

// Calls `visit` with the PID of each numbered entry of /proc.
void forEachProcess(const std::function<void(long pid)>& visit);

// The command name of a process (/proc/PID/comm); empty when it cannot be read.
std::string commandName(long pid);

// A process's session and controlling terminal (0 for none), from /proc/PID/stat.
struct ProcessTerminal {
  long session = 0;
  dev_t terminal = 0;
};
std::optional<ProcessTerminal> processTerminal(long pid);

}  // namespace platform::posix
