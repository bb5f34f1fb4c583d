#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/protocol.h"
#include "platform/serial/fake/fake_serial_device.h"
#include "platform/serial/serial_device.h"
#include "testsupport/frames.h"

namespace apptest {

// An answer frame as a register sends it to a first request; the scripted register gives it the
// SEQ of the request it answers.
inline std::string answerFrame(int command, std::string_view code, std::string_view data) {
  return testsupport::answerFrame(testsupport::kFirstSeq, static_cast<std::uint8_t>(command), code,
                                  data);
}
inline const std::string kNak = testsupport::byteText(reglink::NAK);

// A register on a fake device's virtual line: it answers each request by its command code, only
// while the line is at its speed. The answers are scripted per command; what it received is
// recorded. Like a register, it takes the speed of a 27h that it answers with success.
class ScriptedRegister {
 public:
  ScriptedRegister(platform::fake::FakeSerialDevice& device, int speed);

  // The next request of `command` gets `bytes` (a frame, a NAK, garbage); without a scripted
  // answer a command gets its default, and a command without a default gets silence.
  void answerNext(int command, std::string bytes) {
    scripted_[command].push_back(std::move(bytes));
  }
  void answerAlways(int command, std::string bytes) { defaults_[command] = std::move(bytes); }
  // A request of `command` gets no answer at all.
  void silenceNext(int command) { answerNext(command, std::string()); }

  struct Request {
    int command;
    std::string data;
    std::uint32_t baud;
  };
  const std::vector<Request>& requests() const { return requests_; }
  bool isOpen() const { return !device_.isClosed(); }
  int opens() const { return opens_; }

 private:
  friend class ScriptedPorts;
  // The answer to what was just written, once it completes a request.
  std::string received(std::string_view bytes);

  platform::fake::FakeSerialDevice& device_;
  int speed_;
  std::map<int, std::deque<std::string>> scripted_;
  std::map<int, std::string> defaults_;
  std::vector<Request> requests_;
  std::string pending_;
  int opens_ = 0;
};

// Ports for the link: scripted registers by port name (e.g. "reg1"), anything else passed on
// to `others` (the system's ports, where the simulator's pseudo-terminals live).
class ScriptedPorts : public platform::SerialPorts {
 public:
  explicit ScriptedPorts(platform::SerialPorts& others) : others_(others) {}

  ScriptedRegister& add(const std::string& portName, int speed);
  // Opening `portName` fails with `error`, by default as a port held by another process;
  // `holders` are who the system names as holding it.
  void hold(const std::string& portName, platform::SysError error = platform::kErrorBusy,
            std::vector<platform::PortHolder> holders = {});
  // Called with the port name before every open.
  std::function<void(const std::string&)> onOpen;

  std::unique_ptr<platform::SerialDevice> open(std::string_view deviceName,
                                               platform::SysError& error) override;
  std::vector<platform::PortHolder> holders(std::string_view deviceName) override;

 private:
  platform::SerialPorts& others_;
  platform::fake::FakeSerialPorts fakes_;
  std::map<std::string, std::unique_ptr<ScriptedRegister>, std::less<>> registers_;
  std::vector<std::string> held_;
};

}  // namespace apptest
