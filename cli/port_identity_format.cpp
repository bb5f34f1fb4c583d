#include "cli/port_identity_format.h"

namespace cli {

namespace {

struct Fact {
  const char* label;  // in the text
  const char* key;    // in JSON
  std::string value;
};

// What is known of a port besides its name, in the order shown; empty values are unknown.
std::vector<Fact> factsOf(const platform::PortIdentity& port) {
  const std::string usbId = port.vendorId.empty() ? "" : port.vendorId + ":" + port.productId;
  return {
      {"by-id", "by_id", port.byId},
      {"driver", "driver", port.driver},
      {"usb", "usb_id", usbId},
      {"manufacturer", "manufacturer", port.manufacturer},
      {"product", "product", port.product},
      {"serial number", "serial_number", port.serialNumber},
  };
}

}  // namespace

std::string portIdentityText(const std::vector<platform::PortIdentity>& ports) {
  std::string text;
  for (const platform::PortIdentity& port : ports) {
    text += port.name + '\n';
    for (const Fact& fact : factsOf(port)) {
      if (fact.value.empty()) continue;
      std::string label = std::string("  ") + fact.label + ':';
      label.resize(17, ' ');
      text += label + fact.value + '\n';
    }
  }
  return text;
}

nlohmann::json portIdentityJson(const platform::PortIdentity& port) {
  nlohmann::json json{{"name", port.name}};
  for (const Fact& fact : factsOf(port)) {
    if (!fact.value.empty()) json[fact.key] = fact.value;
  }
  return json;
}

}  // namespace cli
