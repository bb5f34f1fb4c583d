// The contract cases against the fake device and against the POSIX backend on a pseudo-terminal.
#include "serial_device_contract.h"

#include <stdlib.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/serial/fake/fake_serial_device.h"
#include "platform/serial/posix/posix_serial_ports.h"
#include "testsupport/pty_master.h"

namespace contract {
namespace {

using std::chrono::milliseconds;

// Drives the fake device directly. Sends become arrivals after a delay on its clock, stopReading
// holds its output, and hangUp disconnects it with EIO. Its slack is zero because waits are
// measured on the device's virtual clock.
class FakePeer : public LinePeer {
 public:
  platform::SerialDevice& device() override { return device_; }
  void send(const std::string& bytes, milliseconds after) override { device_.arrive(bytes, after); }
  void stopReading() override { device_.holdOutput(true); }
  std::string received() override { return device_.written(); }
  void hangUp() override { device_.disconnect(EIO); }
  milliseconds slack() const override { return milliseconds(0); }

 private:
  platform::fake::FakeSerialDevice device_;
};

// The device is the slave side of a pseudo-terminal, locked in a private lock directory; the
// peer plays the master side. It reads only when asked what arrived.
class PtyPeer : public LinePeer {
 public:
  // Makes a unique lock directory from the mkdtemp template, then opens the slave side through
  // ports that lock there. A failure is reported, but construction goes on.
  PtyPeer() {
    char dir[] = "/tmp/speedconf-locks-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    lockDir_ = dir;
    ports_ = std::make_unique<platform::posix::PosixSerialPorts>(lockDir_);
    platform::SysError error = platform::kSuccess;
    device_ = ports_->open(pty_.devicePath(), error);
    EXPECT_EQ(error, platform::kSuccess) << platform::systemErrorText(error);
  }
  // Sender threads capture this and use pty_, so they are joined first. The device is released
  // before its lock directory is removed.
  ~PtyPeer() override {
    joinSenders();
    device_.reset();
    std::filesystem::remove_all(lockDir_);
  }

  platform::SerialDevice& device() override { return *device_; }
  void send(const std::string& bytes, milliseconds after) override {
    // A zero delay sends at once on the caller's thread. Any other delay sends from a new thread
    // after it sleeps.
    if (after == milliseconds(0)) return pty_.send(bytes);
    senders_.emplace_back([this, bytes, after] {
      std::this_thread::sleep_for(after);
      pty_.send(bytes);
    });
  }
  // Waits a fixed 20 ms for bytes written to the master to reach the device's input queue.
  void settle() override { std::this_thread::sleep_for(milliseconds(20)); }
  // Nothing to do: the master is read only in received, so unread output stays in the
  // pseudo-terminal.
  void stopReading() override {}
  std::string received() override {
    return pty_.receive(std::numeric_limits<std::size_t>::max(), milliseconds(100));
  }
  // Pending delayed sends finish before the master closes, so none of them writes to a closed
  // master.
  void hangUp() override {
    joinSenders();
    pty_.close();
  }
  // Waits on a real clock may run up to 400 ms past their bound.
  milliseconds slack() const override { return milliseconds(400); }

 private:
  void joinSenders() {
    for (std::thread& sender : senders_) sender.join();
    senders_.clear();
  }

  testsupport::PtyMaster pty_;
  std::string lockDir_;
  std::unique_ptr<platform::posix::PosixSerialPorts> ports_;
  std::unique_ptr<platform::SerialDevice> device_;
  std::vector<std::thread> senders_;
};

const Backend kBackends[] = {
    {"Fake", [] { return std::unique_ptr<LinePeer>(std::make_unique<FakePeer>()); }},
    {"PosixPty", [] { return std::unique_ptr<LinePeer>(std::make_unique<PtyPeer>()); }},
};

}  // namespace

INSTANTIATE_SERIAL_DEVICE_CONTRACT(kBackends);

}  // namespace contract
