#include "scripted_register.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace apptest {

namespace {

// A scripted frame answers whichever request comes, as a register echoes its SEQ: SEQ 21h becomes
// the request's, and the checksum moves by as much, so a frame scripted with a wrong checksum
// stays wrong.
void echoSequence(std::string& answer, char seq) {
  if (answer.size() < 10 || answer[0] != '\x01' || answer[2] != '\x21' || answer.back() != '\x03')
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

void ScriptedRegister::received(std::string_view bytes) {
  pending_.append(bytes);
  // A request is SOH LEN SEQ CMD DATA ENQ BCC(4) ETX.
  if (pending_.size() < 10 || pending_.back() != '\x03') return;
  const std::string frame = std::exchange(pending_, {});
  const int command = static_cast<unsigned char>(frame[3]);
  requests_.push_back({command, frame.substr(4, frame.size() - 10), line_.baudRate});
  if (static_cast<int>(line_.baudRate) != speed_) return;  // garbage on the wire to a register
  std::string answer;
  if (auto& queue = scripted_[command]; !queue.empty()) {
    answer = queue.front();
    queue.pop_front();
  } else if (const auto found = defaults_.find(command); found != defaults_.end()) {
    answer = found->second;
  }
  echoSequence(answer, frame[2]);
  input_.insert(input_.end(), answer.begin(), answer.end());
  // A register that accepts 27h goes over to the speed it was given, once its answer is out.
  const std::string& data = requests_.back().data;
  if (command == 0x27 && answer.size() > 8 && answer[0] == '\x01' &&
      answer.compare(4, 4, "0000") == 0) {
    const std::size_t speedAt = data.find(';') + 1;
    speed_ = std::stoi(data.substr(speedAt, data.find(';', speedAt) - speedAt));
  }
}

// What the link holds while the port is open.
class RegisterHandle : public platform::SerialDevice {
 public:
  explicit RegisterHandle(ScriptedRegister& reg) : reg_(reg) {
    reg_.open_ = true;
    ++reg_.opens_;
  }
  ~RegisterHandle() override { reg_.open_ = false; }

  platform::SysError setupComm(std::uint32_t, std::uint32_t) override { return ok(); }
  platform::SysError getCommState(platform::LineSettings& settings) override {
    settings = reg_.line_;
    return ok();
  }
  platform::SysError setCommState(const platform::LineSettings& settings) override {
    reg_.line_ = settings;
    return ok();
  }
  platform::SysError setCommTimeouts(const platform::CommTimeouts&) override { return ok(); }
  platform::SysError read(void* buffer, std::uint32_t count, std::uint32_t& received) override {
    auto* out = static_cast<char*>(buffer);
    for (received = 0; received < count && !reg_.input_.empty(); ++received) {
      out[received] = reg_.input_.front();
      reg_.input_.pop_front();
    }
    return ok();
  }
  platform::SysError write(const void* buffer, std::uint32_t count, std::uint32_t& written) override {
    reg_.received({static_cast<const char*>(buffer), count});
    written = count;
    return ok();
  }
  platform::SysError transmitChar(char byte) override {
    reg_.received({&byte, 1});
    return ok();
  }
  platform::SysError flush() override { return ok(); }
  platform::SysError drain(std::chrono::milliseconds) override { return ok(); }
  platform::SysError purge(std::uint32_t mask) override {
    if ((mask & platform::PURGE_RXCLEAR) != 0) reg_.input_.clear();
    return ok();
  }
  platform::SysError clearCommError(std::uint32_t& errors, platform::CommStatus& status) override {
    errors = 0;
    status = {static_cast<std::uint32_t>(reg_.input_.size()), 0};
    return ok();
  }
  platform::SysError escape(std::uint32_t) override { return ok(); }
  platform::SysError close() override {
    reg_.open_ = false;
    return ok();
  }

 private:
  platform::SysError ok() const { return reg_.open_ ? platform::kSuccess : platform::SysError(EBADF); }
  ScriptedRegister& reg_;
};

ScriptedRegister& ScriptedPorts::add(const std::string& portName, int speed) {
  auto& slot = registers_[std::string(platform::deviceNamePrefix()) + portName];
  slot = std::make_unique<ScriptedRegister>(speed);
  return *slot;
}

std::unique_ptr<platform::SerialDevice> ScriptedPorts::open(std::string_view deviceName,
                                                            platform::SysError& error) {
  const std::string_view port = deviceName.substr(platform::deviceNamePrefix().size());
  if (onOpen) onOpen(std::string(port));
  if (std::find(held_.begin(), held_.end(), port) != held_.end()) {
    error = platform::SysError(EBUSY);
    return nullptr;
  }
  const auto found = registers_.find(deviceName);
  if (found == registers_.end()) return others_.open(deviceName, error);
  if (found->second->isOpen()) {
    error = platform::SysError(EBUSY);
    return nullptr;
  }
  return std::make_unique<RegisterHandle>(*found->second);
}

}  // namespace apptest
