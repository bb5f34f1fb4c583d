#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What /proc tells of the system's processes, as far as this user may see them.
namespace platform::posix {

// The command name of a process (/proc/PID/comm); empty when it cannot be read.
std::string commandName(long pid);

// A process's session and controlling terminal (0 for none), from /proc/PID/stat.
struct ProcessTerminal {
  long session = 0;
  dev_t terminal = 0;
};

// A character device another process has open: the node it opened (file system and inode) and
// the device behind it, whatever path the node has in that process's mount namespace or root.
struct OpenDevice {
  dev_t nodeFileSystem = 0;
  ino_t nodeInode = 0;
  dev_t device = 0;
};

// A process the census keeps: one that has a terminal device open, one whose descriptors are not
// ours to see but that has a controlling terminal, and this process.
struct ProcessRecord {
  long pid = 0;
  std::optional<ProcessTerminal> terminal;
  std::vector<OpenDevice> devices;  // its terminal devices; none for this process, which never
                                    // holds a port from us
};

// The census of one pass over /proc that began after this call did, so nothing that happened
// before the call is missed. A process's stat is read only where it may use a terminal: a
// session's terminal is always open somewhere, and the kernel drops it with its last close.
// Calls that come while a pass runs share the next one: a scan of a thousand ports opens them at
// once, and each pass reads thousands of links.
// Keep the pointer while reading the table: `for (... : *currentProcesses())` drops it at once,
// and a pass that ends meanwhile in another thread then frees the table under the loop.
std::shared_ptr<const std::vector<ProcessRecord>> currentProcesses();

// How many passes over /proc this process has begun. Passes are numbered from 1 as they begin, and
// what tests and benchmarks count.
std::uint64_t processTablePasses();

// The census of a pass numbered above `pass` (so begun after processTablePasses() said `pass`):
// the last one if it is, else the one running if it is, else a new one.
std::shared_ptr<const std::vector<ProcessRecord>> processesSince(std::uint64_t pass);

}  // namespace platform::posix
