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

// O_NONBLOCK: a FIFO or device that slipped in after the look does not hold the open; it means
// nothing to the regular file that is kept, so it is taken off again.
int openChecked(const std::string& path, int flags, SysError& error) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = static_cast<SysError>(errno);
    return -1;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    error = static_cast<SysError>(errno);
  } else {
    error = kindError(status.st_mode);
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
  if (::stat(path.c_str(), &status) == 0) {
    error = kindError(status.st_mode);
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
