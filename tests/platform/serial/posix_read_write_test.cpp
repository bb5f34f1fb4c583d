#include <cerrno>
#include <chrono>
#include <thread>

#include "pty_fixture.h"

namespace {

using platform::SysError;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Read time-outs, writes and purges run for every backend in serial_device_contract.cpp.

TEST_F(PtyTest, VanishedPeerEndsAWaitingReadWithAnError) {
  auto device = openDevice();
  ASSERT_EQ(device->setCommTimeouts({0, 0, 5000, 0, 0}), platform::kSuccess);
  std::thread peer([this] {
    std::this_thread::sleep_for(milliseconds(50));
    closeMaster();
  });
  char byte = 0;
  std::uint32_t received = 0;
  const auto start = Clock::now();
  const SysError error = device->read(&byte, 1, received);
  peer.join();
  EXPECT_EQ(error, static_cast<SysError>(EIO));
  EXPECT_EQ(received, 0u);
  EXPECT_LT(Clock::now() - start, milliseconds(1000));

  // And every later read fails at once instead of waiting out its time-out.
  const auto again = Clock::now();
  EXPECT_NE(device->read(&byte, 1, received), platform::kSuccess);
  EXPECT_LT(Clock::now() - again, milliseconds(100));
}

}  // namespace
