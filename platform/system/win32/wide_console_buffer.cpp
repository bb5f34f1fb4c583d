#include "wide_console_buffer.h"

#include <cstring>
#include <string>

namespace platform::win32 {

namespace {

// Where the last character of `text` starts when its bytes are not all there yet, else `size`.
std::size_t incompleteTail(const char* text, std::size_t size) {
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

}  // namespace

WideConsoleBuffer::WideConsoleBuffer(HANDLE console) : console_(console) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// The last bytes of a character that never came whole show as U+FFFD rather than be lost.
WideConsoleBuffer::~WideConsoleBuffer() { writeCharacters(true); }

WideConsoleBuffer::int_type WideConsoleBuffer::overflow(int_type ch) {
  if (!writeCharacters(false)) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

int WideConsoleBuffer::sync() { return writeCharacters(false) ? 0 : -1; }

bool WideConsoleBuffer::writeCharacters(bool evenBroken) {
  const auto size = static_cast<std::size_t>(pptr() - pbase());
  const std::size_t whole = evenBroken ? size : incompleteTail(pbase(), size);
  bool written = true;
  if (whole > 0) {
    const int utf8Size = static_cast<int>(whole);
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, pbase(), utf8Size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, pbase(), utf8Size, wide.data(), static_cast<int>(wide.size()));
    for (std::size_t done = 0; written && done < wide.size();) {
      DWORD count = 0;
      written = WriteConsoleW(console_, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                              &count, nullptr) != 0 &&
                count > 0;
      done += count;
    }
  }
  // What follows the whole characters moves to the front, a broken character's first bytes; a
  // refused text is dropped, as a closed console would drop it.
  const std::size_t kept = written ? size - whole : 0;
  std::memmove(buffer_.data(), pbase() + whole, kept);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  pbump(static_cast<int>(kept));
  return written;
}

}  // namespace platform::win32
