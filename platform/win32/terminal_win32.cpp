#include "platform/terminal.h"
#include "windows_api.h"

namespace platform {

// A console answers GetConsoleMode; the NUL device, which _isatty calls a terminal, does not.
bool standardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace platform
