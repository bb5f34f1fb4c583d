#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_result.h"
#include "platform/serial/fake/fake_serial_device.h"
#include "platform/serial/port_device_class.h"
#include "testsupport/device_path.h"
#include "testsupport/frames.h"

namespace enginetest {

// A request frame as it travels on the line, checksum computed here. A fresh link's first
// request carries SEQ 21h, its second 22h, and so on.
std::string requestFrame(std::uint8_t seq, std::uint8_t command, std::string_view text);
using testsupport::answerFrame;
using testsupport::devicePath;
// The same frame with one BCC digit off.
std::string withBadChecksum(std::string frame);

inline constexpr std::string_view kPassword = "538164;";
inline constexpr std::string_view kIdentity = "MODEL;V1;RU;01.02.2003;500;100;4096;320;48;4;6;";

// A result as a link leaves it, built by hand: its fields point into its own storage.
struct Result {
  explicit Result(std::uint32_t flags, std::string_view code = "0000",
                  std::vector<std::string> fieldTexts = {});
  Result(const Result&) = delete;  // its fields point into its own texts
  Result& operator=(const Result&) = delete;
  Result& raw(std::string_view bytes);      // the answer log
  Result& request(std::string_view frame);  // the request as written
  reglink::TCommandResult result{};
  std::vector<std::string> texts;
};

// A port class that names `driver` as every port's driver; it lists nothing.
struct DriverNamingClass : platform::PortDeviceClass {
  explicit DriverNamingClass(std::string name) : driver(std::move(name)) {}
  std::unique_ptr<platform::PortDeviceList> makeList() override { return nullptr; }
  platform::PortIdentity identify(const std::string& portName) override {
    platform::PortIdentity identity;
    identity.name = portName;
    identity.driver = driver;
    return identity;
  }
  std::string driver;
};

}  // namespace enginetest
