/*
 * Creates a pseudo-terminal pair: it opens the master side non-blocking and records it with the
 * slave's device name, closing the master again if any setup step fails.
 */
#include "platform/serial/posix/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

namespace platform::posix {

SysError openPseudoTerminal(PseudoTerminal& terminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return static_cast<SysError>(errno);
  char path[64] = {};
  SysError error = kSuccess;
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, path, sizeof path) != 0 ||
      fcntl(master, F_SETFL, O_NONBLOCK) != 0) {
    error = static_cast<SysError>(errno);
    ::close(master);
    return error;
  }
  terminal.master = master;
  // Skips the five characters of "/dev/", so a slave path such as /dev/pts/3 is kept as pts/3.
  terminal.slaveName = path + 5;  // below "/dev/"
  return kSuccess;
}

}  // namespace platform::posix
