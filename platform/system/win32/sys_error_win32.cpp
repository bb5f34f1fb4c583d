#include <string>

#include "platform/system/sys_error.h"
#include "platform/system/win32/windows_api.h"

namespace platform {

const SysError kErrorNameTooLong = ERROR_FILENAME_EXCED_RANGE;
const SysError kErrorTimedOut = ERROR_TIMEOUT;
const SysError kErrorNotFound = ERROR_FILE_NOT_FOUND;
const SysError kErrorMoreData = ERROR_MORE_DATA;
const SysError kErrorNoDevice = ERROR_DEV_NOT_EXIST;
const SysError kErrorInvalidArgument = ERROR_INVALID_PARAMETER;
const SysError kErrorBusy = ERROR_ACCESS_DENIED;  // what CreateFile answers for a port in use
const SysError kErrorHeldExclusively = ERROR_SHARING_VIOLATION;
const SysError kErrorBadHandle = ERROR_INVALID_HANDLE;
const SysError kErrorNotSerialPort = ERROR_BAD_DEVICE;
const SysError kErrorNotRegularFile = ERROR_BAD_FILE_TYPE;
// Windows has no kernel console on a COM port; the number only keeps the shared texts whole.
const SysError kErrorSystemConsole = ERROR_DEVICE_IN_USE;

std::string systemErrorText(SysError error) {
  if (const char* own = ownErrorText(error)) return own;
  if (error == kErrorNotSerialPort) return "Not a serial port";
  if (error == kErrorNotRegularFile) return "Not a regular file";
  if (error == kErrorSystemConsole) return "The system console";
  wchar_t buffer[512] = {};
  // The user's default language, in UTF-16 and so in UTF-8 below whatever the ANSI code page
  // (1251 on a Russian Windows) is.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 512, nullptr);
  const int wideLength = static_cast<int>(length);
  std::string text(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, buffer, wideLength,
                                                                nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_UTF8, 0, buffer, wideLength, text.data(), static_cast<int>(text.size()),
                      nullptr, nullptr);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  if (text.empty()) text = "Unknown error " + std::to_string(error);
  return text;
}

}  // namespace platform
