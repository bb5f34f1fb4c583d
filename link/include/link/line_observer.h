#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "link/command_result.h"

namespace reglink {

// Sees everything a link puts on the line and takes from it, SYN bytes included, each with the
// time of the link's clock (virtual in unit tests). Traces are built on it. Called on the
// link's own thread between reads, so it must be quick and must not call back into the link.
class LineObserver {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~LineObserver() = default;
  virtual void opened(const char* portName, int baud, Clock::time_point at) = 0;
  virtual void sent(const std::uint8_t* bytes, std::size_t count, Clock::time_point at) = 0;
  virtual void received(std::uint8_t byte, Clock::time_point at) = 0;
  // The exchange is over and `result` is filled (valid until the link's next exchange).
  virtual void exchangeDone(const TCommandResult& result, Clock::time_point at) = 0;
};

}  // namespace reglink
