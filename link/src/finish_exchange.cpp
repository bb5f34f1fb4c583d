#include <cstring>
#include <string_view>

#include "bounded_copy.h"
#include "link/command_names.h"
#include "link/register_link.h"

namespace reglink {
namespace {

struct StatusFlag {
  std::uint8_t byte;  // S0..S5
  std::uint8_t mask;  // bit within that byte
  std::uint32_t flag;
};

// The protocol numbers the flags in its own order, not the bytes' order.
constexpr StatusFlag kStatusFlags[] = {
    {0, 0x01, CR_S0_BIT0}, {0, 0x02, CR_S0_BIT1}, {0, 0x04, CR_S0_BIT2}, {0, 0x10, CR_S0_BIT4},
    {0, 0x20, CR_S0_BIT5}, {1, 0x01, CR_S1_BIT0}, {1, 0x02, CR_S1_BIT1}, {1, 0x04, CR_S1_BIT2},
    {1, 0x08, CR_S1_BIT3}, {1, 0x10, CR_S1_BIT4}, {1, 0x20, CR_S1_BIT5}, {2, 0x01, CR_S2_BIT0},
    {2, 0x08, CR_S2_BIT3}, {2, 0x20, CR_S2_BIT5}, {4, 0x01, CR_S4_BIT0}, {4, 0x04, CR_S4_BIT2},
    {4, 0x08, CR_S4_BIT3}, {4, 0x10, CR_S4_BIT4}, {4, 0x20, CR_S4_BIT5}, {5, 0x01, CR_S5_BIT0},
    {5, 0x02, CR_S5_BIT1}, {5, 0x04, CR_S5_BIT2}, {5, 0x08, CR_S5_BIT3}, {5, 0x10, CR_S5_BIT4},
    {5, 0x20, CR_S5_BIT5},
};

std::uint32_t statusFlags(const std::uint8_t (&status)[6]) {
  std::uint32_t flags = 0;
  for (const StatusFlag& f : kStatusFlags) {
    if (status[f.byte] & f.mask) flags |= f.flag;
  }
  return flags;
}

// Some answers carry a number whose decimal comma the register leaves out or sends as a blank.
// Each works on the data text's `length` bytes and returns its new length.
std::size_t insertCommaAfterFirst(char* text, std::size_t length) {
  std::memmove(text + 2, text + 1, length);  // the terminator moves too
  text[1] = ',';
  return length + 1;
}
std::size_t commaAtNinth(char* text, std::size_t length) {
  if (length >= 9) text[8] = ',';
  return length;
}
std::size_t commasForBlanks(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length && i < 20; ++i) {
    if (text[i] == ' ') text[i] = ',';
  }
  return length;
}

struct Correction {
  int command;
  std::size_t (*apply)(char* text, std::size_t length);
};
constexpr Correction kCorrections[] = {
    {0x32, insertCommaAfterFirst},
    {0x35, insertCommaAfterFirst},
    {0x3E, commaAtNinth},
    {0x5A, commasForBlanks},
};

std::size_t correctAnswer(int command, char* text, std::size_t length) {
  if (length <= 1) return length;
  for (const Correction& c : kCorrections) {
    if (c.command == command) length = c.apply(text, length);
  }
  return length;
}

// Cuts the `length` bytes of `text` in place at ';'. A trailing ';' ends the last field rather
// than opening an empty one; past the last slot the remaining separators stay inside the last
// field. A 00h byte stays inside its field, which `lengths` measures.
std::int32_t splitFields(char* text, std::size_t length, const char* (&fields)[20],
                         std::uint8_t (&lengths)[20]) {
  for (const char*& field : fields) field = nullptr;
  for (std::uint8_t& fieldLength : lengths) fieldLength = 0;
  if (length == 0) return 0;
  constexpr std::int32_t kLastField = 20 - 1;

  fields[0] = text;
  if (text[length - 1] == ';') text[--length] = '\0';
  std::size_t start = 0;
  std::int32_t k = 0;
  for (std::size_t i = 0; i < length && k < kLastField; ++i) {
    if (text[i] != ';' || i + 1 == length) continue;
    text[i] = '\0';
    lengths[k] = static_cast<std::uint8_t>(i - start);
    start = i + 1;
    fields[++k] = text + start;
    if (text[length - 1] == ';') text[--length] = '\0';
  }
  lengths[k] = static_cast<std::uint8_t>(length - start);
  return k + 1;
}

// The request, byte for byte, somewhere among the bytes received.
bool echoed(const TCommandResult& result, std::size_t received) {
  const std::uint32_t length = requestFrameLength(result);
  if (length == 0 || received < length) return false;
  const std::string_view raw(result.RawAnswer, received);
  return raw.find(std::string_view(result.RequestFrame, length)) != std::string_view::npos;
}

// What the line brought, in the order in which one thing outweighs another.
std::uint8_t answerOf(const LinkState& s, const TCommandResult& result) {
  if (s.LinkReady && (s.LinkError & LINK_ERROR_NAK)) return ANSWER_NAK;
  if (s.AnswerComplete) return s.AnswerSumOk ? ANSWER_FRAME : ANSWER_BAD_CHECKSUM;
  const auto received = static_cast<std::size_t>(s.RawPos);
  if (echoed(result, received)) return ANSWER_ECHO;
  if (s.ForeignCmdFrames > 0) return ANSWER_OTHER_COMMAND;
  if (s.ForeignSeqFrames > 0 && received == static_cast<std::size_t>(s.WholeFramesEnd)) {
    return ANSWER_LATE;
  }
  if (s.RxFrameBegun) return ANSWER_CUT_SHORT;
  if (received > 0) return ANSWER_NOISE;
  return result.SynCount > 0 ? ANSWER_SYN_ONLY : ANSWER_NOTHING;
}

}  // namespace

