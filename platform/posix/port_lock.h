#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/sys_error.h"

namespace platform::posix {

// The UUCP lock file "LCK..name" in `lockDirectory` for the device at `devicePath`: the name
// below /dev/ with any further "/" made "_" (/dev/pts/3 -> LCK..pts_3).
std::string uucpLockPath(const std::string& lockDirectory, std::string_view devicePath);

// The PID in a lock file when that process lives; 0 when there is no file or its owner is gone.
// `exists` (if given) tells whether there is a file, readable or not.
pid_t liveLockOwner(const std::string& lockPath, bool* exists = nullptr);

// Our own UUCP lock file, held while a port is open, so that programs that look only at lock
// files leave the port alone too. Destroying it removes the file.
class UucpLock {
 public:
  UucpLock() = default;
  ~UucpLock() { release(); }
  UucpLock(UucpLock&& other) noexcept;
  UucpLock& operator=(UucpLock&& other) noexcept;
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  // EBUSY when a lock file names a live process (this one included). A stale file is taken
  // over. Where the directory cannot be written there is simply no lock file of ours.
  SysError acquire(const std::string& lockDirectory, std::string_view devicePath);
  void release();

 private:
  std::string path_;      // empty: no lock file of ours
  int cleanupSlot_ = -1;  // where SIGINT and SIGTERM find it
};

// Takes the port for this open file description: flock, then TIOCEXCL. EBUSY when another
// open file description holds the flock.
SysError lockPort(int fd);

// Lets other processes open the port again (TIOCNXCL); the flock goes with the descriptor.
void unlockPort(int fd);

}  // namespace platform::posix
