#pragma once

#include <string_view>

#include "link/command_result.h"

// The answer as the bytes themselves show it, so that a verdict never rests on the receiver's
// state alone. SOH and ETX never occur inside a frame, so they delimit frames in the raw log.
namespace engine {

inline constexpr char kSoh = 0x01;
inline constexpr char kEtx = 0x03;

// Every byte received except SYN, as the link logged them; `whole` is false when the log ran
// out of room, so that the answer's frame may be missing from it.
struct RawLog {
  std::string_view bytes;
  bool whole = true;
};
RawLog rawLogOf(const reglink::TCommandResult& result);

// The request as written: SOH LEN SEQ CMD text ENQ BCC ETX; empty when nothing was framed.
std::string_view requestOf(const reglink::TCommandResult& result);

// The frame that ended the exchange: from the last SOH before the last ETX up to that ETX;
// empty when there is none.
std::string_view closingFrame(std::string_view raw);

// A complete answer frame ends in EOT, six status bytes, ENQ, four BCC characters and ETX.
bool hasAnswerShape(std::string_view frame);

// Whether a complete frame in `raw` carries `sequence` as its SEQ.
bool hasFrameWithSequence(std::string_view raw, char sequence);

}  // namespace engine