void RegisterLink::FinishExchange() {
  LinkState& s = state_;
  // Only this request's frame that ended with its ETX in place can pass: an ETX with no frame
  // before it, or one that cut a frame short, never does, even where the sums happen to agree.
  if (s.LinkReady && !(s.LinkError & LINK_ERROR_NAK) && !(s.AnswerComplete && s.AnswerSumOk)) {
    s.LinkError |= LINK_ERROR_CHECKSUM;
  }
  // The answer as its frame completed; without one, what the receiver got so far.
  const char* code = s.AnswerComplete ? s.AnswerCode : s.RxCode;
  char* data = s.AnswerComplete ? s.AnswerData : s.RxData;
  const std::size_t dataLength =
      s.AnswerComplete ? s.AnswerDataLength : ::strnlen(s.RxData, sizeof s.RxData - 1);
  const std::uint8_t* status = s.AnswerComplete ? s.AnswerStatus : s.RxStatus;

  for (std::size_t i = 0; i < sizeof s.RxStatus; ++i) {
    result_.Status[i] = static_cast<std::uint8_t>(status[i] & 0x7F);
  }

  std::uint32_t flags = 0;
  if (!s.LinkReady) {
    flags = CR_NO_ANSWER;
  } else if (s.LinkError & LINK_ERROR_NAK) {
    flags = CR_REJECTED;
  } else if (s.LinkError & LINK_ERROR_CHECKSUM) {
    flags = CR_BAD_CHECKSUM;
  } else {
    flags = statusFlags(s.AnswerStatus);
  }

  data[dataLength] = '\0';
  copyTruncated(answerCopy_, sizeof answerCopy_, data);
  const std::size_t corrected = correctAnswer(s.CurrentCommand, data, dataLength);
  std::memcpy(result_.ErrorCode, code, sizeof result_.ErrorCode);

  result_.Flags = flags;
  result_.Name = CommandName(s.CurrentCommand);
  result_.SentText = sentText_;
  result_.AnswerText = answerCopy_;
  result_.FieldCount = splitFields(data, corrected, result_.Fields, result_.FieldLengths);
  result_.ForeignFrames = s.ForeignSeqFrames + s.ForeignCmdFrames;
  result_.RawAnswerLength = static_cast<std::uint32_t>(s.RawPos);
  result_.Answer = answerOf(s, result_);
}

}  // namespace reglink
