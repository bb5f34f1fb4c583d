#include "pty_end.h"

#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/serial/posix/pseudo_terminal.h"
#include "platform/serial/posix/termios_settings.h"

namespace sim {

PtyEnd::PtyEnd(Opens opens) {
  platform::posix::PseudoTerminal terminal;
  if (const auto error = platform::posix::openPseudoTerminal(terminal)) {
    throw std::system_error(static_cast<int>(error), std::generic_category(), "pseudo-terminal");
  }
  master_ = terminal.master;
  name_ = terminal.slaveName;
  // Watched from the start, so that no open between a hang-up and the wait goes unseen.
  if (opens == Opens::Watched) {
    opens_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (opens_ < 0 || inotify_add_watch(opens_, ("/dev/" + name_).c_str(), IN_OPEN) < 0) {
      const int error = errno;
      vanish();
      throw std::system_error(error, std::generic_category(), "watching a pseudo-terminal");
    }
  }
  // Raw from the start, so nothing the register sends is echoed back before a tool opens; the
  // master's termios calls set the slave side's line.
  termios tio{};
  if (tcgetattr(master_, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(master_, TCSANOW, &tio);
  }
}

PtyEnd::~PtyEnd() { vanish(); }

int PtyEnd::lineSpeed() const {
  platform::LineSettings settings;
  return platform::posix::readLineSettings(master_, settings) == platform::kSuccess
             ? static_cast<int>(settings.baudRate)
             : -1;
}

bool PtyEnd::awaitLine(int stopEvent) {
  if (opens_ < 0) return false;
  pollfd entries[2] = {{opens_, POLLIN, 0}, {stopEvent, POLLIN, 0}};
  while (poll(entries, 2, -1) < 0) {
    if (errno != EINTR) return false;
  }
  if (entries[1].revents != 0) return false;
  // The events only wake us: the master tells afterwards whether a tool is still there.
  char events[4096];
  while (::read(opens_, events, sizeof events) > 0) {
  }
  return true;
}

void PtyEnd::vanish() {
  if (master_ >= 0) ::close(master_);
  if (opens_ >= 0) ::close(opens_);
  master_ = opens_ = -1;
}

}  // namespace sim
