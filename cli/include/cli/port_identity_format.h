#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/serial/port_device_class.h"

namespace cli {

// `ports --long`: each port's name on a line of its own, then an indented line for each thing
// the system tells about it (by-id name, driver, USB vendor:product, maker, product, serial, a
// PCI card's vendor:device).
std::string portIdentityText(const std::vector<platform::PortIdentity>& ports);

// {"name":..., and where known "by_id", "driver", "usb_id" ("0403:6001"), "manufacturer",
// "product", "serial_number", "pci_id" ("1b36:0004")}.
nlohmann::json portIdentityJson(const platform::PortIdentity& port);

}  // namespace cli
