#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/port_open_failure.h"
#include "port_target.h"

namespace platform::posix {

// The processes that hold the serial line at `devicePath` (symlinks resolved), each once; none
// for what is no serial line. For a terminal that some session uses, those sessions
// (terminalUsers). Otherwise the owner of a held
// UUCP lock file in `lockDirectory`, the holders of a lock on it (/proc/locks), and the
// processes that have it open (/proc/*/fd), as far as this user may see other processes.
std::vector<PortHolder> findPortHolders(const std::string& lockDirectory,
                                        std::string_view devicePath);

// Whether a process other than this one has the device open, as far as /proc/*/fd shows to
// this user (root sees all processes, others their own).
bool openElsewhere(const PortTarget& target);

}  // namespace platform::posix
