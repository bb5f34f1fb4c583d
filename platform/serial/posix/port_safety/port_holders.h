#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/port_open_failure.h"
#include "port_target.h"
#include "process_table.h"

namespace platform::posix {

// How other processes use the line `target`, as far as this user may see them.
struct PortUse {
  std::vector<PortHolder> terminalUsers;  // as terminalUsers()
  // The other processes that have the device open, by whatever path, or a lock on its node
  // (/proc/locks, which every user sees); -1 for a lock whose owner the system does not name.
  std::vector<long> holders;
  bool free() const { return terminalUsers.empty() && holders.empty(); }
};

// From one pass over /proc that begins after this call, so that a process that opened the line
// before it is seen.
PortUse findPortUse(const PortTarget& target);

// By the census `processes` of a pass alone: the sessions that use the line and the processes
// that have it open.
PortUse portUseIn(const std::vector<ProcessRecord>& processes, const PortTarget& target);

// The owner of a record lock (fcntl, lockf, an open file description's) that another holds on the
// node `fd` is open on: -1 where the lock names no process here; nothing where there is none.
// One question to the kernel, where the whole table of locks grows with every port we hold.
std::optional<long> recordLockOwner(int fd);

// The processes that hold the serial line at `devicePath` (symlinks resolved), each once; none
// for what is no serial line. For a terminal that some session uses, those sessions. Otherwise
// the owner of a held UUCP lock file in `lockDirectory`, and the holders of findPortUse; a lock
// file whose process this system does not show is named as such where the line is held.
std::vector<PortHolder> findPortHolders(const std::string& lockDirectory,
                                        std::string_view devicePath);

}  // namespace platform::posix
