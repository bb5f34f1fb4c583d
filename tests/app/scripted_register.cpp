#include "scripted_register.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "link/protocol.h"

namespace apptest {

namespace {

// A scripted frame answers whichever request comes, as a register echoes its SEQ: SEQ 21h becomes
// the request's, and the checksum moves by as much, so a frame scripted with a wrong checksum
// stays wrong.
void echoSequence(std::string& answer, char seq) {
  if (answer.size() < 10 || answer[0] != static_cast<char>(reglink::SOH) || answer[2] != '\x21' ||
      answer.back() != static_cast<char>(reglink::ETX))
    return;
  const std::size_t bcc = answer.size() - 5;
  unsigned value = 0;
  for (std::size_t i = bcc; i < bcc + 4; ++i)
    value = value * 16 + static_cast<unsigned char>(answer[i]) - 0x30;
  value += static_cast<unsigned char>(seq) - 0x21u;
  answer[2] = seq;
  for (int digit = 0; digit < 4; ++digit) {
    answer[bcc + static_cast<std::size_t>(digit)] =
        static_cast<char>(0x30 + ((value >> (12 - 4 * digit)) & 0xF));
  }
}

}  // namespace

ScriptedRegister::ScriptedRegister(platform::fake::FakeSerialDevice& device, int speed)
    : device_(device), speed_(speed) {
  device_.respond([this](std::string_view bytes) { return received(bytes); });
}

std::string ScriptedRegister::received(std::string_view bytes) {
  pending_.append(bytes);
  // A request is SOH LEN SEQ CMD DATA ENQ BCC(4) ETX.
  if (pending_.size() < 10 || pending_.back() != '\x03') return {};
  const std::string frame = std::exchange(pending_, {});
  const int command = static_cast<unsigned char>(frame[3]);
  const std::uint32_t baud = device_.lineSettings().baudRate;
  requests_.push_back({command, frame.substr(4, frame.size() - 10), baud});
  if (static_cast<int>(baud) != speed_) return {};  // garbage on the wire to a register
  std::string answer;
  if (auto& queue = scripted_[command]; !queue.empty()) {
    answer = queue.front();
    queue.pop_front();
  } else if (const auto found = defaults_.find(command); found != defaults_.end()) {
    answer = found->second;
  }
  echoSequence(answer, frame[2]);
  // A register that accepts 27h goes over to the speed it was given, once its answer is out.
  const std::string& data = requests_.back().data;
  if (command == reglink::kSetRegisterParams && answer.size() > 8 &&
      answer[0] == static_cast<char>(reglink::SOH) && answer.compare(4, 4, "0000") == 0) {
    const std::size_t speedAt = data.find(';') + 1;
    speed_ = std::stoi(data.substr(speedAt, data.find(';', speedAt) - speedAt));
  }
  return answer;
}

ScriptedRegister& ScriptedPorts::add(const std::string& portName, int speed) {
  const std::string deviceName = std::string(platform::deviceNamePrefix()) + portName;
  auto& slot = registers_[deviceName];
  slot = std::make_unique<ScriptedRegister>(fakes_.add(deviceName), speed);
  return *slot;
}

void ScriptedPorts::hold(const std::string& portName, platform::SysError error,
                         std::vector<platform::PortHolder> holders) {
  held_.push_back(portName);
  fakes_.failOpen(std::string(platform::deviceNamePrefix()) + portName, error, std::move(holders));
}

std::unique_ptr<platform::SerialDevice> ScriptedPorts::open(std::string_view deviceName,
                                                            platform::SysError& error) {
  const std::string_view port = deviceName.substr(platform::deviceNamePrefix().size());
  if (onOpen) onOpen(std::string(port));
  const auto found = registers_.find(deviceName);
  if (found == registers_.end() && std::find(held_.begin(), held_.end(), port) == held_.end())
    return others_.open(deviceName, error);
  auto device = fakes_.open(deviceName, error);
  if (device && found != registers_.end()) ++found->second->opens_;
  return device;
}

std::vector<platform::PortHolder> ScriptedPorts::holders(std::string_view deviceName) {
  const std::string_view port = deviceName.substr(platform::deviceNamePrefix().size());
  const bool held = std::find(held_.begin(), held_.end(), port) != held_.end();
  return held ? fakes_.holders(deviceName) : others_.holders(deviceName);
}

}  // namespace apptest
