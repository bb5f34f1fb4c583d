#include "port_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "signal_cleanup.h"

namespace platform::posix {

namespace {

// The owner's PID: ten ASCII digits (HDB style) or, in old files, a 4-byte binary number.
pid_t ownerOf(const char* content, std::size_t size) {
  bool text = size > 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = content[i];
    if (!(c == ' ' || c == '\n' || (c >= '0' && c <= '9'))) text = false;
  }
  if (text) {
    long pid = 0;
    for (std::size_t i = 0; i < size && pid < 0x7FFFFFFF; ++i) {
      if (content[i] >= '0' && content[i] <= '9') pid = pid * 10 + (content[i] - '0');
    }
    return static_cast<pid_t>(pid);
  }
  if (size == sizeof(std::int32_t)) {
    std::int32_t pid = 0;
    std::memcpy(&pid, content, sizeof pid);
    return pid;
  }
  return 0;
}

bool processLives(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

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

pid_t liveLockOwner(const std::string& lockPath, bool* exists) {
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (exists != nullptr) *exists = fd >= 0 || errno != ENOENT;
  if (fd < 0) return 0;
  char content[32] = {};
  const ssize_t size = ::read(fd, content, sizeof content);
  ::close(fd);
  if (size <= 0) return 0;
  const pid_t owner = ownerOf(content, static_cast<std::size_t>(size));
  return processLives(owner) ? owner : 0;
}

UucpLock::UucpLock(UucpLock&& other) noexcept
    : path_(std::move(other.path_)), cleanupSlot_(other.cleanupSlot_) {
  other.path_.clear();
  other.cleanupSlot_ = -1;
}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    cleanupSlot_ = other.cleanupSlot_;
    other.path_.clear();
    other.cleanupSlot_ = -1;
  }
  return *this;
}

SysError UucpLock::acquire(const std::string& lockDirectory, std::string_view devicePath) {
  release();
  const std::string path = uucpLockPath(lockDirectory, devicePath);
  // A few rounds: another process may create or take over the file between our steps.
  for (int round = 0; round < 3; ++round) {
    bool exists = false;
    if (liveLockOwner(path, &exists) != 0) return EBUSY;
    // A stale file holds nothing, so it goes; one we may not remove leaves us without our own.
    if (exists && ::unlink(path.c_str()) != 0 && errno != ENOENT) return kSuccess;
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

SysError lockPort(int fd) {
  // flock as well as TIOCEXCL: two processes racing to open would not see each other's
  // TIOCEXCL, and TIOCEXCL does not stop a privileged process at all.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? EBUSY : static_cast<SysError>(errno);
  return ioctl(fd, TIOCEXCL) == 0 ? kSuccess : static_cast<SysError>(errno);
}

void unlockPort(int fd) { ioctl(fd, TIOCNXCL); }

}  // namespace platform::posix
