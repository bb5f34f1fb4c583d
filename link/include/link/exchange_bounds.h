#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace reglink {

// How long each part of one exchange may last, whatever the line does. docs/architecture.md
// ("link: the exchange and its bounds") gives the reasons and the worst case of each.

// One read waits this long for a byte; ten such reads in a row without one end the wait.
inline constexpr std::chrono::milliseconds kSilentRead{100};
inline constexpr std::int32_t kSilentReadsBeforeGivingUp = 10;

// From the request, or from the latest SYN on an otherwise quiet line, the register has this
// long to complete its answer: a second of silence, then the longest answer frame at 4800 baud
// (229 bytes, 0.48 s), with room to spare. A line that never goes quiet ends here.
inline constexpr std::chrono::milliseconds kAnswerWindow{3000};

// SYN keep-alive moves the answer window on only this long after the request, so an endless SYN
// train ends by kKeepAliveLimit + kAnswerWindow.
inline constexpr std::chrono::milliseconds kKeepAliveLimit{60000};

// The longest request frame: LEN is one byte, so at most 219 bytes of parameter text.
inline constexpr std::size_t kLongestRequestFrame = 0xFF - 0x20 - 4 + 10;

// Writing the request may take twice its line time (10 bits a byte) plus kSendSlack; a drain of
// the output queue, what the longest request would need. Then flow control has held the port.
inline constexpr std::chrono::milliseconds kSendSlack{500};
inline constexpr std::uint32_t writeMillisecondsPerByte(int baud) {
  const auto bitsPerSecond = static_cast<std::uint32_t>((std::max)(baud, 300));
  return (2 * 10 * 1000 + bitsPerSecond - 1) / bitsPerSecond;
}
inline constexpr std::chrono::milliseconds drainLimit(int baud) {
  return std::chrono::milliseconds(writeMillisecondsPerByte(baud) * kLongestRequestFrame) +
         kSendSlack;
}

}  // namespace reglink
