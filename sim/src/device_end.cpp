#include "device_end.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "line_clock.h"

namespace sim {

DeviceEnd::DeviceEnd(std::string path, int lineSpeed)
    : path_(std::move(path)), lineSpeed_(lineSpeed) {
  if (!open()) throw std::system_error(errno, std::generic_category(), path_);
}

DeviceEnd::~DeviceEnd() { vanish(); }

bool DeviceEnd::open() {
  // Non-blocking: an answer nobody reads must not hold the register's thread.
  fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return false;
  // Raw, so the device echoes nothing of a request back to the tool.
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) return true;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tcsetattr(fd_, TCSANOW, &tio);
  return true;
}

bool DeviceEnd::awaitLine(int stopEvent) {
  vanish();
  // An unplugged device leaves its node a moment later and comes back when plugged in: tried
  // again ten times a second, so a node still on its way out is not reopened in a tight loop.
  constexpr auto kRetry = std::chrono::milliseconds(100);
  const StopWait wait(stopEvent);
  do {
    if (!wait.until(Clock::now() + kRetry)) return false;
  } while (!open());
  return true;
}

void DeviceEnd::vanish() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace sim
