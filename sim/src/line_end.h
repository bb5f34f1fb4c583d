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
  // Whether the speed the tool sets reaches this end; over USB it stays with the host.
  virtual bool seesLineSpeed() const = 0;
  // Closes the line: the tool's end hangs up.
  virtual void vanish() = 0;
};

}  // namespace sim
