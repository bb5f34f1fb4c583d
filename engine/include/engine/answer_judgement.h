#pragma once

#include <string>
#include <string_view>

#include "engine/outcome_catalogue.h"
#include "link/command_result.h"

namespace engine {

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
inline std::string_view reasonText(Reason reason) { return reasonEntry(reason).text; }

}  // namespace engine
