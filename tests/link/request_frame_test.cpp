/*
 * Checks the request frames the link writes to the fake device: the exact bytes of the first
 * requests, the device calls around each write, sequence numbering, the longest text that fits,
 * refusal of longer text, and requestText reading a text back out of written bytes.
 */
#include <string>

#include "link/protocol.h"
#include "link_fixture.h"

namespace linktest {
namespace {

using namespace std::chrono_literals;

TEST_F(LinkTest, FirstRequestsAfterStartAreByteExact) {
  link.SendCommand(reglink::kDiagnosticInfo, "");
  link.SendCommand(reglink::kGetRegisterParams, "1;");
  ASSERT_EQ(device.writeCalls().size(), 2u);
  EXPECT_EQ(hex(device.writeCalls()[0]), "01 24 21 80 05 30 30 3C 3A 03");
  EXPECT_EQ(hex(device.writeCalls()[1]), "01 26 22 28 31 3B 05 30 30 3E 31 03");

  // The result keeps the last request sent: its frame, its text and its command.
  const reglink::TCommandResult& result = link.result();
  EXPECT_EQ(hex(std::string(result.RequestFrame, reglink::requestFrameLength(result))),
            hex(device.writeCalls()[1]));
  EXPECT_STREQ(result.SentText, "1;");
  EXPECT_EQ(result.Command, reglink::kGetRegisterParams);
}

TEST_F(LinkTest, EveryRequestIsDrainedPurgedWrittenInOneCallAndDrained) {
  const auto purgesAfterOpen = device.purges().size();
  const int drainsAfterOpen = device.uses(platform::fake::Call::Drain);
  link.SendCommand(reglink::kDiagnosticInfo, "538164;");
  // One request costs two drains, one purge of both buffers and a single write. The counts are
  // taken before the call, so they leave out what opening the device did.
  EXPECT_EQ(device.uses(platform::fake::Call::Drain), drainsAfterOpen + 2);
  ASSERT_EQ(device.purges().size(), purgesAfterOpen + 1);
  EXPECT_EQ(device.purges().back(), platform::kPurgeTxClear | platform::kPurgeRxClear);
  EXPECT_EQ(device.writeCalls().size(), 1u);
}

TEST_F(LinkTest, SequenceNumberCountsRequestsModulo256ThenWrapsInto20To7E) {
  constexpr int kRequests = 258;
  for (int i = 0; i < kRequests; ++i) link.SendCommand(reglink::kDiagnosticInfo, "");
  ASSERT_EQ(device.writeCalls().size(), static_cast<std::size_t>(kRequests));
  for (int request = 1; request <= kRequests; ++request) {
    // The counter is the request count modulo 256, mapped into 20h..7Eh by modulo 95. Request 1
    // gives 21h, request 94 gives 7Eh and request 95 gives 20h; request 256 has counter 0, so it
    // gives 20h again.
    const int counter = request % 256;
    EXPECT_EQ(static_cast<unsigned char>(device.writeCalls()[request - 1][2]), 0x20 + counter % 95)
        << "request " << request;
  }
  // The landmarks: counter 94 is 7Eh, 95 starts again at 20h, 256 wraps the counter to 0.
  EXPECT_EQ(device.writeCalls()[93][2], '\x7E');
  EXPECT_EQ(device.writeCalls()[94][2], '\x20');
  EXPECT_EQ(device.writeCalls()[255][2], '\x20');
}

TEST_F(LinkTest, LongestFramableTextGoesOutWithLenFF) {
  const std::string text(reglink::kMaxParameterText, '7');
  link.SendCommand(reglink::kDiagnosticInfo, text.c_str());
  ASSERT_EQ(device.writeCalls().size(), 1u);
  // Ten framing bytes surround the text, and the LEN byte reaches FFh at the longest text.
  EXPECT_EQ(device.writeCalls()[0].size(), text.size() + 10);
  EXPECT_EQ(static_cast<unsigned char>(device.writeCalls()[0][1]), 0xFF);
}

TEST_F(LinkTest, TextTooLongToFrameSendsNothingAndIsNoAnswer) {
  const std::string text(reglink::kMaxParameterText + 1, '7');
  const reglink::TCommandResult* result = link.SendCommand(reglink::kDiagnosticInfo, text.c_str());
  EXPECT_TRUE(device.written().empty());
  EXPECT_EQ(result->Flags, reglink::CR_NO_ANSWER);
  EXPECT_EQ(result->RequestFrame[0], '\0');
  EXPECT_EQ(device.now(), 0ms);  // not even a wait

  // The refused text consumed no sequence number.
  link.SendCommand(reglink::kDiagnosticInfo, "");
  // 21h is the sequence byte of a first request, so the refused call left the counter untouched.
  EXPECT_EQ(device.writeCalls().at(0)[2], '\x21');
}

TEST_F(LinkTest, RequestTextReadsBackWhatTheLinkFramed) {
  for (const std::string& text :
       {std::string(), std::string("538164;"), std::string("538164;9600;1;0000;00;00;00;00;"),
        std::string(reglink::kMaxParameterText, '7')}) {
    link.SendCommand(reglink::kDiagnosticInfo, text.c_str());
    const std::string& frame = device.writeCalls().back();
    // Given only the first six bytes, requestText returns the first two text characters, since the
    // text follows four header bytes.
    EXPECT_EQ(reglink::requestText(frame), text);
    // What was written of a request cut short: as much of the text as it holds.
    EXPECT_EQ(reglink::requestText(std::string_view(frame).substr(0, 6)), text.substr(0, 2));
  }
  // Bytes that are no request: no SOH, or nothing after CMD.
  EXPECT_EQ(reglink::requestText("\x02\x2B\x21\x80"
                                 "538164;"),
            "");
  EXPECT_EQ(reglink::requestText("\x01\x2B\x21\x80"), "");
  EXPECT_EQ(reglink::requestText(""), "");
}

}  // namespace
}  // namespace linktest
