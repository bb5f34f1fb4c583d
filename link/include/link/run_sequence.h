#pragma once

#include <chrono>
#include <cstdint>

namespace reglink {

// Where the sequence counter of a link made from now on starts: 0 (its first request carries
// SEQ 21h) until a program starts its run. A register may answer after the request's wait gave
// up; if the next run of the tool began at the same SEQ, that late answer would pass as the new
// request's own. So a run starts where the clock stands, one SEQ value further for every 100 ms:
// a run that begins a second or more after the one before (whose wait ended in a second of
// silence) starts at least ten values on, clear of the earlier run's last requests.
std::uint8_t newLinkSequenceStart();
void setNewLinkSequenceStart(std::uint8_t counter);
// The start for a run beginning at `now` (steady clock, the same for every process).
std::uint8_t runSequenceStart(std::chrono::steady_clock::time_point now);
// A program calls this once as its run begins, before it makes its links.
inline void startRun() {
  setNewLinkSequenceStart(runSequenceStart(std::chrono::steady_clock::now()));
}

}  // namespace reglink
