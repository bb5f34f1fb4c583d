/*
 * Defines the cases that every serial backend must pass. Each test gets a LinePeer from the
 * backend's factory and skips when the factory gives none. It drives bytes into the device through
 * the peer, calls the device, and checks both the result and the time taken. Time is measured on
 * the device's own clock, and each upper bound allows the peer's slack. ReadTimeoutContract runs
 * every backend against each row of readCases, while SerialDeviceContract gets its peer in its
 * fixture's SetUp.
 */
#include "serial_device_contract.h"

#include <vector>

namespace contract {

using namespace std::chrono_literals;
using platform::CommTimeouts;
using platform::SysError;

// Measures on device.clockNow, not the system clock, so a fake with a virtual clock reports its
// simulated waits exactly.
std::chrono::milliseconds since(const platform::SerialDevice& device,
                                std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(device.clockNow() - start);
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info) { return info.param.name; }

// Joins the backend and case names: Fake with MultiplierTimesCount gives
// Fake_MultiplierTimesCount, so each combined test name is distinct.
std::string backendAndCaseName(
    const ::testing::TestParamInfo<std::tuple<Backend, ReadCase>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

// Each row holds the name, the time-outs (interval, total multiplier, total constant, then the two
// write fields), the bytes already queued, the bytes arriving later and when, the count asked, the
// expected bytes and the wait. For example, MultiplierPlusConstant waits 10 × 4 + 100 = 140 ms for
// four bytes that never come. IntervalStartsWithTheFirstByte gets XY at 150 ms, then 50 ms of
// silence, so it ends at 200.
std::vector<ReadCase> readCases() {
  // kMax as the interval with zero totals returns at once with whatever is queued. With kMax as
  // the multiplier too, the read returns once any byte is there, or after the constant if none
  // comes.
  constexpr std::uint32_t kMax = 0xFFFFFFFF;
  return {
      {"ConstantWaitsOutSilence", {0, 0, 100, 0, 0}, "", "", 0, 1, "", 100},
      {"ConstantByteAlreadyThere", {0, 0, 100, 0, 0}, "A", "", 0, 1, "A", 0},
      {"MultiplierTimesCount", {0, 40, 0, 0, 0}, "AB", "", 0, 5, "AB", 200},
      {"MultiplierPlusConstant", {0, 10, 100, 0, 0}, "", "", 0, 4, "", 140},
      {"IntervalEndsBeforeTheTotal", {50, 0, 1000, 0, 0}, "ABC", "", 0, 10, "ABC", 50},
      {"IntervalStartsWithTheFirstByte", {50, 0, 0, 0, 0}, "", "XY", 150, 8, "XY", 200},
      {"FullCountReturnsAtOnce", {50, 0, 1000, 0, 0}, "ABC", "", 0, 3, "ABC", 0},
      {"MaxDwordGivesWhatIsThere", {kMax, 0, 0, 0, 0}, "AB", "", 0, 10, "AB", 0},
      {"MaxDwordNothingThere", {kMax, 0, 0, 0, 0}, "", "", 0, 10, "", 0},
      {"FirstBytesAlreadyThere", {kMax, kMax, 300, 0, 0}, "AB", "", 0, 10, "AB", 0},
      {"FirstBytesEndTheWait", {kMax, kMax, 300, 0, 0}, "", "C", 100, 10, "C", 100},
      {"FirstBytesNeverCome", {kMax, kMax, 150, 0, 0}, "", "", 0, 10, "", 150},
      {"NoTimeoutsWaitForTheCount", {0, 0, 0, 0, 0}, "AB", "CDE", 100, 5, "ABCDE", 100},
  };
}

TEST_P(ReadTimeoutContract, FollowsTheWindowsRules) {
  const auto& [backend, c] = GetParam();
  const std::unique_ptr<LinePeer> peer = backend.make();
  if (!peer) GTEST_SKIP() << "no line for " << backend.name << " here";
  platform::SerialDevice& device = peer->device();
  ASSERT_EQ(device.setCommTimeouts(c.timeouts), platform::kSuccess);
  // Queued bytes go first, and settle lets them reach the input queue, so the clock starts with
  // them already there.
  if (!c.waiting.empty()) peer->send(c.waiting, 0ms);
  peer->settle();

  const auto start = device.clockNow();
  // Delayed bytes are scheduled after start is taken, so laterMs counts from the read's start.
  if (!c.later.empty()) peer->send(c.later, std::chrono::milliseconds(c.laterMs));
  std::vector<char> buffer(c.count);
  // Seeded with a value no case expects, so the check below shows whether read sets it.
  std::uint32_t received = 99;
  EXPECT_EQ(device.read(buffer.data(), c.count, received), platform::kSuccess);
  const auto waited = since(device, start);
  EXPECT_EQ(std::string(buffer.data(), received), c.expected);
  // Both bounds apply: no earlier than waitMs, and no later than waitMs plus the peer's slack,
  // which is zero on a virtual clock.
  EXPECT_GE(waited.count(), c.waitMs);
  EXPECT_LE(waited, std::chrono::milliseconds(c.waitMs) + peer->slack());
}

TEST_P(SerialDeviceContract, PurgeDropsWaitingInputButNotWhatComesAfter) {
  peer_->send("12345", 0ms);
  peer_->settle();
  // Starts at 1 so that a call which leaves errors unwritten is caught.
  std::uint32_t errors = 1;
  platform::CommStatus status;
  ASSERT_EQ(device().clearCommError(errors, status), platform::kSuccess);
  EXPECT_EQ(errors, 0u);
  EXPECT_EQ(status.inQueue, 5u);

  // Clears both directions, but only the receive queue is checked afterwards.
  ASSERT_EQ(device().purge(platform::kPurgeRxClear | platform::kPurgeTxClear), platform::kSuccess);
  ASSERT_EQ(device().clearCommError(errors, status), platform::kSuccess);
  EXPECT_EQ(status.inQueue, 0u);

  peer_->send("6", 0ms);
  peer_->settle();
  // An interval of kMax with zero totals returns at once with what is queued, so any leftover of
  // 12345 would appear ahead of 6.
  ASSERT_EQ(device().setCommTimeouts({0xFFFFFFFF, 0, 0, 0, 0}), platform::kSuccess);
  char buffer[8];
  std::uint32_t received = 0;
  EXPECT_EQ(device().read(buffer, sizeof buffer, received), platform::kSuccess);
  EXPECT_EQ(std::string(buffer, received), "6");
}

TEST_P(SerialDeviceContract, WriteReachesThePeerAndDrainsOrTimesOutWhenNobodyTakesIt) {
  std::uint32_t written = 0;
  // The four bytes include one with the high bit set, and the peer's bytes are compared with an
  // explicit length.
  ASSERT_EQ(device().write("\x01\x24\x21\x80", 4, written), platform::kSuccess);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(device().drain(1000ms), platform::kSuccess);
  EXPECT_EQ(peer_->received(), std::string("\x01\x24\x21\x80", 4));

  // No queue holds a megabyte: the write ends at its time-out, short and without an error.
  peer_->stopReading();
  // Only the write total constant is set, so the write's limit is 0 × length + 100 = 100 ms
  // whatever its size.
  ASSERT_EQ(device().setCommTimeouts({0, 0, 0, 0, 100}), platform::kSuccess);
  // 1 << 20 is 1,048,576 bytes.
  const std::vector<char> big(1 << 20, 'x');
  const auto start = device().clockNow();
  EXPECT_EQ(device().write(big.data(), static_cast<std::uint32_t>(big.size()), written),
            platform::kSuccess);
  const auto waited = since(device(), start);
  EXPECT_LT(written, big.size());
  EXPECT_GE(waited, 100ms);
  EXPECT_LE(waited, 100ms + peer_->slack());
}

TEST_P(SerialDeviceContract, ARefusedLineSetUpKeepsTheLineAndTheDeviceUsable) {
  platform::LineSettings before;
  ASSERT_EQ(device().getCommState(before), platform::kSuccess);
  // Each refused setting changes one thing from the current line: zero speed, nine data bits, or
  // eight data bits with stopBits 1.
  platform::LineSettings noSpeed = before;
  noSpeed.baudRate = 0;
  platform::LineSettings nineBits = before;
  nineBits.byteSize = 9;
  platform::LineSettings halfStopWithEightBits = before;
  halfStopWithEightBits.byteSize = 8;
  halfStopWithEightBits.stopBits = 1;
  // After each refused call the line must read back exactly as before, so a refusal leaves no
  // partial change.
  for (const platform::LineSettings& refused : {noSpeed, nineBits, halfStopWithEightBits}) {
    EXPECT_EQ(device().setCommState(refused), platform::kErrorInvalidArgument);
    platform::LineSettings now;
    ASSERT_EQ(device().getCommState(now), platform::kSuccess);
    EXPECT_EQ(now, before);
  }

  // An accepted change must then read back exactly, and the device must still close normally.
  platform::LineSettings wanted = before;
  wanted.baudRate = 4800;  // a pseudo-terminal keeps eight bits and no parity whatever it is told
  EXPECT_EQ(device().setCommState(wanted), platform::kSuccess);
  platform::LineSettings now;
  ASSERT_EQ(device().getCommState(now), platform::kSuccess);
  EXPECT_EQ(now, wanted);
  EXPECT_EQ(device().close(), platform::kSuccess);
}

TEST_P(SerialDeviceContract, ClosesAfterTheLineFailedAndThenRefusesEveryCall) {
  // A 1000 ms constant makes a silent read take a full second, which is what the bound below tells
  // apart from a hang-up.
  ASSERT_EQ(device().setCommTimeouts({0, 0, 1000, 0, 0}), platform::kSuccess);
  peer_->hangUp();
  char byte = 0;
  std::uint32_t received = 7;
  // For peers whose device reads a closed line as silence, the read check is skipped; the close
  // and the refusals below still run.
  if (peer_->seesHangUp()) {
    const auto start = device().clockNow();
    EXPECT_NE(device().read(&byte, 1, received), platform::kSuccess);
    // received starts at 7, so the failed read must set it to zero itself.
    EXPECT_EQ(received, 0u);
    EXPECT_LT(since(device(), start), 1000ms);  // a vanished line is no silence to wait out
  }

  // The first close succeeds even after the line failed. From then on every call, including a
  // second close, gives kErrorBadHandle.
  EXPECT_EQ(device().close(), platform::kSuccess);
  std::uint32_t written = 0;
  EXPECT_EQ(device().read(&byte, 1, received), platform::kErrorBadHandle);
  EXPECT_EQ(device().write("x", 1, written), platform::kErrorBadHandle);
  EXPECT_EQ(device().drain(100ms), platform::kErrorBadHandle);
  EXPECT_EQ(device().purge(platform::kPurgeRxClear), platform::kErrorBadHandle);
  EXPECT_EQ(device().close(), platform::kErrorBadHandle);
}

}  // namespace contract
