#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/system/sys_error.h"

namespace platform {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

enum class FileAccess {
  Append,  // writes go to the end; a missing file is made, readable by its owner only
  Read,
};

// Opens `path` when it is a regular file and nothing else: a
// directory fails with the system's "is a directory", a device, FIFO or socket with
// kErrorNotRegularFile, before it is opened where that can be seen, since opening one can
// already act on it (a serial line raises its modem lines, a FIFO without a writer waits). The
// open itself never waits and never makes a terminal the process's own. A file read may be
// reached through a link; one written never is (kErrorSymbolicLink), nor is a file that belongs
// to another user written into (kErrorAnotherUsersFile). Null, with `error` set, when it fails.
FilePointer openRegularFile(const std::string& path, FileAccess access, SysError& error);

}  // namespace platform
