#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/port_open_failure.h"

namespace platform::posix {

// The processes that hold the device at `devicePath` (symlinks resolved), each once: the owner
// of a live UUCP lock file in `lockDirectory`, the holders of a lock on it (/proc/locks), and
// the processes that have it open (/proc/*/fd), as far as this user may see other processes.
std::vector<PortHolder> findPortHolders(const std::string& lockDirectory,
                                        std::string_view devicePath);

}  // namespace platform::posix
