#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "sim/register_config.h"

namespace sim {

class LineEnd;

// A register on the master side of a fresh pseudo-terminal, served on its own thread.
class SimulatedRegister {
 public:
  explicit SimulatedRegister(RegisterConfig config);
  // A register on a terminal device that exists already, as the gadget side of a USB serial
  // port, which the tool's line speed never reaches. `lineSpeed`: the one speed of an adapter
  // that takes no other, at which alone the register hears the tool; 0: a register that is
  // USB itself and answers at any. Throws std::system_error when the device cannot be opened.
  SimulatedRegister(RegisterConfig config, const std::string& device, int lineSpeed = 0);
  ~SimulatedRegister();
  SimulatedRegister(const SimulatedRegister&) = delete;
  SimulatedRegister& operator=(const SimulatedRegister&) = delete;

  // e.g. "pts/7", opened as "/dev/pts/7"; a device's path as it was given
  const std::string& portName() const;
  int currentSpeed() const { return speed_.load(); }  // changes after a successful 27h

 private:
  SimulatedRegister(RegisterConfig config, std::unique_ptr<LineEnd> line);
  void serve();
  // Serves the line until it hangs up (true) or the register ends (false).
  bool serveLine();

  RegisterConfig config_;
  std::atomic<int> speed_;
  std::unique_ptr<LineEnd> line_;
  bool vanishOnNextRequest_ = false;  // kept across the tool's closes and opens
  int stopEvent_ = -1;
  std::thread thread_;
};

}  // namespace sim
