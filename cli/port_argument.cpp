/*
 * Turns a user's port argument into the name a link opens, before anything is opened.
 * portNameFromArgument strips the device prefix once, then refuses the name if it is empty, has a
 * character outside letters, digits and "_-./", has an unsound component, or is too long. On
 * refusal it sets error; on success it clears it. isAdapterAlias tests the same stripped form for
 * udev's adapter directories.
 */
#include "cli/port_argument.h"

#include <algorithm>

#include "platform/serial/serial_device.h"

namespace cli {

namespace {

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == '/';
}

// "pts/3" has one inner separator; a leading, trailing or doubled one, or a "." or ".."
// component, would name something other than a device under the prefix.
bool hasSoundComponents(std::string_view name) {
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part =
        name.substr(start, slash == std::string_view::npos ? slash : slash - start);
    // An empty part is a leading, trailing or doubled slash: "pts/" splits into "pts" and "" and
    // is refused, while "pts/3" passes.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

std::optional<std::string> portNameFromArgument(std::string_view argument,
                                                std::string_view devicePrefix, std::string& error) {
  std::string_view name = argument;
  // Without the prefix, an absolute path such as "/etc/x" keeps its leading slash and fails the
  // component check.
  if (!devicePrefix.empty() && name.starts_with(devicePrefix))
    name.remove_prefix(devicePrefix.size());
  const std::string quoted = "\"" + std::string(argument) + "\"";
  if (name.empty()) {
    error = "empty port name " + quoted;
  } else if (!std::all_of(name.begin(), name.end(), isNameCharacter) || !hasSoundComponents(name)) {
    error = "not a port name: " + quoted;
  } else if (name.size() > platform::kMaxPortNameLength) {
    error = "port name longer than " + std::to_string(platform::kMaxPortNameLength) +
            " characters: " + quoted;
  } else {
    error.clear();
    return std::string(name);
  }
  return std::nullopt;
}

bool isAdapterAlias(std::string_view argument, std::string_view devicePrefix) {
  if (!devicePrefix.empty() && argument.starts_with(devicePrefix))
    argument.remove_prefix(devicePrefix.size());
  return argument.starts_with("serial/by-id/") || argument.starts_with("serial/by-path/");
}

}  // namespace cli
