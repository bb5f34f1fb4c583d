/*
 * Gives the SEQ counter a link starts from: either a process-wide value that callers set and read
 * atomically, or one taken from the steady clock in 100 ms steps.
 */
#include "link/run_sequence.h"

#include <atomic>

namespace reglink {
namespace {

std::atomic<std::uint8_t> startForNewLinks{0};

// SEQ runs over 95 values (20h..7Eh).
constexpr std::int64_t kSequenceValues = 95;
constexpr std::chrono::milliseconds kStep{100};

}  // namespace

std::uint8_t newLinkSequenceStart() { return startForNewLinks.load(); }

void setNewLinkSequenceStart(std::uint8_t counter) { startForNewLinks.store(counter); }

std::uint8_t runSequenceStart(std::chrono::steady_clock::time_point now) {
  const std::int64_t steps = now.time_since_epoch() / kStep;
  // Adding 95 before the second modulo keeps a negative step count in 0..94; -3 steps gives 92.
  return static_cast<std::uint8_t>(((steps % kSequenceValues) + kSequenceValues) % kSequenceValues);
}

}  // namespace reglink
