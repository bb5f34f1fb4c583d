#include <iostream>
#include <optional>

#include "platform/system/terminal.h"
#include "platform/system/win32/windows_api.h"
#include "wide_console_buffer.h"

namespace platform {

namespace {

// A console answers GetConsoleMode; the NUL device, which _isatty calls a terminal, does not.
bool isConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

// One standard stream on a console for as long as it lives, then as it was.
class ConsoleStream {
 public:
  ConsoleStream(std::ostream& stream, DWORD standardHandle)
      : stream_(stream), buffer_(GetStdHandle(standardHandle)) {
    stream_.flush();
    before_ = stream_.rdbuf(&buffer_);
  }
  ~ConsoleStream() {
    stream_.flush();
    stream_.rdbuf(before_);
  }
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;

 private:
  std::ostream& stream_;
  win32::WideConsoleBuffer buffer_;
  std::streambuf* before_ = nullptr;
};

}  // namespace

bool standardErrorIsTerminal() { return isConsole(STD_ERROR_HANDLE); }

struct Utf8StandardStreams::Consoles {
  std::optional<ConsoleStream> output;
  std::optional<ConsoleStream> error;
};

Utf8StandardStreams::Utf8StandardStreams() : consoles_(std::make_unique<Consoles>()) {
  if (isConsole(STD_OUTPUT_HANDLE)) consoles_->output.emplace(std::cout, STD_OUTPUT_HANDLE);
  if (isConsole(STD_ERROR_HANDLE)) consoles_->error.emplace(std::cerr, STD_ERROR_HANDLE);
}

Utf8StandardStreams::~Utf8StandardStreams() = default;

}  // namespace platform
