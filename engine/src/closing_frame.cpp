/*
 * Views a command result's raw bytes as frames: the stored answer and the request as string views
 * over the result's own buffers, and scans that find the closing SOH-to-ETX span, test the fixed
 * layout of an answer's tail, or look for a whole frame carrying a given SEQ byte.
 */
#include "closing_frame.h"

#include <iterator>

namespace engine {

namespace {
constexpr char kEot = 0x04;
constexpr char kEnq = 0x05;
// SOH LEN SEQ CMD, an empty CODE and its ';', EOT, six status bytes, ENQ, four BCC, ETX.
constexpr std::size_t kShortestAnswer = 18;
}  // namespace

RawLog rawLogOf(const reglink::TCommandResult& result) {
  // One byte of the buffer stays out of the count; the flag is true only while the stored length
  // is below that room.
  const std::size_t room = std::size(result.RawAnswer) - 1;
  const std::size_t length = result.RawAnswerLength < room ? result.RawAnswerLength : room;
  return {{result.RawAnswer, length}, length < room};
}

std::string_view requestOf(const reglink::TCommandResult& result) {
  return {result.RequestFrame, reglink::requestFrameLength(result)};
}

std::string_view closingFrame(std::string_view raw) {
  const std::size_t end = raw.rfind(kEtx);
  if (end == std::string_view::npos) return {};
  // The SOH is sought only before the last ETX, so the span is the frame that ends the bytes.
  const std::size_t start = raw.rfind(kSoh, end);
  if (start == std::string_view::npos) return {};
  return raw.substr(start, end - start + 1);
}

bool hasAnswerShape(std::string_view frame) {
  const std::size_t n = frame.size();
  // In an 18-byte frame EOT sits at 5 and ENQ at 12, with six status bytes between them and four
  // BCC and the ETX after.
  return n >= kShortestAnswer && frame[n - 6] == kEnq && frame[n - 13] == kEot;
}

bool hasFrameWithSequence(std::string_view raw, char sequence) {
  for (std::size_t start = raw.find(kSoh); start != std::string_view::npos;
       start = raw.find(kSoh, start + 1)) {
    const std::size_t end = raw.find(kEtx, start);
    // With no ETX after this SOH, none follows any later SOH either, so the search ends here.
    if (end == std::string_view::npos) return false;
    const std::size_t nextStart = raw.find(kSoh, start + 1);
    const bool whole = nextStart == std::string_view::npos || nextStart > end;
    // A frame counts only with no other SOH before its ETX; SEQ is its third byte, and end - start
    // > 2 keeps that byte inside the frame.
    if (whole && end - start > 2 && raw[start + 2] == sequence) return true;
  }
  return false;
}

}  // namespace engine
