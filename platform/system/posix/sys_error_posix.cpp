#include <cerrno>
#include <cstring>

#include "platform/system/sys_error.h"

namespace platform {

const SysError kErrorNameTooLong = ENAMETOOLONG;
const SysError kErrorTimedOut = ETIMEDOUT;
const SysError kErrorNotFound = ENOENT;
const SysError kErrorMoreData = EOVERFLOW;
const SysError kErrorNoDevice = ENODEV;
const SysError kErrorInvalidArgument = EINVAL;
const SysError kErrorBusy = EBUSY;
// A busy number of its own, so a port another process took exclusively (TIOCEXCL) says so.
const SysError kErrorHeldExclusively = ETXTBSY;
const SysError kErrorBadHandle = EBADF;
// What a terminal call answers on anything that is not a terminal.
const SysError kErrorNotSerialPort = ENOTTY;
// No file call answers it, so it stands for "not a regular file" alone.
const SysError kErrorNotRegularFile = EMEDIUMTYPE;
// No terminal call answers it, so it stands for the kernel's console alone.
const SysError kErrorSystemConsole = ENOTBLK;

std::string systemErrorText(SysError error) {
  if (const char* own = ownErrorText(error)) return own;
  if (error == kErrorNotSerialPort) return "Not a serial port";
  if (error == kErrorNotRegularFile) return "Not a regular file";
  if (error == kErrorSystemConsole) return "The system console";
  char buffer[256] = {};
  // GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(static_cast<int>(error), buffer, sizeof buffer);
  return text;
}

}  // namespace platform
