#pragma once

#include <string>
#include <string_view>

#include "platform/serial/serial_device.h"

namespace testsupport {

// The device name under which a port opens on this system: /dev/ttyS1 or \\.\COM3.
inline std::string devicePath(std::string_view port) {
  return std::string(platform::deviceNamePrefix()) + std::string(port);
}

}  // namespace testsupport
