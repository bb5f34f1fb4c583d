/*
 * Binds the platform's named error constants to Win32 error codes and turns a code into a
 * readable, trimmed text.
 */
#include <string>

#include "platform/sys_error.h"
#include "windows_api.h"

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

std::string systemErrorText(SysError error) {
  // These two codes get texts of their own, not the system's wording for the Win32 codes they
  // share.
  if (error == kErrorNotSerialPort) return "Not a serial port";
  if (error == kErrorNotRegularFile) return "Not a regular file";
  char buffer[512] = {};
  // The user's default language; the text comes in the system's ANSI code page.
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr);
  // FormatMessageA gives a length of 0 when it has no text, so the string is then empty and falls
  // through to the numbered fallback.
  std::string text(buffer, length);
  // Strips the line end and spaces that the system message carries, so that callers can append
  // their own line breaks.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  // An unknown code 1234 reads "Unknown error 1234".
  if (text.empty()) text = "Unknown error " + std::to_string(error);
  return text;
}

}  // namespace platform
