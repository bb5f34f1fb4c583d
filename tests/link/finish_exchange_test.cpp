/*
 * Feeds built answer frames through exchange() and checks how the link fills its result. It looks
 * at the data text cut at ';' into at most 20 fields, the command-specific rewriting of field
 * text, the 128-character answer copy, the command name and sent text, and the mapping of status
 * bytes to flags. Frames come from the simulator's builder, so they are well formed unless a test
 * alters them. Each exchange returns a reference to the link's single result, which the next
 * exchange on that link overwrites.
 */
#include <string>
#include <vector>

#include "link/protocol.h"
#include "link_fixture.h"

namespace linktest {
namespace {

using Fields = std::vector<std::string>;

struct SplitCase {
  const char* data;
  Fields fields;
};

class SplitCases : public LinkTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitCases, CutsTheDataTextAtSeparators) {
  const reglink::TCommandResult& result = exchange(
      reglink::kDiagnosticInfo, frameAnswering(reglink::kDiagnosticInfo, "0000", GetParam().data));
  EXPECT_EQ(fieldsOf(result), GetParam().fields);
  // Entries from FieldCount up to the twentieth must be null, not left over from an earlier split.
  for (int i = result.FieldCount; i < 20; ++i)
    EXPECT_EQ(result.Fields[i], nullptr) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitCases,
    ::testing::Values(SplitCase{"A;B;C;", {"A", "B", "C"}}, SplitCase{"A;;B", {"A", "", "B"}},
                      SplitCase{"A;B;;", {"A", "B"}}, SplitCase{";", {""}}, SplitCase{"", {}},
                      SplitCase{"single", {"single"}},
                      // Past the twentieth field the separators stay inside it.
                      SplitCase{
                          "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;",
                          {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                           "11", "12", "13", "14", "15", "16", "17", "18", "19", "20;21;22"}}));

TEST_F(LinkTest, EmptyAnswerClearsTheFieldsOfThePreviousOne) {
  exchange(reglink::kDiagnosticInfo, frameAnswering(reglink::kDiagnosticInfo, "0000", "A;B;"));
  const reglink::TCommandResult& result =
      exchange(reglink::kDiagnosticInfo, frameAnswering(reglink::kDiagnosticInfo, "0000", ""));
  EXPECT_EQ(result.FieldCount, 0);
  // The first exchange filled two fields, so an empty data text must null both of them, not just
  // reset the count.
  EXPECT_EQ(result.Fields[0], nullptr);
  EXPECT_EQ(result.Fields[1], nullptr);
}

struct CorrectionCase {
  int command;
  const char* data;
  const char* corrected;
};

class CorrectionCases : public LinkTest, public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P(CorrectionCases, CorrectsTheDataTextButNotTheAnswerCopy) {
  const CorrectionCase& c = GetParam();
  const reglink::TCommandResult& result =
      exchange(c.command, frameAnswering(static_cast<std::uint8_t>(c.command), "0000", c.data));
  ASSERT_EQ(result.FieldCount, 1);
  EXPECT_STREQ(result.Fields[0], c.corrected);
  // AnswerText keeps the text exactly as received, so the rewriting touches only the fields.
  EXPECT_STREQ(result.AnswerText, c.data);
}

// For example, 32h and 35h insert a comma after the first character ("1234" becomes "1,234"), and
// 3Eh turns the ninth character into a comma ("1234567890" becomes "12345678,0"). For 5Ah, "1 2 3"
// becomes "1,2,3", and kDiagnosticInfo leaves the text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Commands, CorrectionCases,
    ::testing::Values(CorrectionCase{0x32, "1234", "1,234"}, CorrectionCase{0x35, "12", "1,2"},
                      CorrectionCase{0x32, "1", "1"}, CorrectionCase{0x3E, "12345678", "12345678"},
                      CorrectionCase{0x3E, "1234567890", "12345678,0"},
                      CorrectionCase{0x5A, "1 2 3", "1,2,3"},
                      CorrectionCase{0x5A, "0123456789012345678 0 2", "0123456789012345678,0 2"},
                      CorrectionCase{reglink::kDiagnosticInfo, "1 234", "1 234"}));

