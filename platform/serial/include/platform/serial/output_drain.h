#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/system/sys_error.h"

namespace platform {

// Waits until `queuedOutput(count)` reports no byte left to send, or `limit` has passed
// (kErrorTimedOut). Nothing spins: each step sleeps for the line time of the bytes still queued
// at `baud` (11 bits a byte, the widest character), and twice as long as the step before while
// the queue does not move, as when flow control holds it. An error of `queuedOutput` ends the
// wait with that error.
template <class QueuedOutput>
SysError drainOutput(QueuedOutput queuedOutput, std::uint32_t baud,
                     std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::microseconds;
  constexpr microseconds kShortestStep{500};
  constexpr microseconds kLongestStep{50'000};
  const auto deadline = Clock::now() + limit;
  const std::uint64_t bitsPerSecond = baud == 0 ? 9600 : baud;
  std::uint32_t before = 0;
  microseconds step{0};
  for (;;) {
    std::uint32_t queued = 0;
    if (const SysError error = queuedOutput(queued)) return error;
    if (queued == 0) return kSuccess;
    const auto now = Clock::now();
    if (now >= deadline) return kErrorTimedOut;
    const microseconds lineTime{queued * 11ull * 1'000'000ull / bitsPerSecond};
    step = queued < before ? lineTime : (std::max)(lineTime, step * 2);
    step = std::clamp(step, kShortestStep, kLongestStep);
    before = queued;
    std::this_thread::sleep_for((std::min<Clock::duration>)(step, deadline - now));
  }
}

}  // namespace platform
