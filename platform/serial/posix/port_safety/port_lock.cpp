#include "port_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "signal_cleanup.h"

namespace platform::posix {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Gone only when the system says there is no such process: EPERM is another user's live one.
bool processGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

enum class Created { Yes, Exists, Unwritable };

// Writes our PID into a file of its own and links it in under the lock name, so that nobody
// ever reads a half-written lock file.
Created createLockFile(const std::string& lockDirectory, const std::string& lockPath) {
  static std::atomic<unsigned> counter{0};
  const std::string temporary = lockDirectory + "/LTMP." + std::to_string(::getpid()) + "." +
                                std::to_string(counter.fetch_add(1));
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Created::Unwritable;
  char content[16];
  const int length = std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(::getpid()));
  const bool written = ::write(fd, content, static_cast<std::size_t>(length)) == length;
  ::close(fd);
  const int linked = written ? ::link(temporary.c_str(), lockPath.c_str()) : -1;
  const int linkError = errno;
  ::unlink(temporary.c_str());
  if (linked == 0) return Created::Yes;
  return written && linkError == EEXIST ? Created::Exists : Created::Unwritable;
}

}  // namespace

std::string uucpLockPath(const std::string& lockDirectory, std::string_view devicePath) {
  constexpr std::string_view kDev = "/dev/";
  if (devicePath.substr(0, kDev.size()) == kDev) devicePath.remove_prefix(kDev.size());
  std::string path = lockDirectory + "/LCK..";
  for (char c : devicePath) path += c == '/' ? '_' : c;
  return path;
}

std::vector<std::string> uucpLockPaths(const std::string& lockDirectory,
                                       std::string_view devicePath, dev_t device) {
  char numbered[32];
  std::snprintf(numbered, sizeof numbered, "/LCK.%03u.%03u", ::major(device), ::minor(device));
  return {uucpLockPath(lockDirectory, devicePath), lockDirectory + numbered};
}

pid_t lockFileOwner(std::string_view content) {
  std::size_t i = 0;
  while (i < content.size() && isBlank(content[i])) ++i;
  const std::size_t digits = i;
  long pid = 0;
  for (; i < content.size() && content[i] >= '0' && content[i] <= '9'; ++i) {
    pid = pid * 10 + (content[i] - '0');
    if (pid > 0x7FFFFFFF) return 0;
  }
  // Digits end at the file's end or a blank; anything else (a NUL) makes them no ASCII PID.
  if (i > digits && (i == content.size() || isBlank(content[i]))) return static_cast<pid_t>(pid);
  if (content.size() == sizeof(std::int32_t)) {
    std::int32_t binary = 0;
    std::memcpy(&binary, content.data(), sizeof binary);
    return binary > 0 ? binary : 0;
  }
  return 0;
}

LockFileState readLockFile(const std::string& lockPath) {
  LockFileState state;
  struct stat status {};
  // No file, or a lock directory we may not look into: nothing to honour there.
  if (::lstat(lockPath.c_str(), &status) != 0) return state;
  state.exists = true;
  state.held = true;
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return state;
  char content[128];
  const ssize_t size = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                           ? ::read(fd, content, sizeof content)
                           : -1;
  ::close(fd);
  if (size <= 0) return state;
  state.inode = status.st_ino;
  state.pid = lockFileOwner(std::string_view(content, static_cast<std::size_t>(size)));
  state.held = state.pid == 0 || !processGone(state.pid);
  return state;
}

UucpLock::UucpLock(UucpLock&& other) noexcept
    : path_(std::move(other.path_)),
      cleanupSlot_(other.cleanupSlot_),
      staleOwner_(other.staleOwner_) {
  other.path_.clear();
  other.cleanupSlot_ = -1;
}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    cleanupSlot_ = other.cleanupSlot_;
    staleOwner_ = other.staleOwner_;
    other.path_.clear();
    other.cleanupSlot_ = -1;
  }
  return *this;
}

SysError UucpLock::acquire(const std::string& lockDirectory, std::string_view devicePath,
                           dev_t device, const std::function<bool()>& inUse) {
  release();
  staleOwner_ = 0;
  const std::vector<std::string> paths = uucpLockPaths(lockDirectory, devicePath, device);
  const std::string& path = paths.front();
  // A few rounds: another process may create or take over the file between our steps.
  for (int round = 0; round < 3; ++round) {
    // A stale file holds nothing, so it goes, unless another process has put a file of its own
    // there since we read it; one we may not remove leaves us without our own.
    const LockFileState named = readLockFile(path);
    const LockFileState numbered = readLockFile(paths.back());
    if (named.held || numbered.held) return EBUSY;
    // A file whose PID is no process here still holds a line that a process has open: its owner
    // may live in another PID namespace (a container sharing the lock directory).
    if ((named.exists || numbered.exists) && inUse()) return EBUSY;
    struct stat now {};
    if (named.exists && ::lstat(path.c_str(), &now) == 0) {
      if (now.st_ino != named.inode) continue;
      staleOwner_ = named.pid;
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return kSuccess;
    }
    switch (createLockFile(lockDirectory, path)) {
      case Created::Yes:
        path_ = path;
        cleanupSlot_ = watchLockFile(path_);
        return kSuccess;
      case Created::Exists:
        continue;
      case Created::Unwritable:
        return kSuccess;
    }
  }
  return EBUSY;
}

void UucpLock::release() {
  if (path_.empty()) return;
  forgetLockFile(cleanupSlot_);
  cleanupSlot_ = -1;
  ::unlink(path_.c_str());
  path_.clear();
}

SysError lockPort(int fd, bool& setExclusive) {
  setExclusive = false;
  // flock as well as TIOCEXCL: two processes racing to open would not see each other's
  // TIOCEXCL, and TIOCEXCL does not stop a privileged process at all.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? EBUSY : static_cast<SysError>(errno);
  int exclusive = 0;
  if (ioctl(fd, TIOCGEXCL, &exclusive) != 0) return kSuccess;
  if (exclusive != 0) return kErrorHeldExclusively;
  if (ioctl(fd, TIOCEXCL) != 0) return static_cast<SysError>(errno);
  setExclusive = true;
  return kSuccess;
}

void unlockPort(int fd, bool setExclusive) {
  if (setExclusive) ioctl(fd, TIOCNXCL);
}

}  // namespace platform::posix
