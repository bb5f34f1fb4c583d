#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/serial/serial_device.h"

namespace contract {

// The other end of the line of one device under test. The same cases run against every backend
// through this, so a fake that passes them behaves as the real ports do.
class LinePeer {
 public:
  virtual ~LinePeer() = default;
  virtual platform::SerialDevice& device() = 0;
  // `bytes` reach the device `after` from now.
  virtual void send(const std::string& bytes, std::chrono::milliseconds after) = 0;
  // Waits until bytes sent with no delay are in the device's input queue.
  virtual void settle() {}
  // From now on the peer takes nothing the device writes.
  virtual void stopReading() = 0;
  // What the device has written that reached the peer.
  virtual std::string received() = 0;
  // The other end goes away.
  virtual void hangUp() = 0;
  // Whether the device sees that as a failed read; Wine reads a closed pseudo-terminal as silence.
  virtual bool seesHangUp() const { return true; }
  // How far past its bound a wait may end: nothing on a virtual clock, a busy machine's delays
  // on a real one.
  virtual std::chrono::milliseconds slack() const = 0;
};

struct Backend {
  const char* name;
  // Null where this backend has no line to test on here (the test skips).
  std::function<std::unique_ptr<LinePeer>()> make;
};

// Elapsed time on the device's own clock.
std::chrono::milliseconds since(const platform::SerialDevice& device,
                                std::chrono::steady_clock::time_point start);

class SerialDeviceContract : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    peer_ = GetParam().make();
    if (!peer_) GTEST_SKIP() << "no line for " << GetParam().name << " here";
  }
  platform::SerialDevice& device() { return peer_->device(); }
  std::unique_ptr<LinePeer> peer_;
};

struct ReadCase {
  const char* name;
  platform::CommTimeouts timeouts;
  std::string waiting;  // in the input queue before the read
  std::string later;    // arrives `laterMs` after the read began
  int laterMs;
  std::uint32_t count;
  std::string expected;  // what the read gives
  int waitMs;            // how long it waits for that
};

class ReadTimeoutContract : public ::testing::TestWithParam<std::tuple<Backend, ReadCase>> {};

// What a test's log shows of its parameters: their names, not their bytes.
inline void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }
inline void PrintTo(const ReadCase& readCase, std::ostream* out) { *out << readCase.name; }

// Test names show the backend and the case.
std::string backendName(const ::testing::TestParamInfo<Backend>& info);
std::string backendAndCaseName(const ::testing::TestParamInfo<std::tuple<Backend, ReadCase>>& info);

// The read cases, for every backend's instantiation.
std::vector<ReadCase> readCases();

}  // namespace contract

// Runs every contract case on each backend of `backends` (inside namespace contract).
#define INSTANTIATE_SERIAL_DEVICE_CONTRACT(backends)                                       \
  INSTANTIATE_TEST_SUITE_P(Backends, SerialDeviceContract, ::testing::ValuesIn(backends),  \
                           backendName);                                                   \
  INSTANTIATE_TEST_SUITE_P(                                                                \
      Backends, ReadTimeoutContract,                                                       \
      ::testing::Combine(::testing::ValuesIn(backends), ::testing::ValuesIn(readCases())), \
      backendAndCaseName)
