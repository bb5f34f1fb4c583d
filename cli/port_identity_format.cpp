#include "cli/port_identity_format.h"

namespace cli {

std::string portIdentityText(const std::vector<platform::PortIdentity>& ports) {
  std::string text;
  for (const platform::PortIdentity& port : ports) {
    text += port.name + '\n';
    for (const platform::PortFact& fact : platform::portFacts(port)) {
      std::string label = "  " + std::string(fact.label) + ':';
      label.resize(17, ' ');
      text += label + fact.value + '\n';
    }
  }
  return text;
}

nlohmann::json portIdentityJson(const platform::PortIdentity& port) {
  nlohmann::json json{{"name", port.name}};
  for (const platform::PortFact& fact : platform::portFacts(port))
    json[std::string(fact.key)] = fact.value;
  return json;
}

}  // namespace cli
