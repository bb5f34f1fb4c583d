/*
 * Simulates a device that talks without being asked: a fresh pseudo-terminal whose thread writes a
 * fixed sentence one byte per period, over and over, until the destructor signals the stop
 * eventfd.
 */
#include "sim/streaming_port.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "line_clock.h"
#include "pty_end.h"

namespace sim {

StreamingPort::StreamingPort(std::chrono::milliseconds period)
    : pty_(std::make_unique<PtyEnd>()), period_(period) {
  stopEvent_ = eventfd(0, EFD_CLOEXEC);
  if (stopEvent_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  // Nobody may be reading: a full line drops bytes rather than holding the streaming thread.
  const int flags = fcntl(pty_->master(), F_GETFL);
  if (flags < 0 || fcntl(pty_->master(), F_SETFL, flags | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "streaming pseudo-terminal");
  }
  thread_ = std::thread([this] { stream(); });
}

StreamingPort::~StreamingPort() {
  const std::uint64_t one = 1;
  // The thread is joined before the eventfd is closed, because its waits poll that descriptor.
  [[maybe_unused]] const ssize_t n = ::write(stopEvent_, &one, sizeof one);
  thread_.join();
  ::close(stopEvent_);
}

const std::string& StreamingPort::portName() const { return pty_->name(); }

void StreamingPort::stream() {
  constexpr std::string_view kSentence = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9*47\r\n";
  const StopWait wait(stopEvent_);
  Clock::time_point next = Clock::now();
  // i wraps back to 0 after the final newline.
  for (std::size_t i = 0;; i = (i + 1) % kSentence.size()) {
    [[maybe_unused]] const ssize_t n = ::write(pty_->master(), &kSentence[i], 1);
    // Each deadline steps from the previous one, not from now, so slow writes do not stretch the
    // period over time.
    next += period_;
    if (!wait.until(next)) return;
  }
}

}  // namespace sim
