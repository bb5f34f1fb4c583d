#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/regular_file.h"

namespace platform {

namespace {

SysError kindError(mode_t mode) {
  if (S_ISDIR(mode)) return EISDIR;
  return S_ISREG(mode) ? kSuccess : kErrorNotRegularFile;
}

// What we write into must be ours: a link or a file that another user placed where our file
// goes (a shared /tmp) would have root's output land in a file of that user's choosing, or be
// read by that user.
SysError ownershipError(const struct stat& status) {
  return status.st_uid == ::geteuid() ? kSuccess : kErrorAnotherUsersFile;
}

// O_NONBLOCK: a FIFO or device that slipped in after the look does not hold the open; it means
// nothing to the regular file that is kept, so it is taken off again.
int openChecked(const std::string& path, int flags, SysError& error) {
  const bool writing = (flags & O_WRONLY) != 0;
  const int fd = ::open(
      path.c_str(), flags | (writing ? O_NOFOLLOW : 0) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    // O_NOFOLLOW: a link put in place after the look.
    error = writing && errno == ELOOP ? kErrorSymbolicLink : static_cast<SysError>(errno);
    return -1;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error = static_cast<SysError>(errno);
  } else {
    error = kindError(status.st_mode);
    if (error == kSuccess && writing) error = ownershipError(status);
  }
  if (error == kSuccess && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = static_cast<SysError>(errno);
  }
  if (error != kSuccess) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FilePointer openRegularFile(const std::string& path, FileAccess access, SysError& error) {
  const bool append = access == FileAccess::Append;
  const int flags = append ? O_WRONLY | O_APPEND : O_RDONLY;
  int fd = -1;
  struct stat status {};
  // Written files are never reached through a link; read ones may be.
  if ((append ? ::lstat(path.c_str(), &status) : ::stat(path.c_str(), &status)) == 0) {
    error = append && S_ISLNK(status.st_mode) ? kErrorSymbolicLink : kindError(status.st_mode);
    if (error == kSuccess && append) error = ownershipError(status);
    if (error != kSuccess) return nullptr;
    fd = openChecked(path, flags, error);
  } else if (errno == ENOENT && append) {
    // O_EXCL makes it here and now, never at the end of a link put in its place; one made by
    // someone else meanwhile is opened as any existing file.
    fd = openChecked(path, flags | O_CREAT | O_EXCL, error);
    if (fd < 0 && error == EEXIST) fd = openChecked(path, flags, error);
  } else {
    error = static_cast<SysError>(errno);
  }
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, append ? "ab" : "rb");
  if (file == nullptr) {
    error = static_cast<SysError>(errno);
    ::close(fd);
    return nullptr;
  }
  error = kSuccess;
  return FilePointer(file);
}

}  // namespace platform
