#include "engine/answer_judgement.h"

#include <cstring>
#include <iterator>

#include "link/error_text.h"

namespace engine {

namespace {

using namespace reglink;

// How the wait ended outweighs what came: a bound or a failing port says more than the bytes.
Reason ofExchangeEnd(std::uint8_t end) {
  switch (end) {
    case EXCHANGE_WRITE_TIMEOUT:
      return Reason::WriteTimeout;
    case EXCHANGE_PORT_FAILED:
      return Reason::PortFailed;
    case EXCHANGE_NOT_SENT:
      return Reason::NotSent;
    case EXCHANGE_NEVER_QUIET:
      return Reason::NeverQuiet;
    case EXCHANGE_TOO_SLOW:
      return Reason::SlowAnswer;
    default:
      return Reason::None;
  }
}

// The link's reading of the line, in the engine's words; a frame of ours is judged by its code.
constexpr Reason kOfAnswer[] = {
    /* ANSWER_FRAME */ Reason::None,
    /* ANSWER_BAD_CHECKSUM */ Reason::BadChecksum,
    /* ANSWER_NAK */ Reason::Rejected,
    /* ANSWER_OTHER_COMMAND */ Reason::OtherCommand,
    /* ANSWER_LATE */ Reason::LateAnswer,
    /* ANSWER_ECHO */ Reason::Echo,
    /* ANSWER_CUT_SHORT */ Reason::IncompleteFrame,
    /* ANSWER_NOISE */ Reason::NoFrame,
    /* ANSWER_SYN_ONLY */ Reason::SynOnly,
    /* ANSWER_NOTHING */ Reason::Silent,
};

Reason reasonOf(const TCommandResult& result) {
  if (const Reason bound = ofExchangeEnd(result.ExchangeEnd); bound != Reason::None) return bound;
  if (result.Answer >= std::size(kOfAnswer)) return Reason::NoFrame;
  const Reason reason = kOfAnswer[result.Answer];
  if (reason != Reason::None) return reason;
  // A code is four hexadecimal digits, no more: "0000ZZZZZ" is no success.
  const bool fourCharacters = ::strnlen(result.ErrorCode, sizeof result.ErrorCode) == 4;
  std::string ignored;
  return fourCharacters && ComposeErrorText(ignored, result) ? Reason::None : Reason::ErrorCode;
}

}  // namespace

Judgement judgeAnswer(const TCommandResult& result) {
  Judgement judgement{reasonOf(result), {}};
  if (judgement.reason == Reason::ErrorCode) {
    ComposeErrorText(judgement.message, result);
    // A class without a text of its own still says what the register sent.
    if (judgement.message.empty())
      judgement.message = "Unknown error " + std::string(result.ErrorCode);
  } else if (!judgement.sound()) {
    judgement.message = reasonText(judgement.reason);
  }
  return judgement;
}

}  // namespace engine
