/*
 * Builds request frames with their checksum, and hand-made TCommandResult values, for the engine
 * tests. requestFrame assembles the body and framed wraps it in SOH, BCC digits and ETX. Result
 * copies the code into the fixed ErrorCode buffer and points Fields into its own strings, which is
 * why it cannot be copied. raw and request fill the answer-log and request buffers and return
 * *this, so calls can be chained.
 */
#include "engine_fixture.h"

#include <algorithm>
#include <cstdio>

namespace enginetest {

namespace {

// SOH, the body, the four BCC characters of the body's sum, ETX.
std::string framed(std::string_view body) {
  unsigned sum = 0;
  for (const unsigned char c : body) sum += c;
  std::string frame = "\x01" + std::string(body);
  // Four digits from the high nibble down, each nibble added to 0x30, so 10 to 15 become ':' to
  // '?'; a sum of 0x01AB gives "01:;", and only the low 16 bits are written.
  for (int shift = 12; shift >= 0; shift -= 4)
    frame += static_cast<char>(0x30 + ((sum >> shift) & 0xF));
  return frame + '\x03';
}

}  // namespace

std::string requestFrame(std::uint8_t seq, std::uint8_t command, std::string_view text) {
  std::string body;
  // The body holds the text plus four bytes (this one, SEQ, command, 05h), so the byte is 0x20
  // plus the body length; the 7-character kPassword gives 0x2B.
  body += static_cast<char>(0x20 + text.size() + 4);
  body += static_cast<char>(seq);
  body += static_cast<char>(command);
  body.append(text);
  body += '\x05';
  return framed(body);
}

std::string withBadChecksum(std::string frame) {
  // Size minus two is the last BCC digit, just before ETX; XOR 1 turns '0' into '1', for example.
  frame[frame.size() - 2] ^= 1;
  return frame;
}

Result::Result(std::uint32_t flags, std::string_view code, std::vector<std::string> fieldTexts)
    : texts(std::move(fieldTexts)) {
  result.Flags = flags;
  // %.*s copies at most code.size() characters and snprintf cuts at the buffer size, always ending
  // with a NUL.
  std::snprintf(result.ErrorCode, sizeof result.ErrorCode, "%.*s", static_cast<int>(code.size()),
                code.data());
  result.FieldCount = static_cast<std::int32_t>(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Points into texts, which was already moved into the member, so the pointers stay valid while
    // this Result lives.
    result.Fields[i] = texts[i].c_str();
    result.FieldLengths[i] = static_cast<std::uint8_t>(texts[i].size());
  }
}

Result& Result::raw(std::string_view bytes) {
  // Leaves one byte of the buffer for the terminating NUL.
  const std::size_t n = std::min(bytes.size(), sizeof result.RawAnswer - 1);
  std::copy_n(bytes.data(), n, result.RawAnswer);
  result.RawAnswer[n] = '\0';
  result.RawAnswerLength = static_cast<std::uint32_t>(n);
  return *this;
}

Result& Result::request(std::string_view frame) {
  std::copy_n(frame.data(), frame.size(), result.RequestFrame);
  result.RequestFrame[frame.size()] = '\0';
  return *this;
}

}  // namespace enginetest
