#include <fcntl.h>
#include <io.h>

#include <cstdint>

#include "platform/system/regular_file.h"
#include "platform/system/win32/windows_api.h"

namespace platform {

FilePointer openRegularFile(const std::string& path, FileAccess access, SysError& error) {
  const bool append = access == FileAccess::Append;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = ERROR_DIRECTORY;
    return nullptr;
  }
  // FILE_APPEND_DATA alone: every write lands at the end, whoever else appends.
  HANDLE handle = CreateFileA(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              append ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return nullptr;
  }
  // A COM port, NUL or a pipe opens as well; only a file on a disk is one.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    error = kErrorNotRegularFile;
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle),
                                 (append ? _O_WRONLY | _O_APPEND : _O_RDONLY) | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    error = ERROR_TOO_MANY_OPEN_FILES;
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, append ? "ab" : "rb");
  if (file == nullptr) {
    _close(fd);
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  error = kSuccess;
  return FilePointer(file);
}

}  // namespace platform
