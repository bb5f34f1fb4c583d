// Any answer a register might send, at any delay, through the link to the engine's judgement: no
// overrun, no undefined behaviour, and a verdict that holds together: sound only for this
// request's own frame with code "0000", and every other verdict with a message for the user.
// Input: the command (an index), the request's SEQ (0..94), the answer's delay in tens of
// milliseconds, then the bytes that come back. regression_seeds writes such inputs from the
// stored traces.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/answer_judgement.h"
#include "fuzz_line.h"
#include "link/run_sequence.h"
#include "trace_replay.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int command = fuzz::kCommands[data[0] % std::size(fuzz::kCommands)];
  reglink::setNewLinkSequenceStart(
      regression::sequenceStartBefore(static_cast<std::uint8_t>(0x20 + data[1] % 95)));
  const std::chrono::milliseconds delay(10 * data[2]);
  const std::string_view answer(reinterpret_cast<const char*>(data + 3), size - 3);

  fuzz::FuzzLine line;
  line.device.arrive(answer, delay);
  const reglink::TCommandResult& result = *line.link.SendCommand(command, "538164;");

  const engine::Judgement judgement = engine::judgeAnswer(result);
  const engine::ReasonEntry& entry = engine::reasonEntry(judgement.reason);
  check(entry.reason == judgement.reason);
  if (judgement.sound()) {
    check(result.ExchangeEnd == reglink::EXCHANGE_ANSWERED);
    check(result.Answer == reglink::ANSWER_FRAME);
    check((result.Flags &
           (reglink::CR_NO_ANSWER | reglink::CR_REJECTED | reglink::CR_BAD_CHECKSUM)) == 0);
    check(std::strcmp(result.ErrorCode, "0000") == 0);
    check(judgement.message.empty());
  } else {
    check(!judgement.message.empty());
  }
  return 0;
}
