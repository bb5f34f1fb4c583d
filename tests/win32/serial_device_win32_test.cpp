/*
 * Tests the Win32 serial backend under Wine. An absent port must fail with ERROR_FILE_NOT_FOUND
 * and a readable text. Against the simulated "search" register, the link first runs a real 80h
 * exchange to get its request bytes. The raw device then sets and confirms the speed, writes the
 * request and reads the answer one byte at a time. The timing checks show each read returns as
 * soon as its byte is there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "link/reglink.h"
#include "platform/serial/serial_device.h"
#include "platform/system/win32/windows_api.h"
#include "wine_ports.h"

namespace {

// The system's device prefix goes before the COM name, as open expects.
std::string deviceName(const std::string& port) {
  return std::string(platform::deviceNamePrefix()) + port;
}

TEST(Win32SerialPorts, AbsentPortFailsWithFileNotFoundAndItsText) {
  platform::SysError error = platform::kSuccess;
  // COM199 is taken to be absent from the Wine setup.
  auto device = platform::systemSerialPorts().open(deviceName("COM199"), error);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(error, static_cast<platform::SysError>(ERROR_FILE_NOT_FOUND));
  const std::string text = platform::systemErrorText(error);
  EXPECT_FALSE(text.empty());
  // The text must not end in a line break.
  EXPECT_NE(text.back(), '\n');
}

// The request bytes of an 80h exchange, as the link frames them.
std::string diagnosticRequest(const wine_test::RegisterPort& port) {
  reglink::RegisterLink link;
  // Empty when the port cannot be opened, which the caller's ASSERT_FALSE catches.
  if (link.OpenLink(port.name.c_str(), port.speed) == -1) return {};
  int status = 0;
  const std::string frame =
      link.GetDiagnosticInfo(reglink::kRegisterPassword, &status)->RequestFrame;
  link.CloseLink();
  return frame;
}

// The link's reads: one byte, a total of 100 ms. A byte that is there comes at once; none
// there is a short count, not an error.
TEST(Win32SerialDevice, OneByteReadsReturnAtOnceWhenAByteIsThere) {
  REQUIRE_REGISTER_PORT(port, "search");
  const std::string request = diagnosticRequest(port);
  ASSERT_FALSE(request.empty());

  platform::SysError error = platform::kSuccess;
  auto device = platform::systemSerialPorts().open(deviceName(port.name), error);
  ASSERT_NE(device, nullptr) << error;
  platform::LineSettings settings;
  ASSERT_EQ(device->getCommState(settings), platform::kSuccess);
  settings.baudRate = static_cast<std::uint32_t>(port.speed);
  // The state is read back to confirm the speed took.
  ASSERT_EQ(device->setCommState(settings), platform::kSuccess);
  ASSERT_EQ(device->getCommState(settings), platform::kSuccess);
  EXPECT_EQ(settings.baudRate, static_cast<std::uint32_t>(port.speed));

  ASSERT_EQ(device->setCommTimeouts({0, 0, 100, 0, 0}), platform::kSuccess);
  char byte = 0;
  // Preset to 1 so that a read leaving received untouched would fail the check below.
  std::uint32_t received = 1;
  EXPECT_EQ(device->read(&byte, 1, received), platform::kSuccess);
  EXPECT_EQ(received, 0u) << "nothing was sent yet";

  // With a ten-second total, a read that waited for its time-out would show at once.
  ASSERT_EQ(device->setCommTimeouts({0, 0, 10000, 0, 0}), platform::kSuccess);
  std::uint32_t written = 0;
  ASSERT_EQ(device->write(request.data(), static_cast<std::uint32_t>(request.size()), written),
            platform::kSuccess);
  EXPECT_EQ(written, request.size());
  const auto started = std::chrono::steady_clock::now();
  std::string answer;
  // The answer is complete at a 0x03 byte; 300 bytes bound the loop if it never comes. Each read
  // must deliver exactly one byte.
  while (answer.size() < 300 && (answer.empty() || answer.back() != '\x03')) {
    ASSERT_EQ(device->read(&byte, 1, received), platform::kSuccess);
    ASSERT_EQ(received, 1u) << "after " << answer.size() << " bytes";
    answer += byte;
  }
  // Five seconds is well under the ten-second total, so no read waited out its time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(answer.front(), '\x01');
  EXPECT_EQ(answer.back(), '\x03');
  EXPECT_EQ(device->close(), platform::kSuccess);
  EXPECT_NE(device->read(&byte, 1, received), platform::kSuccess) << "a closed device fails";
}

}  // namespace
