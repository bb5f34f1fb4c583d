/*
 * Converts between code page 1251 bytes and UTF-8 at run time. Bytes below 80h pass through
 * unchanged and upper-half bytes go through kUpperHalf. UTF-8 is decoded one code point at a time
 * by nextCodePoint and mapped back by byteOf.
 */
#include "platform/text/cp1251.h"

namespace platform::cp1251 {

namespace {
// Writes at most three bytes, which covers every value it is given here: a byte below 80h or a
// char16_t from kUpperHalf. For example, 0x0410 becomes 0xD0 0x90.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

std::string toUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    appendUtf8(out, byte < 0x80 ? byte : kUpperHalf[byte - 0x80]);
  }
  return out;
}

std::string fromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const int byte = byteOf(nextCodePoint(utf8, pos));
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

}  // namespace platform::cp1251
