/*
 * Wraps the master side of a pseudo-terminal for tests. Writes go straight to the master, reads
 * gather bytes until a quiet spell or a byte count, and close gives up the descriptor just once.
 */
#include "testsupport/pty_master.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace testsupport {

PtyMaster::PtyMaster() {
  EXPECT_EQ(platform::posix::openPseudoTerminal(terminal_), platform::kSuccess);
}

void PtyMaster::send(std::string_view bytes) const {
  ASSERT_EQ(::write(terminal_.master, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
}

std::string PtyMaster::receive(std::size_t count, std::chrono::milliseconds quiet) const {
  std::string bytes;
  while (bytes.size() < count) {
    pollfd ready{terminal_.master, POLLIN, 0};
    // The quiet timeout restarts after every chunk, so a steady trickle keeps receive reading
    // until count is reached.
    if (::poll(&ready, 1, static_cast<int>(quiet.count())) <= 0 || (ready.revents & POLLIN) == 0)
      break;
    char buffer[4096];
    const ssize_t got =
        ::read(terminal_.master, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

void PtyMaster::close() {
  if (terminal_.master >= 0) ::close(terminal_.master);
  terminal_.master = -1;
}

}  // namespace testsupport
