// Whatever the line does, an exchange ends within its bound and says how it ended; only the
// answer to the request itself completes it. All on the fake device's virtual clock.
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "link/protocol.h"
#include "link_fixture.h"

namespace linktest {
namespace {

using namespace std::chrono_literals;
using platform::fake::Call;
using platform::fake::FakeSerialDevice;
using reglink::CR_BAD_CHECKSUM;
using reglink::CR_NO_ANSWER;
using Ms = std::chrono::milliseconds;

const std::string kSyn = testsupport::byteText(reglink::SYN);
const std::string kEtx = testsupport::byteText(reglink::ETX);
// Every byte value, control bytes included: what a port at the wrong speed or a broken device
// sends.
const std::string kGarbage = [] {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}();

// A quiet line ends the wait at the first silent read; one that is never quiet, at the window.
constexpr Ms kNeverQuietBound = reglink::kAnswerWindow + reglink::kSilentRead;
// The longest request here is 10 bytes at 9600 baud: 3 ms a byte plus the slack.
constexpr Ms kWriteBound = Ms(3 * 10) + reglink::kSendSlack;

struct LineCase {
  const char* name;
  // Scripts the line; `seq` is the SEQ byte of the request about to be sent (command 80h).
  std::function<void(FakeSerialDevice&, std::uint8_t seq)> line;
  std::uint8_t end;
  std::uint32_t flags;
  std::uint32_t foreignFrames;
  Ms atLeast;  // virtual time the exchange must take: what shows a wait went on
  Ms bound;    // and the most it may take
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

std::string answer(std::uint8_t seq, std::uint8_t command = reglink::kDiagnosticInfo) {
  return frameAnswering(command, "0000", "A;", kQuietStatus, seq);
}

// An answer with 60 characters of data: longer than the window lets through at 80 ms a byte.
std::string longAnswer(std::uint8_t seq) {
  return frameAnswering(0x80, "0000", std::string(60, 'A') + ";", kQuietStatus, seq);
}

// `bytes` one at a time, `gap` apart, the first just after the request.
void trickle(FakeSerialDevice& device, const std::string& bytes, Ms gap) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    device.arrive(bytes.substr(i, 1), 5ms + gap * static_cast<int>(i));
  }
}

class LineBehaviours : public LinkTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineBehaviours, EndWithinTheirBoundAndSayHow) {
  const LineCase& c = GetParam();
  c.line(device, nextSeq());
  const Ms before = device.now();
  const reglink::TCommandResult& result = *link.SendCommand(reglink::kDiagnosticInfo, "");
  const Ms elapsed = device.now() - before;
  EXPECT_EQ(result.ExchangeEnd, c.end);
  EXPECT_EQ(result.Flags, c.flags);
  EXPECT_EQ(result.ForeignFrames, c.foreignFrames);
  EXPECT_GE(elapsed, c.atLeast);
  EXPECT_LE(elapsed, c.bound);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineBehaviours,
    ::testing::Values(
        LineCase{"StreamThatNeverGoesQuiet",
                 [](auto& d, auto) { d.stream("$GPGGA,123519,4807.038,N*47\r\n", 30ms); },
                 reglink::EXCHANGE_NEVER_QUIET, CR_NO_ANSWER, 0, reglink::kAnswerWindow,
                 kNeverQuietBound},
        // A byte every 150 ms lets single reads run dry, but never a second of them.
        LineCase{"SlowStream", [](auto& d, auto) { d.stream("x", 150ms); },
                 reglink::EXCHANGE_NEVER_QUIET, CR_NO_ANSWER, 0, reglink::kAnswerWindow,
                 kNeverQuietBound},
        // NAKs, ETXs and SYNs inside the flood neither end the wait nor prolong it.
        LineCase{"GarbageFlood", [](auto& d, auto) { d.stream(kGarbage, 1ms); },
                 reglink::EXCHANGE_NEVER_QUIET, CR_NO_ANSWER, 0, reglink::kAnswerWindow,
                 kNeverQuietBound},
        LineCase{"BytesKeepComingAfterTheAnswer",
                 [](auto& d, auto seq) {
                   d.arrive(answer(seq), 5ms);
                   d.stream("z", 40ms, 50ms);
                 },
                 reglink::EXCHANGE_NEVER_QUIET, CR_NO_ANSWER, 0, reglink::kAnswerWindow,
                 kNeverQuietBound},
        // A register whose answer trickles in, each gap short of a silent second, is cut by the
        // window with its frame half read: a slow answer, whether single reads run dry or not.
        LineCase{
            "AnswerBytes80msApart", [](auto& d, auto seq) { trickle(d, longAnswer(seq), 80ms); },
            reglink::EXCHANGE_TOO_SLOW, CR_NO_ANSWER, 0, reglink::kAnswerWindow, kNeverQuietBound},
        LineCase{"AnswerBytes150msApart", [](auto& d, auto seq) { trickle(d, answer(seq), 150ms); },
                 reglink::EXCHANGE_TOO_SLOW, CR_NO_ANSWER, 0, reglink::kAnswerWindow,
                 kNeverQuietBound},
        LineCase{"EndlessSynTrain", [](auto& d, auto) { d.stream(kSyn, 1ms); },
                 reglink::EXCHANGE_KEEPALIVE_LIMIT, CR_NO_ANSWER, 0, reglink::kKeepAliveLimit,
                 reglink::kKeepAliveLimit + kNeverQuietBound},
        LineCase{"SynEveryHalfSecondForEver", [](auto& d, auto) { d.stream(kSyn, 500ms); },
                 reglink::EXCHANGE_KEEPALIVE_LIMIT, CR_NO_ANSWER, 0, reglink::kKeepAliveLimit,
                 reglink::kKeepAliveLimit + kNeverQuietBound},
        // SYN keeps the wait alive only while nothing else comes: mixed with other bytes it
        // is a line that never goes quiet (the first SYN, before anything else, still counts).
        LineCase{"SynAndAByteEvery200ms",
                 [](auto& d, auto) {
                   for (int i = 0; i < 400; ++i) d.arrive(kSyn + "X", 200ms * i);
                 },
                 reglink::EXCHANGE_NEVER_QUIET, CR_NO_ANSWER, 0, reglink::kAnswerWindow,
                 kNeverQuietBound + 200ms},
        LineCase{"SynAndHalfAFrameEvery200ms",
                 [](auto& d, auto seq) {
                   const std::string half = answer(seq).substr(0, 8);
                   for (int i = 0; i < 400; ++i) d.arrive(kSyn + half, 200ms * i);
                 },
                 // Its first half frame is ours, and the rest never completes it.
                 reglink::EXCHANGE_TOO_SLOW, CR_NO_ANSWER, 0, reglink::kAnswerWindow,
                 kNeverQuietBound + 200ms},
        LineCase{"SynKeepAliveInsideTheLimit",
                 [](auto& d, auto seq) {
                   for (int i = 1; i <= 40; ++i) d.arrive(kSyn, 500ms * i);
                   d.arrive(answer(seq), 20500ms);
                 },
                 reglink::EXCHANGE_ANSWERED, 0, 0, 20500ms, 20500ms + reglink::kSilentRead * 2},
        LineCase{"AnswerAfterTheSecondOfSilence",
                 [](auto& d, auto seq) { d.arrive(answer(seq), 1100ms); },
                 reglink::EXCHANGE_SILENCE, CR_NO_ANSWER, 0, 1000ms, 1000ms},
        // Answers to earlier requests are set aside; the wait goes on for this one's.
        LineCase{"AnotherSeqThenTheAnswer",
                 [](auto& d, auto seq) {
                   d.arrive(answer(static_cast<std::uint8_t>(seq - 1)) + answer(seq), 5ms);
                 },
                 reglink::EXCHANGE_ANSWERED, 0, 1, 0ms, 200ms},
        LineCase{"AnotherCmdOnly",
                 [](auto& d, auto seq) { d.arrive(answer(seq, reglink::kGetRegisterParams), 5ms); },
                 reglink::EXCHANGE_SILENCE, CR_NO_ANSWER, 1, 1000ms, 1100ms},
        // The checksum decides: a stray ETX ahead of a whole, sound frame does not fail it.
        LineCase{"StrayEtxBeforeASoundFrame",
                 [](auto& d, auto seq) { d.arrive(kEtx + answer(seq), 5ms); },
                 reglink::EXCHANGE_ANSWERED, 0, 0, 0ms, 200ms},
        LineCase{"EtxWithNoFrame", [](auto& d, auto) { d.arrive(kEtx, 5ms); },
                 reglink::EXCHANGE_ANSWERED, CR_BAD_CHECKSUM, 0, 0ms, 200ms},
        LineCase{"WriteThatNeverCompletes", [](auto& d, auto) { d.holdOutput(true); },
                 reglink::EXCHANGE_WRITE_TIMEOUT, CR_NO_ANSWER, 0, reglink::kSendSlack,
                 kWriteBound},
        // A port that queues the request but never sends it: the drain after the write gives up.
        LineCase{"QueuedRequestNeverLeaves",
                 [](auto& d, auto) { d.failAt(Call::Drain, 2, platform::kErrorTimedOut); },
                 reglink::EXCHANGE_WRITE_TIMEOUT, CR_NO_ANSWER, 0, 0ms, kWriteBound}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(LinkTest, ALateAnswerNeverCompletesTheNextAttempt) {
  // The register answers its 9600 request 1.1 s late, when the search has moved on to 19200.
  device.arrive(answer(nextSeq()), 1100ms);
  EXPECT_EQ(link.SendCommand(reglink::kDiagnosticInfo, "")->ExchangeEnd, reglink::EXCHANGE_SILENCE);
  link.CloseLink();
  ASSERT_NE(link.OpenLink("ttyS3", 19200), -1);
  const reglink::TCommandResult& next = *link.SendCommand(reglink::kDiagnosticInfo, "");
  EXPECT_EQ(next.Flags, CR_NO_ANSWER);
  EXPECT_EQ(next.ExchangeEnd, reglink::EXCHANGE_SILENCE);
  EXPECT_EQ(next.ForeignFrames, 1u);
  EXPECT_STREQ(next.ErrorCode, "");
  EXPECT_EQ(next.FieldCount, 0);
}

TEST_F(LinkTest, NothingReadOnAnEarlierLinkCompletesAFrame) {
  // The head of a frame that would answer the second request, then its tail on a new link.
  const std::string frame = answer(0x22);
  device.arrive(frame.substr(0, 10), 1ms);
  link.SendCommand(reglink::kDiagnosticInfo, "");
  ASSERT_NE(link.OpenLink("ttyS3", 9600), -1);
  device.arrive(frame.substr(10), 1ms);
  const reglink::TCommandResult& result = *link.SendCommand(reglink::kDiagnosticInfo, "");
  EXPECT_EQ(result.Flags, CR_BAD_CHECKSUM);  // the lone tail ends with an ETX and nothing sound
}

TEST_F(LinkTest, WaitCountsEveryByteAndEachSyn) {
  const reglink::TCommandResult& result =
      exchange(reglink::kDiagnosticInfo, kSyn + "xy" + kSyn + answer(nextSeq()));
  EXPECT_EQ(result.ExchangeEnd, reglink::EXCHANGE_ANSWERED);
  EXPECT_EQ(result.SynCount, 2u);
  EXPECT_EQ(result.ReceivedCount, 4u + answer(0x21).size());
  const reglink::TCommandResult& silent = exchange(reglink::kDiagnosticInfo, "");
  EXPECT_EQ(silent.SynCount, 0u);
  EXPECT_EQ(silent.ReceivedCount, 0u);
}

// Records what the link shows it, with the times of the virtual clock.
struct Recorder final : reglink::LineObserver {
  std::vector<std::string> events;
  void opened(const char* port, int baud, Clock::time_point at) override {
    events.push_back("open " + std::string(port) + " " + std::to_string(baud) + stamped(at));
  }
  void sent(const std::uint8_t* bytes, std::size_t count, Clock::time_point at) override {
    events.push_back("sent " + hex(std::string(reinterpret_cast<const char*>(bytes), count)) +
                     stamped(at));
  }
  void received(std::uint8_t byte, Clock::time_point at) override {
    events.push_back("got " + hex(std::string(1, static_cast<char>(byte))) + stamped(at));
  }
  void exchangeDone(const reglink::TCommandResult& result, Clock::time_point at) override {
    events.push_back("done " + std::to_string(result.ExchangeEnd) + stamped(at));
  }
  static std::string stamped(Clock::time_point at) {
    return " @" + std::to_string(std::chrono::duration_cast<Ms>(at.time_since_epoch()).count());
  }
};

TEST_F(LinkTest, ObserverSeesTheLineWithTheLinksClock) {
  Recorder recorder;
  link.setLineObserver(&recorder);
  ASSERT_NE(link.OpenLink("ttyS3", 9600), -1);
  device.arrive(kSyn, 40ms);
  device.arrive(testsupport::byteText(reglink::NAK), 70ms);
  link.SendCommand(reglink::kDiagnosticInfo, "");
  link.setLineObserver(nullptr);
  link.SendCommand(reglink::kDiagnosticInfo, "");
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"open ttyS3 9600 @0", "sent 01 24 21 80 05 30 30 3C 3A 03 @0",
                                      "got 16 @40", "got 15 @70", "done 0 @170"}));
}

}  // namespace
}  // namespace linktest
