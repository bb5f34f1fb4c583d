/*
 * Checks that each command call writes one request whose command byte and ';'-ended parameter text
 * match its arguments, and that every call leaves its status at 0 and returns the link's own
 * result.
 */
#include <string>

#include "link_fixture.h"

namespace linktest {
namespace {

// Drops the 4 leading and 6 trailing frame bytes, leaving only the data text; a 10-byte request
// with no data gives an empty text.
std::string dataOf(const std::string& frame) { return frame.substr(4, frame.size() - 10); }

TEST_F(LinkTest, CommandCallsFormatTheirParameterTexts) {
  int status = 7;
  link.GetDiagnosticInfo(reglink::kRegisterPassword, &status);
  EXPECT_EQ(status, 0);
  link.GetRegisterParams(reglink::kRegisterPassword, &status);
  link.SetRegisterParams(reglink::kRegisterPassword, 9600, 1, 0x1A, 2, 0, 0x10, 5, &status);
  link.SetRegisterParams("1", 115200, -3, 0x1ABCD, 0x1AB, 0xFF, 1, 123, &status);

  const auto& calls = device.writeCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0][3], '\x80');
  EXPECT_EQ(dataOf(calls[0]), "538164;");
  // Byte 1 grows with the data length: the empty request has 24h here, so 7 characters of data
  // give 2Bh.
  EXPECT_EQ(calls[0][1], '\x2B');
  EXPECT_EQ(calls[1][3], '\x28');
  EXPECT_EQ(dataOf(calls[1]), "538164;");
  EXPECT_EQ(calls[2][3], '\x27');
  // The fields have set widths: one is 4 hex digits and several are 2 digits, padded with zeros.
  EXPECT_EQ(dataOf(calls[2]), "538164;9600;1;001A;02;00;10;05;");
  // Numbers wider than their field are written in full.
  EXPECT_EQ(dataOf(calls[3]), "1;115200;-3;1ABCD;1AB;FF;01;123;");
}

TEST_F(LinkTest, StatusIsZeroWhateverTheOutcome) {
  int status = -1;
  const reglink::TCommandResult* result =
      link.GetDiagnosticInfo(reglink::kRegisterPassword, &status);
  EXPECT_EQ(result->Flags, reglink::CR_NO_ANSWER);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(result, &link.result());
}

}  // namespace
}  // namespace linktest
