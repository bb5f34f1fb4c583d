#pragma once

#include "platform/serial/serial_device.h"

// Line settings on a terminal's file descriptor. The pseudo-terminal simulator uses these too:
// the master side of a pseudo-terminal reports the settings its slave side made.
namespace platform::posix {

// Fills speed (any whole number), data bits, parity, stop bits and CTS output flow control
// (CRTSCTS); dtrControl and rtsControl are left alone.
SysError readLineSettings(int fd, LineSettings& settings);

// Applies speed, data bits, parity, stop bits and CTS output flow control over the terminal's
// other settings. Modem lines are not touched here. EINVAL for values the line lacks.
SysError applyLineSettings(int fd, const LineSettings& settings);

// A terminal's whole line state as the kernel holds it (termios2, any speed), to give back when
// the port closes, as terminal programs do.
struct SavedTermios {
  SysError save(int fd);
  SysError restore(int fd) const;  // nothing to do when nothing was saved

  alignas(8) unsigned char state[64] = {};
  bool saved = false;
};

}  // namespace platform::posix
