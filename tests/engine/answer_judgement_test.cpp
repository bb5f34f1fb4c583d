// The judgement of one answer, on results as a link leaves them.
#include "engine/answer_judgement.h"

#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "platform/cp1251.h"

namespace engine {
namespace {

using namespace platform::cp1251::literals;
using enginetest::answerFrame;
using namespace reglink;

const std::string kRequest = enginetest::requestFrame(0x21, 0x80, enginetest::kPassword);
const std::string kGood = answerFrame(0x21, 0x80, "0000", enginetest::kIdentity);

struct JudgementCase {
  const char* name;
  std::uint32_t flags;
  std::string code;
  std::string raw;  // the answer log: every byte but SYN
  std::uint8_t end = EXCHANGE_ANSWERED;
  std::uint32_t synCount = 0;
  std::uint32_t foreignFrames = 0;
  Reason reason = Reason::None;
  std::string message;
};

TEST(JudgeAnswer, SoundOnlyWhenTheRequestsOwnFrameEndedTheWaitWithCode0000) {
  const std::string cutShort = kGood.substr(0, 12) + "\x03";  // an ETX before its place
  const std::string half = kGood.substr(0, kGood.size() / 2);
  const JudgementCase cases[] = {
      {"sound", 0, "0000", kGood, EXCHANGE_ANSWERED, 0, 0, Reason::None, ""},
      {"status flags play no part", CR_S1_BIT0, "0000", kGood, EXCHANGE_ANSWERED, 0, 0,
       Reason::None, ""},
      {"error code", 0, "0006", answerFrame(0x21, 0x80, "0006", ""), EXCHANGE_ANSWERED, 0, 0,
       Reason::ErrorCode, "Invalid password!"},
      {"error code without a message", 0, "0100", answerFrame(0x21, 0x80, "0100", ""),
       EXCHANGE_ANSWERED, 0, 0, Reason::ErrorCode, ""},
      {"error code, Russian message", 0, "0105", answerFrame(0x21, 0x80, "0105", ""),
       EXCHANGE_ANSWERED, 0, 0, Reason::ErrorCode,
       "Ошибка фискальной памяти!\n Writing error in fiscal memory!"_cp1251},
      {"rejected, with an earlier code", CR_REJECTED, "0000", "\x15", EXCHANGE_ANSWERED, 0, 0,
       Reason::Rejected, "Request rejected (NAK)!"},
      {"checksum wrong", CR_BAD_CHECKSUM, "0000", enginetest::withBadChecksum(kGood),
       EXCHANGE_ANSWERED, 0, 0, Reason::BadChecksum, "Answer checksum error!"},
      {"ETX before its place", CR_BAD_CHECKSUM, "0000", cutShort, EXCHANGE_ANSWERED, 0, 0,
       Reason::IncompleteFrame, "The answer frame never completed!"},
      {"ETX with no frame", CR_BAD_CHECKSUM, "", "zz\x03", EXCHANGE_ANSWERED, 0, 0, Reason::NoFrame,
       "Bytes that are no answer frame!"},
      // A link that takes any frame: the bytes show whose answer it is.
      {"answer to an earlier request", 0, "0000", answerFrame(0x20, 0x80, "0000", "LATE;"),
       EXCHANGE_ANSWERED, 0, 0, Reason::LateAnswer, "Only an answer to an earlier request!"},
      {"answer to another command", 0, "0000", answerFrame(0x21, 0x28, "0000", "9600;"),
       EXCHANGE_ANSWERED, 0, 0, Reason::OtherCommand, "The answer is for another command!"},
      {"log out of room: the link's match stands", 0, "0000", std::string(400, 'x'),
       EXCHANGE_ANSWERED, 0, 0, Reason::None, ""},
      {"silent", CR_NO_ANSWER, "", "", EXCHANGE_SILENCE, 0, 0, Reason::Silent, "No answer!"},
      {"silent, with a code left from before", CR_NO_ANSWER, "0000", "", EXCHANGE_ANSWERED, 0, 0,
       Reason::Silent, "No answer!"},
      {"SYN, then silence", CR_NO_ANSWER, "", "", EXCHANGE_SILENCE, 3, 0, Reason::SynOnly,
       "Only SYN keep-alive, never the answer!"},
      {"SYN past the limit", CR_NO_ANSWER, "", "", EXCHANGE_KEEPALIVE_LIMIT, 400, 0,
       Reason::SynOnly, "Only SYN keep-alive, never the answer!"},
      {"half a frame", CR_NO_ANSWER, "", half, EXCHANGE_SILENCE, 0, 0, Reason::IncompleteFrame,
       "The answer frame never completed!"},
      {"bytes without a frame", CR_NO_ANSWER, "", "$GPGGA,1", EXCHANGE_SILENCE, 0, 0,
       Reason::NoFrame, "Bytes that are no answer frame!"},
      {"request echoed", CR_BAD_CHECKSUM, "538164", kRequest, EXCHANGE_ANSWERED, 0, 0, Reason::Echo,
       "Our own request came back (echo)!"},
      {"request echoed after noise", CR_NO_ANSWER, "", "\xFF" + kRequest, EXCHANGE_SILENCE, 0, 0,
       Reason::Echo, "Our own request came back (echo)!"},
      {"only a late answer, set aside", CR_NO_ANSWER, "", answerFrame(0x20, 0x80, "0000", "L;"),
       EXCHANGE_SILENCE, 0, 1, Reason::LateAnswer, "Only an answer to an earlier request!"},
      {"our SEQ for another command, set aside", CR_NO_ANSWER, "",
       answerFrame(0x21, 0x28, "0000", "9600;"), EXCHANGE_SILENCE, 0, 1, Reason::OtherCommand,
       "The answer is for another command!"},
      {"never quiet", CR_NO_ANSWER, "", "$GPGGA", EXCHANGE_NEVER_QUIET, 0, 0, Reason::NeverQuiet,
       "The line never went quiet!"},
      {"output held off", CR_NO_ANSWER, "", "", EXCHANGE_WRITE_TIMEOUT, 0, 0, Reason::WriteTimeout,
       "The port would not send!"},
      {"port gone", CR_NO_ANSWER, "", half, EXCHANGE_PORT_FAILED, 0, 0, Reason::PortFailed,
       "The port failed!"},
      {"not framed", CR_NO_ANSWER, "", "", EXCHANGE_NOT_SENT, 0, 0, Reason::NotSent,
       "The request could not be framed!"},
  };
  for (const auto& c : cases) {
    enginetest::Result answer(c.flags, c.code);
    answer.request(kRequest).raw(c.raw);
    answer.result.ExchangeEnd = c.end;
    answer.result.SynCount = c.synCount;
    answer.result.ReceivedCount = c.synCount + static_cast<std::uint32_t>(c.raw.size());
    answer.result.ForeignFrames = c.foreignFrames;
    const Judgement judgement = judgeAnswer(answer.result);
    EXPECT_EQ(judgement.reason, c.reason) << c.name;
    EXPECT_EQ(judgement.message, c.message) << c.name;
  }
}

}  // namespace
}  // namespace engine
