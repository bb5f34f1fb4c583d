#pragma once

#include <string>

#include "line_end.h"

namespace sim {

// A terminal device that exists already, as the gadget side of a USB serial port in the kernel
// lab: opened raw, and opened again when it hangs up (unplugged, then plugged back in).
class DeviceEnd : public LineEnd {
 public:
  // Throws std::system_error when the device cannot be opened.
  explicit DeviceEnd(std::string path);
  ~DeviceEnd() override;
  DeviceEnd(const DeviceEnd&) = delete;
  DeviceEnd& operator=(const DeviceEnd&) = delete;

  int fd() const override { return fd_; }
  const std::string& name() const override { return path_; }
  bool awaitLine(int stopEvent) override;
  bool seesLineSpeed() const override { return false; }
  void vanish() override;

 private:
  bool open();

  std::string path_;
  int fd_ = -1;
};

}  // namespace sim
