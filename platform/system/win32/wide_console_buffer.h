#pragma once

#include <array>
#include <streambuf>

#include "platform/system/win32/windows_api.h"

namespace platform::win32 {

// A stream buffer that shows UTF-8 text on a console as UTF-16 (WriteConsoleW), which the
// console displays whatever its code page. A character split between two writes waits for its
// remaining bytes; malformed bytes show as U+FFFD.
class WideConsoleBuffer : public std::streambuf {
 public:
  explicit WideConsoleBuffer(HANDLE console);
  ~WideConsoleBuffer() override;
  WideConsoleBuffer(const WideConsoleBuffer&) = delete;
  WideConsoleBuffer& operator=(const WideConsoleBuffer&) = delete;

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;

 private:
  // Writes the whole characters buffered so far and keeps a character's first bytes whose rest
  // has not come yet, or writes those too (`evenBroken`); false when the console refused the
  // text.
  bool writeCharacters(bool evenBroken);

  HANDLE console_;
  std::array<char, 1024> buffer_{};
};

}  // namespace platform::win32
