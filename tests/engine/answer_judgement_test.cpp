// The judgement of one answer, on results as a link leaves them.
#include "engine/answer_judgement.h"

#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "platform/text/cp1251.h"

namespace engine {
namespace {

using namespace platform::cp1251::literals;
using namespace reglink;

// One row: answer is the kind of answer the link read, code is what goes into ErrorCode, and end
// is how the wait ended; reason and message are what judgeAnswer must return.
struct JudgementCase {
  const char* name;
  std::uint8_t answer;  // what the link read on the line
  std::string code;
  std::uint8_t end = EXCHANGE_ANSWERED;
  Reason reason = Reason::None;
  std::string message;
};

// The link decodes the line (its own tests show how); the judgement weighs how the wait ended,
// then what came, then the code of a frame of ours.
TEST(JudgeAnswer, SoundOnlyWhenTheRequestsOwnFrameEndedTheWaitWithCode0000) {
  // In these rows an end other than answered or silence decides first: a frame with 0000 but
  // EXCHANGE_NEVER_QUIET gives NeverQuiet, and a cut-short frame at EXCHANGE_TOO_SLOW gives
  // SlowAnswer. Next the kind of answer decides, ignoring a leftover code, so a NAK or nothing
  // with 0000 gives Rejected or Silent. Only then is the code read, and only exactly "0000" is
  // sound: "0000ZZZZZ" and "000" are errors. The _cp1251 literal makes the Russian expected
  // message CP1251 bytes. Rows with an empty name are still told apart on failure by their
  // expected message, which contains the code.
  const JudgementCase cases[] = {
      {"sound", ANSWER_FRAME, "0000", EXCHANGE_ANSWERED, Reason::None, ""},
      {"error code", ANSWER_FRAME, "0006", EXCHANGE_ANSWERED, Reason::ErrorCode,
       "Invalid password!"},
      {"success followed by more", ANSWER_FRAME, "0000ZZZZZ", EXCHANGE_ANSWERED, Reason::ErrorCode,
       "Unknown error 0000ZZZZZ"},
      {"three digits", ANSWER_FRAME, "000", EXCHANGE_ANSWERED, Reason::ErrorCode,
       "Invalid answer code!"},
      {"error codes without a text of their own", ANSWER_FRAME, "0100", EXCHANGE_ANSWERED,
       Reason::ErrorCode, "Unknown error 0100"},
      {"", ANSWER_FRAME, "00FF", EXCHANGE_ANSWERED, Reason::ErrorCode, "Unknown error 00FF"},
      {"", ANSWER_FRAME, "0050", EXCHANGE_ANSWERED, Reason::ErrorCode, "Unknown error 0050"},
      {"", ANSWER_FRAME, "0207", EXCHANGE_ANSWERED, Reason::ErrorCode, "Unknown error 0207"},
      {"error code, Russian message", ANSWER_FRAME, "0105", EXCHANGE_ANSWERED, Reason::ErrorCode,
       "Ошибка фискальной памяти!\n Writing error in fiscal memory!"_cp1251},
      {"rejected, with an earlier code", ANSWER_NAK, "0000", EXCHANGE_ANSWERED, Reason::Rejected,
       "Request rejected (NAK)!"},
      {"checksum wrong", ANSWER_BAD_CHECKSUM, "0000", EXCHANGE_ANSWERED, Reason::BadChecksum,
       "Answer checksum error!"},
      {"cut short", ANSWER_CUT_SHORT, "00", EXCHANGE_ANSWERED, Reason::IncompleteFrame,
       "The answer frame never completed!"},
      {"noise", ANSWER_NOISE, "", EXCHANGE_SILENCE, Reason::NoFrame,
       "Bytes that are no answer frame!"},
      {"late answer", ANSWER_LATE, "", EXCHANGE_SILENCE, Reason::LateAnswer,
       "Only an answer to an earlier request!"},
      {"other command", ANSWER_OTHER_COMMAND, "", EXCHANGE_SILENCE, Reason::OtherCommand,
       "The answer is for another command!"},
      {"echo", ANSWER_ECHO, "538164", EXCHANGE_ANSWERED, Reason::Echo,
       "Our own request came back (echo)!"},
      {"silent, with a code left from before", ANSWER_NOTHING, "0000", EXCHANGE_SILENCE,
       Reason::Silent, "No answer!"},
      {"SYN past the limit", ANSWER_SYN_ONLY, "", EXCHANGE_KEEPALIVE_LIMIT, Reason::SynOnly,
       "Only SYN keep-alive, never the answer!"},
      {"a frame, then never quiet", ANSWER_FRAME, "0000", EXCHANGE_NEVER_QUIET, Reason::NeverQuiet,
       "The line never went quiet!"},
      {"our frame still coming at the window", ANSWER_CUT_SHORT, "", EXCHANGE_TOO_SLOW,
       Reason::SlowAnswer, "The answer came too slowly!"},
      {"output held off", ANSWER_NOTHING, "", EXCHANGE_WRITE_TIMEOUT, Reason::WriteTimeout,
       "The port would not send!"},
      {"port gone", ANSWER_CUT_SHORT, "", EXCHANGE_PORT_FAILED, Reason::PortFailed,
       "The port failed!"},
      {"not framed", ANSWER_NOTHING, "", EXCHANGE_NOT_SENT, Reason::NotSent,
       "The request could not be framed!"},
  };
  // The Result holds flags 0 and the row's code; the answer kind and exchange end are then set on
  // its inner result, the form a link leaves behind.
  for (const auto& c : cases) {
    enginetest::Result answer(0, c.code);
    answer.result.Answer = c.answer;
    answer.result.ExchangeEnd = c.end;
    const Judgement judgement = judgeAnswer(answer.result);
    EXPECT_EQ(judgement.reason, c.reason) << c.name;
    EXPECT_EQ(judgement.message, c.message) << c.name;
  }
}

}  // namespace
}  // namespace engine
