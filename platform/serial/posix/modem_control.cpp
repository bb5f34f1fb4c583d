/*
 * Carries out serial escape functions on a POSIX terminal descriptor. DTR and RTS go through
 * setModemLines, which sets or clears modem bits with TIOCMBIS or TIOCMBIC. Break and output flow
 * go straight to ioctl and tcflow, and result turns their return code into a SysError.
 */
#include "modem_control.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

#include "platform/serial/serial_device.h"

namespace platform::posix {

namespace {

// errno is read only when rc is nonzero, so a success never picks up a stale errno.
SysError result(int rc) { return rc == 0 ? kSuccess : static_cast<SysError>(errno); }

}  // namespace

SysError setModemLines(int fd, int lines, bool raised) {
  if (ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &lines) == 0) return kSuccess;
  return errno == ENOTTY || errno == EINVAL ? kSuccess : static_cast<SysError>(errno);
}

SysError escapeFunction(int fd, std::uint32_t function) {
  switch (function) {
    case kEscapeSetDtr:
      return setModemLines(fd, TIOCM_DTR, true);
    case kEscapeClearDtr:
      return setModemLines(fd, TIOCM_DTR, false);
    case kEscapeSetRts:
      return setModemLines(fd, TIOCM_RTS, true);
    case kEscapeClearRts:
      return setModemLines(fd, TIOCM_RTS, false);
    case kEscapeSetBreak:
      return result(ioctl(fd, TIOCSBRK));
    case kEscapeClearBreak:
      return result(ioctl(fd, TIOCCBRK));
    // As if XOFF or XON had been received: output stops or goes on.
    case kEscapeSetXoff:
      return result(tcflow(fd, TCOOFF));
    case kEscapeSetXon:
      return result(tcflow(fd, TCOON));
    default:
      // Any code outside the handled set fails here without touching the device.
      return EINVAL;
  }
}

}  // namespace platform::posix
