#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace sim {

class PtyEnd;

// A pseudo-terminal that another holder keeps locked (flock from its own open file
// description), as a port another program has open.
class BusyPort {
 public:
  BusyPort();
  ~BusyPort();
  const std::string& portName() const;

 private:
  std::unique_ptr<PtyEnd> pty_;
  int holder_ = -1;
};

// A pseudo-terminal nobody answers on.
class SilentPort {
 public:
  SilentPort();
  ~SilentPort();
  const std::string& portName() const;

 private:
  std::unique_ptr<PtyEnd> pty_;
};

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
