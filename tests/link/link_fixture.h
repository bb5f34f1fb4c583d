#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/reglink.h"
#include "platform/serial/fake/fake_serial_device.h"
#include "testsupport/frames.h"

namespace linktest {

// "01 24 21" -> those bytes.
std::string bytes(std::string_view hex);
// Bytes as "01 24 21", for readable failure messages.
std::string hex(std::string_view bytes);

using testsupport::kQuietStatus;
using testsupport::Status;

// A well-formed answer frame, by the simulator's builder, independent of the link. SEQ 21h
// answers a link's first request.
inline std::string frameAnswering(std::uint8_t command, std::string_view code,
                                  std::string_view data, Status status = kQuietStatus,
                                  std::uint8_t seq = testsupport::kFirstSeq) {
  return testsupport::answerFrame(seq, command, code, data, status);
}

// The fields of a result, as texts.
std::vector<std::string> fieldsOf(const reglink::TCommandResult& result);

// A link on an open fake port "ttyS3".
class LinkTest : public ::testing::Test {
 protected:
  static std::string deviceName(std::string_view port);

  void SetUp() override { ASSERT_NE(link.OpenLink("ttyS3", 9600), -1); }

  // Runs one exchange whose answer bytes start to arrive 1 ms after the request.
  reglink::TCommandResult& exchange(int command, std::string_view answer, const char* text = "");
  // The SEQ byte of the link's next request, which its answer echoes.
  std::uint8_t nextSeq() const {
    return static_cast<std::uint8_t>(0x20 + (link.state().SequenceCounter + 1) % 256 % 95);
  }

  platform::fake::FakeSerialPorts ports;
  platform::fake::FakeSerialDevice& device = ports.add(deviceName("ttyS3"));
  reglink::RegisterLink link{ports};
};

}  // namespace linktest
