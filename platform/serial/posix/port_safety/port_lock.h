#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/sys_error.h"

namespace platform::posix {

// The UUCP lock file "LCK..name" in `lockDirectory` for the device at `devicePath`: the name
// below /dev/ with any further "/" made "_" (/dev/pts/3 -> LCK..pts_3).
std::string uucpLockPath(const std::string& lockDirectory, std::string_view devicePath);

// The UUCP lock files that may name the device `device` at `devicePath`: "LCK..name" and, where
// a system writes it, the device-number form "LCK.MMM.mmm" (major and minor, three digits each).
std::vector<std::string> uucpLockPaths(const std::string& lockDirectory,
                                       std::string_view devicePath, dev_t device);

// What a lock file says. A file that cannot be read or names no PID is held all the same: only
// a file whose process is provably gone is stale.
struct LockFileState {
  bool exists = false;
  bool held = false;  // exists, and its process lives or cannot be proved gone
  pid_t pid = 0;      // the owner where the file names one
  ino_t inode = 0;    // the file read, so that a stale one is removed only if still the same
};
LockFileState readLockFile(const std::string& lockPath);

// The PID in a lock file from any layout programs write: ASCII digits, padded or not, with
// text or a second line after them ("%10d\n", "1234 minicom user\n", "1234\nname\n"), or the
// old 4-byte binary number. 0 when it names none.
pid_t lockFileOwner(std::string_view content);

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

  // EBUSY when a lock file of the device (either form) is held: names a live process (this one
  // included), or cannot be read or understood. A stale file is taken over, unless `inUse`
  // says a process has the line: its owner may live where its PID means nothing to us (another
  // PID namespace). Where the directory cannot be written there is simply no lock file of ours.
  SysError acquire(const std::string& lockDirectory, std::string_view devicePath, dev_t device,
                   const std::function<bool()>& inUse);
  void release();
  // The process, now gone, whose file this one replaced; 0 when there was none.
  pid_t staleOwner() const { return staleOwner_; }

 private:
  std::string path_;      // empty: no lock file of ours
  int cleanupSlot_ = -1;  // where SIGINT and SIGTERM find it
  pid_t staleOwner_ = 0;
};

// Takes the port for this open file description: flock, then TIOCEXCL. EBUSY when another
// open file description holds the flock, kErrorHeldExclusively when another process set
// TIOCEXCL (which does not keep root out). `setExclusive` tells whether we set TIOCEXCL, so
// that we clear only our own: where the kernel cannot tell (no TIOCGEXCL) we leave it alone.
SysError lockPort(int fd, bool& setExclusive);

// Lets other processes open the port again (TIOCNXCL) where we set TIOCEXCL; the flock goes
// with the descriptor.
void unlockPort(int fd, bool setExclusive);

}  // namespace platform::posix
