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
const SysError kErrorBadHandle = EBADF;
// What a terminal call answers on anything that is not a terminal.
const SysError kErrorNotSerialPort = ENOTTY;

std::string systemErrorText(SysError error) {
  if (const char* own = ownErrorText(error)) return own;
  if (error == kErrorNotSerialPort) return "Not a serial port";
  char buffer[256] = {};
  // GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(static_cast<int>(error), buffer, sizeof buffer);
  return text;
}

}  // namespace platform
