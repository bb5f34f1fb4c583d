#pragma once

#include <string>

#include "line_end.h"

namespace sim {

// A terminal device that exists already, as the gadget side of a USB serial port in the kernel
// lab: opened raw, and opened again when it hangs up (unplugged, then plugged back in). The
// speed the tool sets on the host stays there; `lineSpeed` is the one speed of an adapter that
// takes no other, or 0 for a register that is USB itself.
class DeviceEnd : public LineEnd {
 public:
  // Throws std::system_error when the device cannot be opened.
  DeviceEnd(std::string path, int lineSpeed);
  ~DeviceEnd() override;
  DeviceEnd(const DeviceEnd&) = delete;
  DeviceEnd& operator=(const DeviceEnd&) = delete;

  int fd() const override { return fd_; }
  const std::string& name() const override { return path_; }
  bool awaitLine(int stopEvent) override;
  int lineSpeed() const override { return lineSpeed_; }
  void vanish() override;

 private:
  bool open();

  std::string path_;
  int lineSpeed_;
  int fd_ = -1;
};

}  // namespace sim
