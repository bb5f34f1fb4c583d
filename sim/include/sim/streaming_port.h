#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace sim {

class PtyEnd;

// A pseudo-terminal on which a device that is no register streams text (a GPS receiver, a
// scale): a byte every `period`, whoever listens, so the line never goes quiet.
class StreamingPort {
 public:
  explicit StreamingPort(std::chrono::milliseconds period = std::chrono::milliseconds(20));
  ~StreamingPort();
  StreamingPort(const StreamingPort&) = delete;
  StreamingPort& operator=(const StreamingPort&) = delete;
  const std::string& portName() const;

 private:
  void stream();

  std::unique_ptr<PtyEnd> pty_;
  std::chrono::milliseconds period_;
  int stopEvent_ = -1;
  std::thread thread_;
};

}  // namespace sim
