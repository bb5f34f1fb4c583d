#pragma once

#include <string>
#include <string_view>

#include "link/command_result.h"

namespace engine {

// Why there is no sound answer, or what stood in its way.
enum class Reason {
  None,              // a sound answer: our request's own frame, checksum right, code "0000"
  Silent,            // nothing came back
  LateAnswer,        // only an answer to an earlier request came (another SEQ): never credited
  ErrorCode,         // a sound frame whose code reports an error
  Rejected,          // the register answered NAK
  BadChecksum,       // a complete frame whose checksum is wrong
  OtherCommand,      // a complete frame with our SEQ that answers another command
  IncompleteFrame,   // a frame began and never completed
  NoFrame,           // bytes came, but no frame among them
  SynOnly,           // only SYN keep-alive came, never the answer
  Echo,              // our own request came back (a loop-back plug, a modem echo)
  NeverQuiet,        // bytes kept coming past the link's bound
  WriteTimeout,      // the port would not send the request (output held off)
  PortFailed,        // the port failed under the exchange (unplugged, gone)
  NotSent,           // the request could not be framed
  OpenFailed,        // the port could not be opened
  UnreadableNumber,  // a field, or the speed typed, does not read as its number
};

// The verdict on one exchange. `message` (code page 1251) is empty for a sound answer; for an
// error code it is the register's message (it may be empty), otherwise the reason's text.
struct Judgement {
  Reason reason = Reason::None;
  std::string message;
  bool sound() const { return reason == Reason::None; }
};

// Sound means: the wait ended on an answer frame (not on silence or a bound), no NAK, the
// checksum right, the frame answers this request's SEQ and command, and its code is "0000".
Judgement judgeAnswer(const reglink::TCommandResult& result);

// A one-line English text for a reason, for the command line and messages.
std::string_view reasonText(Reason reason);

}  // namespace engine
