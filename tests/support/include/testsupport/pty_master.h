#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "platform/serial/posix/pseudo_terminal.h"

namespace testsupport {

// The master side of a fresh pseudo-terminal. A test opens its slave side as a serial port
// ("pts/N", at "/dev/pts/N") and plays the other end here; closing the master hangs the slave
// side up.
class PtyMaster {
 public:
  PtyMaster();  // a test failure when the system has none to give
  ~PtyMaster() { close(); }
  PtyMaster(const PtyMaster&) = delete;
  PtyMaster& operator=(const PtyMaster&) = delete;

  const std::string& name() const { return terminal_.slaveName; }
  std::string devicePath() const { return "/dev/" + name(); }
  int fd() const { return terminal_.master; }

  void send(std::string_view bytes) const;
  // What arrives, up to `count` bytes, until nothing more has come for `quiet`.
  std::string receive(std::size_t count = std::numeric_limits<std::size_t>::max(),
                      std::chrono::milliseconds quiet = std::chrono::milliseconds(1000)) const;
  void close();

 private:
  platform::posix::PseudoTerminal terminal_;
};

}  // namespace testsupport
