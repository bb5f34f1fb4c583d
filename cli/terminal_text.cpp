#include "cli/terminal_text.h"

#include "platform/text/cp1251.h"

namespace cli {

namespace {

void escapeBytes(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (const unsigned char byte : bytes) {
    out.append("\\x").append(1, kDigits[byte >> 4]).append(1, kDigits[byte & 0x0F]);
  }
}

// The length of the shortest UTF-8 form of `codePoint`; a longer (overlong) form is malformed.
std::size_t shortestLength(char32_t codePoint) {
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

bool isControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

}  // namespace

std::string terminalText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    const char32_t codePoint = platform::cp1251::nextCodePoint(utf8, pos);
    const std::string_view sequence = utf8.substr(start, pos - start);
    // U+FFFD from the decoder stands for malformed input unless the text really holds it.
    const bool malformed = (codePoint == 0xFFFD && sequence != "\xEF\xBF\xBD") ||
                           sequence.size() != shortestLength(codePoint) ||
                           (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF;
    if (malformed || isControl(codePoint)) {
      escapeBytes(out, malformed ? utf8.substr(start, 1) : sequence);
      if (malformed) pos = start + 1;
    } else if (codePoint == '\\') {
      out.append("\\\\");
    } else {
      out.append(sequence);
    }
  }
  return out;
}

}  // namespace cli