TEST_F(LinkTest, AnswerTextKeepsTheFirst128Characters) {
  const std::string data(150, 'x');
  const reglink::TCommandResult& result =
      exchange(reglink::kDiagnosticInfo, frameAnswering(reglink::kDiagnosticInfo, "0000", data));
  // Only the copy is cut: 150 'x' give a 128-character AnswerText, while the single field keeps
  // all 150.
  EXPECT_EQ(std::string(result.AnswerText), data.substr(0, 128));
  EXPECT_EQ(std::string(result.Fields[0]), data);
}

TEST_F(LinkTest, ResultNamesTheCommandAndCarriesTheSentText) {
  const reglink::TCommandResult& result =
      exchange(reglink::kGetRegisterParams,
               frameAnswering(reglink::kGetRegisterParams, "0000", "9600;"), "538164;");
  // Name is the CommandName text of the answered command, and SentText is the text passed with the
  // request.
  EXPECT_STREQ(result.Name, reglink::CommandName(reglink::kGetRegisterParams));
  EXPECT_STREQ(result.SentText, "538164;");
  EXPECT_EQ(result.Command, reglink::kGetRegisterParams);
}

// Flag bit set by each bit of each status byte; -1 where no flag stands for it.
constexpr int kFlagBitOf[6][8] = {
    {0, 1, 2, -1, 3, 27, -1, -1},      // S0
    {4, 5, 6, 7, 8, 12, -1, -1},       // S1
    {9, -1, -1, 10, -1, 11, -1, -1},   // S2
    {-1, -1, -1, -1, -1, -1, -1, -1},  // S3
    {16, -1, 13, 20, 17, 28, -1, -1},  // S4
    {18, 21, 19, 22, 23, 14, -1, -1},  // S5
};

// Walks all 48 bits of the six status bytes, setting one at a time.
TEST_F(LinkTest, EachStatusBitMapsToItsFlag) {
  for (int byte = 0; byte < 6; ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      Status status = kQuietStatus;  // 40h keeps every byte clear of the control bytes
      // One bit over the 40h base: for byte 1, bit 5, this gives 61h.
      status[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>((1u << bit) | 0x40);
      const reglink::TCommandResult& result =
          exchange(reglink::kDiagnosticInfo,
                   frameAnswering(reglink::kDiagnosticInfo, "0000", "", status, nextSeq()));
      const int flagBit = kFlagBitOf[byte][bit];
      // For S1 bit 5 the table gives 12, so Flags must be 1 << 12; a -1 entry means Flags must
      // stay 0.
      EXPECT_EQ(result.Flags, flagBit < 0 ? 0u : 1u << flagBit) << "S" << byte << " bit " << bit;
    }
  }
}

TEST_F(LinkTest, StatusFlagsCombineAndStatusBytesLoseBit7) {
  // S1 = 61h carries bits 0 and 5, so both of their flags show; S3 = C0h has bit 7 set, and the
  // stored status drops that bit to 40h.
  const reglink::TCommandResult& result = exchange(
      reglink::kDiagnosticInfo,
      frameAnswering(reglink::kDiagnosticInfo, "0000", "", {0x40, 0x61, 0x40, 0xC0, 0x40, 0x40}));
  EXPECT_EQ(result.Flags, reglink::CR_S1_BIT0 | reglink::CR_S1_BIT5);
  EXPECT_EQ(result.Status[1], 0x61);
  EXPECT_EQ(result.Status[3], 0x40);
}

TEST_F(LinkTest, BadChecksumHidesTheStatusFlags) {
  std::string frame =
      frameAnswering(reglink::kDiagnosticInfo, "0000", "A;", {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F});
  // Flipping bit 0 of the byte before the last spoils the checksum while leaving the frame's
  // length and last byte as they were.
  frame[frame.size() - 2] = static_cast<char>(frame[frame.size() - 2] ^ 1);
  const reglink::TCommandResult& result = exchange(reglink::kDiagnosticInfo, frame);
  // Status bytes of 7Fh would otherwise raise many flags, but only CR_BAD_CHECKSUM shows.
  EXPECT_EQ(result.Flags, reglink::CR_BAD_CHECKSUM);
  EXPECT_STREQ(result.ErrorCode, "0000");  // the rest is filled as for a good answer
  EXPECT_EQ(fieldsOf(result), Fields{"A"});
}

}  // namespace
}  // namespace linktest
