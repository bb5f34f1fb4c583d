#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/serial_device.h"

namespace platform::posix {

class PortWatch;

// The usual directory of UUCP lock files: /var/lock, else /run/lock.
std::string defaultLockDirectory();

// Opens terminal devices as serial ports, exclusively. Only a character device of a serial or
// pseudo-terminal driver opens, never a terminal that a session uses or that is this process's
// standard input, output or error; anything else is kErrorNotSerialPort, untouched. A port is
// held (busy, nothing written) when another process has the device open or a lock on it as /proc
// shows after our own open, when another open file description has flock on it, when another
// process set TIOCEXCL (kErrorHeldExclusively), or when a UUCP lock file names a live process or
// cannot be read.
// While a port is open its UUCP lock file names this process (where the directory can be
// written); the line gets back the settings it had when it closes.
class PosixSerialPorts final : public SerialPorts {
 public:
  // `uucpLockDirectory` is where programs leave their LCK..name files; tests pass their own.
  explicit PosixSerialPorts(std::string uucpLockDirectory = defaultLockDirectory());
  // `watch` keeps the look at a port's holders across our reopens (the process's own by default).
  PosixSerialPorts(std::string uucpLockDirectory, PortWatch& watch);

  std::unique_ptr<SerialDevice> open(std::string_view deviceName, SysError& error) override;
  // The sessions that use a terminal; else the owner of a held lock file, the holders of a lock
  // on the device, the processes that have it open.
  std::vector<PortHolder> holders(std::string_view deviceName) override;
  // Watches the node of a serial line that is about to be opened.
  void prepare(std::string_view deviceName) override;

 private:
  std::string uucpLockDirectory_;
  PortWatch& watch_;
};

}  // namespace platform::posix
