#pragma once

#include <sys/types.h>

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

struct ProcessRecord {
  long pid = 0;
  std::optional<ProcessTerminal> terminal;
  std::vector<OpenDevice> devices;  // empty for this process: it never holds a port from us
};

// Every visible process, read in one pass over /proc that began after this call did, so nothing
// that happened before the call is missed. Calls that come while a pass runs share the next one:
// a scan of a thousand ports opens six thousand times, and each pass reads thousands of links.
// Keep the pointer while reading the table: `for (... : *currentProcesses())` drops it at once,
// and a pass that ends meanwhile in another thread then frees the table under the loop.
std::shared_ptr<const std::vector<ProcessRecord>> currentProcesses();

}  // namespace platform::posix
