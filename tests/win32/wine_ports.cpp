/*
 * Reads the register ports and device port names that the CI script puts in environment variables;
 * an unset variable gives an empty list.
 */
#include "wine_ports.h"

#include <cstdlib>
#include <sstream>

namespace wine_test {

std::vector<RegisterPort> registerPorts() {
  std::vector<RegisterPort> ports;
  const char* list = std::getenv("SPEEDCONF_WINE_PORTS");
  std::istringstream words(list != nullptr ? list : "");
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    // Words without '=' followed by ':' are skipped. For example, "search=COM5:19200" gives role
    // "search", name "COM5" and speed 19200.
    const auto colon = word.find(':', equals);
    if (equals == std::string::npos || colon == std::string::npos) continue;
    ports.push_back({word.substr(0, equals), word.substr(equals + 1, colon - equals - 1),
                     std::atoi(word.c_str() + colon + 1)});
  }
  return ports;
}

// Parses the variable again on each call; the first port with that role wins.
std::optional<RegisterPort> registerPort(const std::string& role) {
  for (RegisterPort& port : registerPorts()) {
    if (port.role == role) return port;
  }
  return std::nullopt;
}

std::vector<std::string> devicePortNames() {
  const char* list = std::getenv("SPEEDCONF_WINE_DEVICE_PORTS");
  std::istringstream words(list != nullptr ? list : "");
  std::vector<std::string> names;
  for (std::string name; words >> name;) names.push_back(name);
  return names;
}

}  // namespace wine_test
