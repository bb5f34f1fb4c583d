#include "platform/serial/output_drain.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace std::chrono_literals;
using platform::SysError;

TEST(OutputDrain, EndsWhenTheQueueEmptiesWhenTheLimitPassesOrOnAnError) {
  std::uint32_t queued = 30;
  int polls = 0;
  const auto emptying = [&](std::uint32_t& count) {
    ++polls;
    count = queued;
    queued = queued >= 10 ? queued - 10 : 0;
    return platform::kSuccess;
  };
  EXPECT_EQ(platform::drainOutput(emptying, 115200, 1000ms), platform::kSuccess);
  EXPECT_EQ(polls, 4);

  // Output that flow control holds: the steps grow, so waiting out the limit is a few polls, not a
  // spin.
  polls = 0;
  const auto held = [&](std::uint32_t& count) {
    ++polls;
    count = 5;
    return platform::kSuccess;
  };
  EXPECT_EQ(platform::drainOutput(held, 115200, 200ms), platform::kErrorTimedOut);
  EXPECT_LT(polls, 20);

  const auto gone = [](std::uint32_t& count) {
    count = 0;
    return static_cast<SysError>(EIO);
  };
  EXPECT_EQ(platform::drainOutput(gone, 9600, 100ms), static_cast<SysError>(EIO));
}

}  // namespace
