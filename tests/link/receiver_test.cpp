/*
 * Feeds reply bytes to the link through the fixture's exchange call and checks what the receiver
 * makes of them. ReceiverCases checks the parsed result, the link error bits and the raw log, and
 * that the receiver is back at RX_IDLE afterwards. AnswerCases checks the single ANSWER_ value the
 * link gives for the line's reply to its first request. The remaining tests look at the receiver's
 * own fields, how fields are split, and the length limits of the code and the raw log. Faulty
 * frames are made from frameAnswering output by changing single bytes.
 */
#include <string>

#include "link/protocol.h"
#include "link_fixture.h"

namespace linktest {
namespace {

using reglink::CR_BAD_CHECKSUM;
using reglink::CR_NO_ANSWER;
using reglink::CR_REJECTED;

const std::string kGood = frameAnswering(reglink::kDiagnosticInfo, "0000", "A;B;");
const std::string kColonDigits =
    frameAnswering(reglink::kDiagnosticInfo, "0000", "Z;");  // its checksum reads "03><"

// BCC digits 10..15 written as letters instead of ':'..'?'.
std::string withLetterDigits(std::string frame) {
  // The frame ends in four BCC characters and ETX, so the BCC starts five bytes from the end. Each
  // digit from ':' to '?' becomes the letter of the same worth: ':' gives 'A' and '>' gives 'E',
  // so the "03><" of kColonDigits turns into "03EC".
  const std::size_t bcc = frame.size() - 5;
  bool changed = false;
  for (std::size_t i = bcc; i < bcc + 4; ++i) {
    if (frame[i] >= ':' && frame[i] <= '?') {
      frame[i] = static_cast<char>('A' + (frame[i] - ':'));
      changed = true;
    }
  }
  // Without a changed digit the case would only repeat the well-formed frame.
  EXPECT_TRUE(changed) << "the frame's checksum has no digit above 9";
  return frame;
}

// One frame-level case: the bytes that arrive, and the result fields and link state expected after
// them.
struct ReceiverCase {
  const char* name;
  std::string bytes;  // what the register sends
  // CR_ bits expected in the result's Flags.
  std::uint32_t flags;
  const char* code;        // ErrorCode
  const char* answerText;  // the data text as received
  // LINK_ERROR_ bits expected in the link state.
  std::uint8_t linkError;
  std::string rawAnswer;  // what the log keeps
};

class ReceiverCases : public LinkTest, public ::testing::WithParamInterface<ReceiverCase> {};

TEST_P(ReceiverCases, TakesTheAnswerApart) {
  const ReceiverCase& c = GetParam();
  const reglink::TCommandResult& result = exchange(reglink::kDiagnosticInfo, c.bytes);
  EXPECT_EQ(result.Flags, c.flags);
  EXPECT_STREQ(result.ErrorCode, c.code);
  EXPECT_STREQ(result.AnswerText, c.answerText);
  EXPECT_EQ(link.state().LinkError, c.linkError);
  // Every case, silence and an early ETX included, must leave the receiver ready for the next
  // frame.
  EXPECT_EQ(link.state().RxState, reglink::RX_IDLE);
  // Compared as hex so that zero and control bytes show up readably in a failure.
  EXPECT_EQ(hex(std::string(result.RawAnswer, result.RawAnswerLength)), hex(c.rawAnswer));
}

// One-byte strings of the control codes, for joining with frame text.
const std::string kSyn = testsupport::byteText(reglink::SYN);
const std::string kNak = testsupport::byteText(reglink::NAK);
const std::string kEtx = testsupport::byteText(reglink::ETX);

// Raw answers keep every byte that arrived except SYN: in SynAndGarbageBefore and NakAfterSyn the
// SYNs are missing from the expected raw text. A second SOH starts the frame over. A LEN below
// 30h, or a wrong byte where ENQ belongs, drops the frame. Code and text already taken stay in the
// result even when no answer follows, as WrongByteForEnqNoEtx shows.
INSTANTIATE_TEST_SUITE_P(
    Frames, ReceiverCases,
    ::testing::Values(
        ReceiverCase{"WellFormed", kGood, 0, "0000", "A;B;", 0, kGood},
        ReceiverCase{"SynAndGarbageBefore", kSyn + "xyz" + kSyn + kSyn + "\x04\x05" + kGood, 0,
                     "0000", "A;B;", 0, "xyz\x04\x05" + kGood},
        ReceiverCase{"NoData", frameAnswering(reglink::kDiagnosticInfo, "0006", ""), 0, "0006", "",
                     0, frameAnswering(reglink::kDiagnosticInfo, "0006", "")},
        ReceiverCase{"SohInsideDataRestarts", kGood.substr(0, 8) + kGood, 0, "0000", "A;B;", 0,
                     kGood.substr(0, 8) + kGood},
        ReceiverCase{"NakAlone", kNak, CR_REJECTED, "", "", reglink::LINK_ERROR_NAK, kNak},
        // A NAK is the answer only where nothing but SYN came before it.
        ReceiverCase{"NakAfterTheFrameIsNoise", kGood + kNak, 0, "0000", "A;B;", 0, kGood + kNak},
        ReceiverCase{"NakInNoise", "\xF0\x8F" + kNak + "\xE1", CR_NO_ANSWER, "", "", 0,
                     "\xF0\x8F" + kNak + "\xE1"},
        ReceiverCase{"NakAfterSyn", kSyn + kSyn + kNak, CR_REJECTED, "", "",
                     reglink::LINK_ERROR_NAK, kNak},
        // ETX where it does not belong ends the answer; what came so far stays.
        ReceiverCase{"EtxInsideData", kGood.substr(0, 11) + kEtx, CR_BAD_CHECKSUM, "0000", "A;",
                     reglink::LINK_ERROR_EARLY_ETX | reglink::LINK_ERROR_CHECKSUM,
                     kGood.substr(0, 11) + kEtx},
        ReceiverCase{"EtxInsideCode", kGood.substr(0, 6) + kEtx, CR_BAD_CHECKSUM, "00", "",
                     reglink::LINK_ERROR_EARLY_ETX | reglink::LINK_ERROR_CHECKSUM,
                     kGood.substr(0, 6) + kEtx},
        ReceiverCase{"ColonToQuestionMarkAreDigits10To15", kColonDigits, 0, "0000", "Z;", 0,
                     kColonDigits},
        ReceiverCase{"LetterDigitsInChecksum", withLetterDigits(kColonDigits), CR_BAD_CHECKSUM,
                     "0000", "Z;", reglink::LINK_ERROR_CHECKSUM, withLetterDigits(kColonDigits)},
        ReceiverCase{"LenBelow30Dropped", "\x01\x2F" + kGood.substr(2, kGood.size() - 3),
                     CR_NO_ANSWER, "", "", 0, "\x01\x2F" + kGood.substr(2, kGood.size() - 3)},
        // A frame without its ENQ is dropped; the ETX after it still ends the answer, unchecked.
        ReceiverCase{"WrongByteForEnq", kGood.substr(0, 20) + "\x06" + kGood.substr(21),
                     CR_BAD_CHECKSUM, "0000", "A;B;",
                     reglink::LINK_ERROR_EARLY_ETX | reglink::LINK_ERROR_CHECKSUM,
                     kGood.substr(0, 20) + "\x06" + kGood.substr(21)},
        ReceiverCase{"WrongByteForEnqNoEtx", kGood.substr(0, 20) + "\x06" + kGood.substr(21, 4),
                     CR_NO_ANSWER, "0000", "A;B;", 0,
                     kGood.substr(0, 20) + "\x06" + kGood.substr(21, 4)},
        ReceiverCase{"Silence", "", CR_NO_ANSWER, "", "", 0, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The same checksum written with a digit above 3Fh: "...x0" becomes "...(x-1)@", worth as much.
std::string withDigitAbove3F(std::string frame) {
  const std::size_t last = frame.size() - 2;  // the last BCC character, before ETX
  // The last digit must be '0' and the one before it above '0', so the trade never goes below
  // zero. With kZeroSum's "03>0", '>' (14) and '0' (0) are worth 14×16 = 224, and '=' (13) with
  // '@' (16) give 13×16+16 = 224.
  EXPECT_EQ(frame[last], '0');
  EXPECT_GT(frame[last - 1], '0');
  frame[last - 1] = static_cast<char>(frame[last - 1] - 1);
  frame[last] = '@';
  return frame;
}

// One line-level case: the reply bytes, and the ANSWER_ value, flags and error code the link
// reports for them.
struct AnswerCase {
  const char* name;
  std::string bytes;  // what the line brings after the link's first request (80h, SEQ 21h)
  std::uint8_t answer;
  std::uint32_t flags;
  const char* code;
};

class AnswerCases : public LinkTest, public ::testing::WithParamInterface<AnswerCase> {};

// The link alone reads the line: what it brought is one ANSWER_ value, and a frame of ours
// stands whatever follows it.
TEST_P(AnswerCases, TheLinkSaysWhatTheLineBrought) {
  const AnswerCase& c = GetParam();
  // Every case sends the same text, so the request the line might echo back is the same each time.
  const reglink::TCommandResult& result = exchange(reglink::kDiagnosticInfo, c.bytes, "538164;");
  // Compared as int so that a failure prints numbers rather than raw bytes.
  EXPECT_EQ(static_cast<int>(result.Answer), static_cast<int>(c.answer));
  EXPECT_EQ(result.Flags, c.flags);
  EXPECT_STREQ(result.ErrorCode, c.code);
}

// The Echo case feeds this back as the line's reply; the link reports it as its own request
// echoed, not as an answer.
const std::string kRequest80 = bytes("01 2B 21 80 35 33 38 31 36 34 3B 05 30 32 34 37 03");
const std::string kLate =
    frameAnswering(reglink::kDiagnosticInfo, "0000", "OLD;", kQuietStatus, 0x20);
// Answers a different command; the case name pairs it with the link's own sequence number.
const std::string kOther = frameAnswering(reglink::kGetRegisterParams, "0000", "9600;");
const std::string kZeroSum =
    frameAnswering(reglink::kDiagnosticInfo, "0000", "N;");  // its checksum reads "03>0"

// A late frame before or after ours does not hide it, and a late frame alone is no answer. A NAK
// after a late frame still counts as a rejection, while a NAK inside noise is only noise. A frame
// cut short keeps its code, and an ETX after the cut turns no answer into a bad checksum. A BCC
// digit above 3Fh is refused even when its worth makes the sum right.
INSTANTIATE_TEST_SUITE_P(
    Line, AnswerCases,
    ::testing::Values(
        AnswerCase{"OurFrame", kGood, reglink::ANSWER_FRAME, 0, "0000"},
        AnswerCase{"OurFrameThenALateOne", kGood + kLate, reglink::ANSWER_FRAME, 0, "0000"},
        AnswerCase{"ALateOneThenOurs", kLate + kGood, reglink::ANSWER_FRAME, 0, "0000"},
        AnswerCase{"OnlyALateOne", kLate, reglink::ANSWER_LATE, CR_NO_ANSWER, ""},
        AnswerCase{"OurSeqAnotherCommand", kOther, reglink::ANSWER_OTHER_COMMAND, CR_NO_ANSWER, ""},
        AnswerCase{"ChecksumWrong", kGood.substr(0, kGood.size() - 2) + "?\x03",
                   reglink::ANSWER_BAD_CHECKSUM, CR_BAD_CHECKSUM, "0000"},
        AnswerCase{"ABccDigitAbove3FThatSumsRight", withDigitAbove3F(kZeroSum),
                   reglink::ANSWER_BAD_CHECKSUM, CR_BAD_CHECKSUM, "0000"},
        AnswerCase{"Nak", kNak, reglink::ANSWER_NAK, CR_REJECTED, ""},
        AnswerCase{"NakAfterALateFrame", kLate + kNak, reglink::ANSWER_NAK, CR_REJECTED, ""},
        AnswerCase{"NakInNoise", "\xF0\x8F" + kNak + "\xE1", reglink::ANSWER_NOISE, CR_NO_ANSWER,
                   ""},
        AnswerCase{"Echo", kRequest80, reglink::ANSWER_ECHO, CR_BAD_CHECKSUM, ""},
        AnswerCase{"HalfAFrame", kGood.substr(0, 9), reglink::ANSWER_CUT_SHORT, CR_NO_ANSWER,
                   "0000"},
        AnswerCase{"CutByAnEtx", kGood.substr(0, 9) + kEtx, reglink::ANSWER_CUT_SHORT,
                   CR_BAD_CHECKSUM, "0000"},
        AnswerCase{"Noise", "$GPGGA", reglink::ANSWER_NOISE, CR_NO_ANSWER, ""},
        AnswerCase{"SynOnly", kSyn + kSyn, reglink::ANSWER_SYN_ONLY, CR_NO_ANSWER, ""},
        AnswerCase{"Nothing", "", reglink::ANSWER_NOTHING, CR_NO_ANSWER, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The status bytes given to frameAnswering land in RxStatus, the computed and received sums agree,
// and RxDataLength counts the four bytes of "A;B;".
TEST_F(LinkTest, WellFormedAnswerLeavesItsPartsInTheReceiver) {
  const std::string frame = frameAnswering(reglink::kDiagnosticInfo, "0000", "A;B;",
                                           {0x41, 0x42, 0x43, 0x44, 0x45, 0x46});
  exchange(reglink::kDiagnosticInfo, frame);
  const reglink::LinkState& s = link.state();
  EXPECT_EQ(hex(std::string(reinterpret_cast<const char*>(s.RxStatus), 6)), "41 42 43 44 45 46");
  EXPECT_EQ(s.RxSum, s.RxChecksum);
  EXPECT_EQ(s.RxDataLength, 4);
}

TEST_F(LinkTest, AnEarlyEtxIsNeverASoundAnswer) {
  // On a fresh link the sums both stand at zero, so only the early end tells it apart.
  exchange(reglink::kDiagnosticInfo, kNak + kEtx);
  // The NAK ahead of the ETX does not make this a rejection: the early ETX sets both error bits
  // and the bad checksum flag.
  EXPECT_EQ(link.state().LinkError, reglink::LINK_ERROR_EARLY_ETX | reglink::LINK_ERROR_CHECKSUM);
  EXPECT_EQ(link.result().Flags, CR_BAD_CHECKSUM);
  // An ETX alone, with nothing before it, gets the same verdict.
  exchange(reglink::kDiagnosticInfo, kEtx);
  EXPECT_EQ(link.result().Flags, CR_BAD_CHECKSUM);
}

TEST_F(LinkTest, A00hByteStaysInsideItsField) {
  const reglink::TCommandResult& result =
      exchange(reglink::kDiagnosticInfo,
               frameAnswering(reglink::kDiagnosticInfo, "0000", std::string("A\0B;C;", 6)));
  // The 00h byte does not end the field. Fields are cut at ';' and measured by FieldLengths, not
  // by strlen.
  ASSERT_EQ(result.FieldCount, 2);
  EXPECT_EQ(std::string(result.Fields[0], result.FieldLengths[0]), std::string("A\0B", 3));
  EXPECT_EQ(std::string(result.Fields[1], result.FieldLengths[1]), "C");
}

TEST_F(LinkTest, OverlongCodeKeepsItsFirst19Characters) {
  const std::string code = "0123456789ABCDEFGHIJKLMNO";
  const reglink::TCommandResult& result =
      exchange(reglink::kDiagnosticInfo, frameAnswering(reglink::kDiagnosticInfo, code, "X;"));
  EXPECT_EQ(result.Flags, 0u);  // the dropped characters still count in the checksum
  // ErrorCode keeps 19 characters of a 25-character code; the rest is read and summed but not
  // stored.
  EXPECT_EQ(std::string(result.ErrorCode), code.substr(0, 19));
  EXPECT_EQ(fieldsOf(result), std::vector<std::string>{"X"});
}

TEST_F(LinkTest, RawAnswerKeepsThe299BytesThatFitAndDropsTheRest) {
  // 350 bytes of noise come before a good frame. The log stops at 299 bytes, yet the frame is
  // still read in full. The zero after the 299th byte lets RawAnswer be read as a C string.
  const std::string noise(350, 'z');
  const reglink::TCommandResult& result = exchange(reglink::kDiagnosticInfo, noise + kGood);
  EXPECT_EQ(result.Flags, 0u);
  EXPECT_EQ(result.RawAnswerLength, 299u);
  EXPECT_EQ(std::string(result.RawAnswer), noise.substr(0, 299));
}

TEST_F(LinkTest, RawAnswerHoldsAZeroByteThatArrived) {
  // The two 00h bytes ahead of the frame stay in RawAnswer, which is bounded by RawAnswerLength
  // rather than by a terminator.
  const std::string answer = std::string("\x00\x00", 2) + kGood;
  const reglink::TCommandResult& result = exchange(reglink::kDiagnosticInfo, answer);
  EXPECT_EQ(hex(std::string(result.RawAnswer, result.RawAnswerLength)), hex(answer));
}

}  // namespace
}  // namespace linktest
