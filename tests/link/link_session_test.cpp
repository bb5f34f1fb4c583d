/*
 * Exercises the link's port handling and exchange timing against fake serial ports on a virtual
 * clock. It covers how OpenLink configures and purges a port, how it refuses and releases a port
 * whose set-up fails, how CloseLink drains and frees the port, and what SendCommand does with no
 * open port. Further tests cover per-link SEQ counters, the one-second silence limit, SYN
 * keep-alives, clearing of the previous error code, and a port that fails in the middle of an
 * answer. The last test drives the module-wide default link through the free functions.
 */
#include <cerrno>
#include <functional>
#include <string>

#include "link/protocol.h"
#include "link_fixture.h"

namespace linktest {
namespace {

using namespace std::chrono_literals;
using platform::fake::Call;

// Each purge the link issues is expected to abort and clear both directions at once.
constexpr std::uint32_t kPurgeAll = platform::kPurgeTxAbort | platform::kPurgeRxAbort |
                                    platform::kPurgeTxClear | platform::kPurgeRxClear;

TEST_F(LinkTest, OpenSetsTheLineAndOneByteReadsOf100ms) {
  EXPECT_EQ(device.lineSettings().baudRate, 9600u);
  EXPECT_EQ(device.lineSettings().byteSize, 8);
  EXPECT_EQ(device.lineSettings().parity, 0);
  EXPECT_EQ(device.lineSettings().stopBits, 0);
  // A write may take twice its line time at 9600 baud (2.08 ms a byte), plus half a second.
  EXPECT_EQ(device.timeouts(), (platform::CommTimeouts{0, 0, 100, 3, 500}));
  // Opening issues exactly one purge, with all four bits set.
  EXPECT_EQ(device.purges(), std::vector<std::uint32_t>{kPurgeAll});
  EXPECT_EQ(device.uses(Call::SetupComm), 1);
}

TEST_F(LinkTest, OpenSetsEveryLineSettingItReliesOn) {
  auto& other = ports.add(deviceName("ttyUSB0"));
  // As another program may leave the port: 7E2, DTR off, RTS and CTS handshake.
  other.reopen();
  ASSERT_EQ(other.setCommState(platform::LineSettings{2400, 7, 2, 2, 0, 2, true}),
            platform::kSuccess);
  ASSERT_EQ(other.close(), platform::kSuccess);
  ASSERT_NE(link.OpenLink("ttyUSB0", 4800), -1);
  // Every setting left behind by the 7E2 set-up must come back as the link needs it, starting with
  // the requested 4800 baud and 8 data bits.
  EXPECT_EQ(other.lineSettings(), (platform::LineSettings{4800, 8, 0, 0, 1, 1, false}));
}

TEST_F(LinkTest, CloseSendsWhatIsQueuedEmptiesTheQueuesAndFreesThePort) {
  link.CloseLink();
  // Closing drains once, then purges, and the port is no longer reported open.
  EXPECT_EQ(device.uses(Call::Drain), 1);
  EXPECT_EQ(device.purges().back(), kPurgeAll);
  EXPECT_FALSE(ports.isOpen(deviceName("ttyS3")));
  // A command after closing gets no answer at once instead of touching the closed port.
  EXPECT_EQ(link.SendCommand(reglink::kDiagnosticInfo, "")->Flags, reglink::CR_NO_ANSWER);
  EXPECT_TRUE(device.written().empty());
}

TEST_F(LinkTest, OpeningAgainClosesTheEarlierPortFirst) {
  auto& other = ports.add(deviceName("ttyUSB0"));
  EXPECT_NE(link.OpenLink("ttyUSB0", 19200), -1);
  // Opening ttyUSB0 while ttyS3 is held first purges and releases ttyS3.
  EXPECT_FALSE(ports.isOpen(deviceName("ttyS3")));
  EXPECT_EQ(device.purges().back(), kPurgeAll);
  EXPECT_EQ(other.lineSettings().baudRate, 19200u);
  // The same port opens again too: it is no longer held by this link.
  EXPECT_NE(link.OpenLink("ttyUSB0", 4800), -1);
  EXPECT_EQ(other.lineSettings().baudRate, 4800u);
}

TEST_F(LinkTest, PortsThatCannotBeOpenedGiveMinusOne) {
  ports.failOpen(deviceName("ttyS4"), EBUSY);
  EXPECT_EQ(link.OpenLink("ttyS4", 9600), -1);
  EXPECT_EQ(link.OpenLink("ttyS5", 9600), -1);  // absent

  // Names beyond 27 characters are refused before anything is opened.
  const std::string longest(27, 'n');
  const std::string tooLong(28, 'n');
  const auto requestsBefore = ports.openRequests().size();
  EXPECT_EQ(link.OpenLink(tooLong.c_str(), 9600), -1);
  // The 28-character name never reaches the port list, since the count of open requests is
  // unchanged.
  EXPECT_EQ(ports.openRequests().size(), requestsBefore);
  EXPECT_EQ(link.OpenLink(longest.c_str(), 9600), -1);
  // The 27-character name is tried with the device prefix in front, and it fails only because no
  // such port exists.
  EXPECT_EQ(ports.openRequests().back(), deviceName(longest));
}

// A port that stays at another speed, or reads without its time-out, would make every answer
// lie: the open fails, the port is freed again, and the link says which step refused.
TEST_F(LinkTest, AnOpenWhoseLineSetUpFailsGivesMinusOneAndFreesThePort) {
  using reglink::OpenRefusal;
  struct Case {
    const char* name;
    std::function<void(platform::fake::FakeSerialDevice&)> driver;
    OpenRefusal refusal;
    platform::SysError error;
  };
  // GetCommState failing on its first call and failing on its second are both LineSettings
  // refusals; a speed the driver ignores without any error is reported as kErrorSpeedNotKept.
  const Case cases[] = {
      {"speed refused", [](auto& d) { d.takeOnlySpeeds({38400}, EINVAL); }, OpenRefusal::Speed,
       EINVAL},
      {"speed kept silently", [](auto& d) { d.takeOnlySpeeds({38400}); }, OpenRefusal::Speed,
       platform::kErrorSpeedNotKept},
      {"line not readable", [](auto& d) { d.failAt(Call::GetCommState, 1, EIO); },
       OpenRefusal::LineSettings, EIO},
      {"read-back fails", [](auto& d) { d.failAt(Call::GetCommState, 2, EIO); },
       OpenRefusal::LineSettings, EIO},
      {"time-outs refused", [](auto& d) { d.failAt(Call::SetCommTimeouts, 1, EINVAL); },
       OpenRefusal::LineSettings, EINVAL},
      {"queues refused", [](auto& d) { d.failAt(Call::SetupComm, 1, ENOMEM); },
       OpenRefusal::LineSettings, ENOMEM},
      {"purge refused", [](auto& d) { d.failAt(Call::Purge, 1, EIO); }, OpenRefusal::LineSettings,
       EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own ports, so a scripted failure cannot carry over into the next case.
    platform::fake::FakeSerialPorts fresh;
    auto& port = fresh.add(deviceName("ttyUSB0"));
    c.driver(port);
    reglink::RegisterLink refused(fresh);
    EXPECT_EQ(refused.OpenLink("ttyUSB0", 4800), -1);
    EXPECT_EQ(refused.openRefusal(), c.refusal);
    EXPECT_EQ(refused.openError(), c.error);
    EXPECT_FALSE(fresh.isOpen(deviceName("ttyUSB0")));
    EXPECT_EQ(refused.SendCommand(reglink::kDiagnosticInfo, "")->Flags, reglink::CR_NO_ANSWER);
    // After a refused open, the command gives no answer and writes nothing to the port.
    EXPECT_TRUE(port.written().empty());
  }
  // The speed the driver takes opens.
  platform::fake::FakeSerialPorts fresh;
  fresh.add(deviceName("ttyUSB0")).takeOnlySpeeds({38400}, EINVAL);
  reglink::RegisterLink taken(fresh);
  // With 38400, the one speed this driver accepts, the same port opens and no refusal is recorded.
  EXPECT_NE(taken.OpenLink("ttyUSB0", 38400), -1);
  EXPECT_EQ(taken.openRefusal(), OpenRefusal::None);
}

TEST(RegisterLink, CommandBeforeAnyOpenDoesNothing) {
  platform::fake::FakeSerialPorts ports;
  reglink::RegisterLink link(ports);
  const reglink::TCommandResult* result = link.SendCommand(reglink::kDiagnosticInfo, "538164;");
  EXPECT_EQ(result, &link.result());
  // With no open ever tried, the result stays as constructed: no command, no flags, no name.
  EXPECT_EQ(result->Command, 0);
  EXPECT_EQ(result->Flags, 0u);
  EXPECT_EQ(result->Name, nullptr);
}

TEST(RegisterLink, CommandAfterAFailedOpenEndsWithNoAnswer) {
  platform::fake::FakeSerialPorts ports;
  reglink::RegisterLink link(ports);
  EXPECT_EQ(link.OpenLink("ttyS7", 9600), -1);
  const reglink::TCommandResult* result = link.SendCommand(reglink::kDiagnosticInfo, "538164;");
  EXPECT_EQ(result->Flags, reglink::CR_NO_ANSWER);
  EXPECT_EQ(result->Command, reglink::kDiagnosticInfo);
  EXPECT_EQ(result->ExchangeEnd, reglink::EXCHANGE_NOT_SENT);
  // ttyS7 was never added, so the ENOENT from the failed open is carried into DeviceError.
  EXPECT_EQ(result->DeviceError, static_cast<platform::SysError>(ENOENT));
}

TEST(RegisterLink, IndependentLinksKeepTheirOwnCounters) {
  platform::fake::FakeSerialPorts ports;
  auto& first = ports.add(std::string(platform::deviceNamePrefix()) + "a");
  auto& second = ports.add(std::string(platform::deviceNamePrefix()) + "b");
  reglink::RegisterLink linkA(ports);
  reglink::RegisterLink linkB(ports);
  linkA.OpenLink("a", 9600);
  linkB.OpenLink("b", 9600);
  linkA.SendCommand(reglink::kDiagnosticInfo, "");
  linkA.SendCommand(reglink::kDiagnosticInfo, "");
  linkB.SendCommand(reglink::kDiagnosticInfo, "");
  // Byte 2 is the SEQ byte, and each link counts its own: two requests on linkA give 22h, one
  // request on linkB gives 21h.
  EXPECT_EQ(first.writeCalls().back()[2], '\x22');
  EXPECT_EQ(second.writeCalls().back()[2], '\x21');
}

TEST_F(LinkTest, OneSecondOfSilenceIsNoAnswer) {
  // An empty answer means no bytes arrive at all.
  const reglink::TCommandResult& result = exchange(reglink::kDiagnosticInfo, "");
  EXPECT_EQ(result.Flags, reglink::CR_NO_ANSWER);
  EXPECT_EQ(device.now(), 1000ms);  // ten silent reads of 100 ms on the virtual clock
  EXPECT_EQ(result.FieldCount, 0);
}

TEST_F(LinkTest, AnswerEndsAtTheFirstSilentReadAfterIt) {
  device.expect(bytes("01 24 21 80 05 30 30 3C 3A 03"),
                frameAnswering(reglink::kDiagnosticInfo, "0000", "A;"), 30ms);
  const reglink::TCommandResult* result = link.SendCommand(reglink::kDiagnosticInfo, "");
  EXPECT_EQ(result->Flags, 0u);
  // The frame arrives at 30 ms, and the next read, silent for its full 100 ms, ends the wait at
  // 130 ms.
  EXPECT_EQ(device.now(), 130ms);
  // The request had to match the expected bytes exactly for the scripted answer to be consumed.
  EXPECT_EQ(device.pendingExpectations(), 0u);
}

TEST_F(LinkTest, SynKeepAliveHoldsTheWaitBeyondASecond) {
  std::vector<platform::fake::FakeSerialDevice::Piece> answer;
  // Eleven pieces 500 ms apart: ten SYNs, then the frame at 5500 ms, well past the one-second
  // silence limit.
  for (int i = 0; i < 10; ++i) answer.push_back({500ms, testsupport::byteText(reglink::SYN)});
  answer.push_back({500ms, frameAnswering(reglink::kDiagnosticInfo, "0000", "A;")});
  device.expect(bytes("01 24 21 80 05 30 30 3C 3A 03"), answer);
  const reglink::TCommandResult* result = link.SendCommand(reglink::kDiagnosticInfo, "");
  EXPECT_EQ(result->Flags, 0u);
  EXPECT_EQ(fieldsOf(*result), std::vector<std::string>{"A"});
  EXPECT_GE(device.now(), 5500ms);
  // The raw answer holds only the frame, without the SYNs that came before it.
  EXPECT_EQ(std::string(result->RawAnswer, result->RawAnswerLength),
            frameAnswering(reglink::kDiagnosticInfo, "0000", "A;"));
}

TEST_F(LinkTest, ExchangeWithoutAFrameNeverReportsThePreviousCode) {
  EXPECT_STREQ(
      exchange(reglink::kDiagnosticInfo, frameAnswering(reglink::kDiagnosticInfo, "0000", "A;"))
          .ErrorCode,
      "0000");
  const reglink::TCommandResult& silent = exchange(reglink::kDiagnosticInfo, "");
  // The silent exchange clears the code left by the answer before it, and ComposeErrorText then
  // returns false.
  EXPECT_STREQ(silent.ErrorCode, "");
  EXPECT_EQ(silent.RawAnswerLength, 0u);
  std::string text;
  EXPECT_FALSE(reglink::ComposeErrorText(text, silent));

  exchange(reglink::kDiagnosticInfo,
           frameAnswering(reglink::kDiagnosticInfo, "0000", "A;", kQuietStatus, nextSeq()));
  const reglink::TCommandResult& rejected =
      exchange(reglink::kDiagnosticInfo, testsupport::byteText(reglink::NAK));
  // A lone NAK rejects the request with no frame, so no code is set and the composed text is the
  // general invalid-code message.
  EXPECT_EQ(rejected.Flags, reglink::CR_REJECTED);
  EXPECT_STREQ(rejected.ErrorCode, "");
  EXPECT_FALSE(reglink::ComposeErrorText(text, rejected));
  EXPECT_EQ(text, "Invalid answer code!");
}

TEST_F(LinkTest, PortVanishingMidAnswerEndsTheWaitAtOnce) {
  const std::string frame = frameAnswering(reglink::kDiagnosticInfo, "0000", "A;B;");
  device.arrive(frame.substr(0, 10), 1ms);
  // The ten arrived bytes take the first ten one-byte reads, and the eleventh read fails with EIO.
  device.failAt(Call::Read, 11, EIO, true);  // the tenth byte is the last one read
  const reglink::TCommandResult* result = link.SendCommand(reglink::kDiagnosticInfo, "");
  EXPECT_EQ(result->Flags, reglink::CR_NO_ANSWER);
  EXPECT_EQ(result->ExchangeEnd, reglink::EXCHANGE_PORT_FAILED);
  EXPECT_EQ(result->DeviceError, static_cast<platform::SysError>(EIO));
  // The receiver is back at idle, so a half-read frame is not carried into the next exchange.
  EXPECT_EQ(link.state().RxState, reglink::RX_IDLE);
  EXPECT_GE(device.uses(Call::ClearCommError), 1);
  // Ending before 100 ms shows that no read time-out was waited out after the failure.
  EXPECT_LT(device.now(), 100ms);
}

}  // namespace
}  // namespace linktest

namespace linktest {
namespace {

// The free functions all act on defaultLink(), and a null status pointer is accepted.
TEST(DefaultLink, FreeFunctionsShareTheOneModuleWideLink) {
  // A name that is no device at all: the open fails without touching any serial port.
  EXPECT_EQ(reglink::OpenLink("speedconf-no-such-port", 9600), -1);
  const reglink::TCommandResult* result =
      reglink::GetDiagnosticInfo(reglink::kRegisterPassword, nullptr);
  EXPECT_EQ(result, &reglink::defaultLink().result());
  EXPECT_EQ(result->Flags, reglink::CR_NO_ANSWER);
  EXPECT_EQ(result->Command, reglink::kDiagnosticInfo);
  // The module-wide link outlives this test, so it is closed before the test ends.
  reglink::CloseLink();
}

}  // namespace
}  // namespace linktest
