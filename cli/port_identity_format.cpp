/*
 * Formats port identities for `ports --long` and JSON from the same platform::portFacts list. Text
 * output escapes every value for the terminal; JSON stores the values raw under each fact's key.
 */
#include "cli/port_identity_format.h"

#include "cli/terminal_text.h"

namespace cli {

std::string portIdentityText(const std::vector<platform::PortIdentity>& ports) {
  std::string text;
  for (const platform::PortIdentity& port : ports) {
    // What a USB device calls itself reaches the terminal escaped, as a register's texts do.
    text += terminalText(port.name) + '\n';
    for (const platform::PortFact& fact : platform::portFacts(port)) {
      std::string label = "  " + std::string(fact.label) + ':';
      // Pads to a 17-column value column and cuts any longer label: "  driver:" is nine characters
      // plus eight spaces.
      label.resize(17, ' ');
      text += label + terminalText(fact.value) + '\n';
    }
    if (!platform::lineSpeedApplies(port.driver)) {
      text += "  line speed:    does not apply (a virtual port: the device answers at any)\n";
    }
  }
  return text;
}

nlohmann::json portIdentityJson(const platform::PortIdentity& port) {
  nlohmann::json json{{"name", port.name}};
  for (const platform::PortFact& fact : platform::portFacts(port)) {
    json[std::string(fact.key)] = fact.value;
  }
  // Only the exception is written: where line speed applies, the key is absent.
  if (!platform::lineSpeedApplies(port.driver)) json["line_speed_applies"] = false;
  return json;
}

}  // namespace cli
