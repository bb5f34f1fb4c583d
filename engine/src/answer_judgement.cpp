#include "engine/answer_judgement.h"

#include "closing_frame.h"
#include "link/error_text.h"

namespace engine {

namespace {

using namespace reglink;

// An exchange that ended without an answer frame: what did the line bring instead?
Reason withoutAnswer(const TCommandResult& result, const RawLog& raw, std::string_view request) {
  // The link sets aside whole frames that answer another request: one with our SEQ answers
  // another command; the others answer earlier requests and never count for this one.
  if (request.size() > 2 && hasFrameWithSequence(raw.bytes, request[2]))
    return Reason::OtherCommand;
  if (result.ForeignFrames > 0) return Reason::LateAnswer;
  if (raw.bytes.empty()) return result.SynCount > 0 ? Reason::SynOnly : Reason::Silent;
  return raw.bytes.find(kSoh) != std::string_view::npos ? Reason::IncompleteFrame : Reason::NoFrame;
}

// A frame ended the exchange and passed its checksum: is it this request's answer?
Reason ofAnsweredFrame(const RawLog& raw, std::string_view request) {
  const std::string_view frame = closingFrame(raw.bytes);
  // Where the log ran out of room the frame may be missing from it; the link matched it then.
  if (!raw.whole || frame.size() < 4 || request.size() < 4) return Reason::None;
  if (frame[2] != request[2]) return Reason::LateAnswer;
  if (frame[3] != request[3]) return Reason::OtherCommand;
  return Reason::None;
}

Reason reasonOf(const TCommandResult& result) {
  switch (result.ExchangeEnd) {
    case EXCHANGE_WRITE_TIMEOUT:
      return Reason::WriteTimeout;
    case EXCHANGE_PORT_FAILED:
      return Reason::PortFailed;
    case EXCHANGE_NOT_SENT:
      return Reason::NotSent;
    case EXCHANGE_NEVER_QUIET:
      return Reason::NeverQuiet;
    default:
      break;
  }
  if (result.Flags & CR_REJECTED) return Reason::Rejected;

  const RawLog raw = rawLogOf(result);
  const std::string_view request = requestOf(result);
  const bool frameEnded = (result.Flags & (CR_NO_ANSWER | CR_BAD_CHECKSUM)) == 0 &&
                          result.ExchangeEnd == EXCHANGE_ANSWERED;
  if (frameEnded) {
    const Reason reason = ofAnsweredFrame(raw, request);
    if (reason != Reason::None) return reason;
    std::string ignored;
    return ComposeErrorText(ignored, result) ? Reason::None : Reason::ErrorCode;
  }
  if (!request.empty() && raw.bytes.find(request) != std::string_view::npos) return Reason::Echo;
  if (result.Flags & CR_BAD_CHECKSUM) {
    // The receiver also ends an answer at an ETX that comes before its place: only a frame of
    // an answer's whole shape has a checksum to be wrong.
    const std::string_view frame = closingFrame(raw.bytes);
    if (!raw.whole || hasAnswerShape(frame)) return Reason::BadChecksum;
    return raw.bytes.find(kSoh) != std::string_view::npos ? Reason::IncompleteFrame
                                                          : Reason::NoFrame;
  }
  return withoutAnswer(result, raw, request);
}

}  // namespace

Judgement judgeAnswer(const TCommandResult& result) {
  Judgement judgement{reasonOf(result), {}};
  if (judgement.reason == Reason::ErrorCode) {
    ComposeErrorText(judgement.message, result);
  } else if (!judgement.sound()) {
    judgement.message = reasonText(judgement.reason);
  }
  return judgement;
}

std::string_view reasonText(Reason reason) {
  switch (reason) {
    case Reason::None:
      return "";
    case Reason::Silent:
      return "No answer!";
    case Reason::LateAnswer:
      return "Only an answer to an earlier request!";
    case Reason::ErrorCode:
      return "The register reports an error!";
    case Reason::Rejected:
      return "Request rejected (NAK)!";
    case Reason::BadChecksum:
      return "Answer checksum error!";
    case Reason::OtherCommand:
      return "The answer is for another command!";
    case Reason::IncompleteFrame:
      return "The answer frame never completed!";
    case Reason::NoFrame:
      return "Bytes that are no answer frame!";
    case Reason::SynOnly:
      return "Only SYN keep-alive, never the answer!";
    case Reason::Echo:
      return "Our own request came back (echo)!";
    case Reason::NeverQuiet:
      return "The line never went quiet!";
    case Reason::WriteTimeout:
      return "The port would not send!";
    case Reason::PortFailed:
      return "The port failed!";
    case Reason::NotSent:
      return "The request could not be framed!";
    case Reason::OpenFailed:
      return "The port cannot be opened!";
    case Reason::UnreadableNumber:
      return "A number does not read!";
  }
  return "";
}

}  // namespace engine
