/*
 * Gives tests named fake ports. FakeSerialPorts owns each FakeSerialDevice, and open() hands out a
 * Handle that forwards every SerialDevice call to it, so the test keeps scripting the device while
 * code under test holds it. Closing through the handle, or destroying it, marks the device closed,
 * which lets a later open() succeed instead of failing as busy.
 */
#include <utility>

#include "platform/serial/fake/fake_serial_device.h"

namespace platform::fake {
namespace {

// What open() hands out: the device stays with FakeSerialPorts, so the test can still reach it.
class Handle final : public SerialDevice {
 public:
  explicit Handle(FakeSerialDevice& device) : device_(device) {}
  // Closing only an open device keeps a handle destroyed after an explicit close from counting a
  // second Close use.
  ~Handle() override {
    if (!device_.isClosed()) device_.close();
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  SysError setupComm(std::uint32_t in, std::uint32_t out) override {
    return device_.setupComm(in, out);
  }
  SysError getCommState(LineSettings& s) override { return device_.getCommState(s); }
  SysError setCommState(const LineSettings& s) override { return device_.setCommState(s); }
  SysError setCommTimeouts(const CommTimeouts& t) override { return device_.setCommTimeouts(t); }
  SysError read(void* b, std::uint32_t n, std::uint32_t& got) override {
    return device_.read(b, n, got);
  }
  SysError write(const void* b, std::uint32_t n, std::uint32_t& put) override {
    return device_.write(b, n, put);
  }
  SysError transmitChar(char byte) override { return device_.transmitChar(byte); }
  SysError flush() override { return device_.flush(); }
  SysError drain(std::chrono::milliseconds limit) override { return device_.drain(limit); }
  SysError purge(std::uint32_t mask) override { return device_.purge(mask); }
  SysError clearCommError(std::uint32_t& e, CommStatus& s) override {
    return device_.clearCommError(e, s);
  }
  SysError escape(std::uint32_t function) override { return device_.escape(function); }
  SysError close() override { return device_.close(); }
  // Reports the device's virtual time, so time measured by the caller follows the fake clock.
  std::chrono::steady_clock::time_point clockNow() const override { return device_.clockNow(); }

 private:
  FakeSerialDevice& device_;
};

}  // namespace

// operator[] inserts an empty slot for a new name; a later add() returns the same device with its
// script and records intact.
FakeSerialDevice& FakeSerialPorts::add(const std::string& deviceName) {
  auto& slot = devices_[deviceName];
  if (!slot) {
    slot = std::make_unique<FakeSerialDevice>();
    slot->closed_ = true;  // nobody holds it until open()
  }
  return *slot;
}

void FakeSerialPorts::failOpen(const std::string& deviceName, SysError error,
                               std::vector<PortHolder> holders) {
  openFailures_[deviceName] = error;
  holders_[deviceName] = std::move(holders);
}

// Returns a copy; a name never given to failOpen() yields an empty list.
std::vector<PortHolder> FakeSerialPorts::holders(std::string_view deviceName) {
  const auto it = holders_.find(deviceName);
  return it == holders_.end() ? std::vector<PortHolder>{} : it->second;
}

bool FakeSerialPorts::isOpen(const std::string& deviceName) const {
  const auto it = devices_.find(deviceName);
  return it != devices_.end() && !it->second->isClosed();
}

// Failing requests are recorded too. An injected failure is checked before existence, so a name
// never added can fail with a chosen error.
std::unique_ptr<SerialDevice> FakeSerialPorts::open(std::string_view deviceName, SysError& error) {
  openRequests_.emplace_back(deviceName);
  if (const auto failure = openFailures_.find(deviceName); failure != openFailures_.end()) {
    error = failure->second;
    return nullptr;
  }
  const auto it = devices_.find(deviceName);
  if (it == devices_.end()) {
    error = kErrorNotFound;
    return nullptr;
  }
  if (!it->second->isClosed()) {
    error = kErrorBusy;
    return nullptr;
  }
  it->second->reopen();
  error = kSuccess;
  return std::make_unique<Handle>(*it->second);
}

}  // namespace platform::fake
