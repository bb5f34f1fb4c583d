#pragma once

#include <string>

namespace sim {

// The register's end of its line: a fresh pseudo-terminal, or a terminal device that exists
// already (the gadget side of a USB serial port).
class LineEnd {
 public:
  virtual ~LineEnd() = default;

  virtual int fd() const = 0;
  virtual const std::string& name() const = 0;
  // After the line hung up: waits until it is back. False when `stopEvent` is signalled first,
  // or the wait fails.
  virtual bool awaitLine(int stopEvent) = 0;
  // The speed the register hears the line at: the one the tool set on a pseudo-terminal, a
  // fixed one behind a USB adapter that takes only that; 0 for a line that is USB end to end.
  virtual int lineSpeed() const = 0;
  // Closes the line: the tool's end hangs up.
  virtual void vanish() = 0;
};

}  // namespace sim
