#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// A port as the user gives it, either its own name ("ttyUSB0", "pts/3") or its path in the
// device name space (`devicePrefix` + name, e.g. "/dev/ttyUSB0"), turned into the name the link
// opens. Anything that could reach outside the device name space ("..", another absolute path)
// is refused; on refusal `error` says why and the result is empty.
std::optional<std::string> portNameFromArgument(std::string_view argument,
                                                std::string_view devicePrefix, std::string& error);

// Whether the argument is one of the names udev keeps for an adapter whatever port it gets
// ("/dev/serial/by-id/...", "serial/by-path/..."). Such a name that leads nowhere is an adapter
// that is not plugged in, not a name typed wrong.
bool isAdapterAlias(std::string_view argument, std::string_view devicePrefix);

}  // namespace cli
