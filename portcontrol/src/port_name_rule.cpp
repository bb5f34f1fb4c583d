/*
 * Checks whether a text names a serial port the current platform can open, and returns the name to
 * use or nothing. On the two Windows platform ids only names of the form COM followed by a number
 * are taken, up to COM256 or COM9, and they come back in upper case. Elsewhere a pts/N name is
 * taken as given, and any other name must be one entry of the device folder that appears in the
 * platform's list of serial ports.
 */
#include "portcontrol/port_name_rule.h"

#include <algorithm>

#include "platform/serial/port_device_class.h"
#include "platform/serial/serial_device.h"
#include "platform/system/platform_id.h"
#include "platform/text/ascii_case.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number written plainly: digits only, no leading zero; nothing when it is not, or too long.
std::optional<int> plainNumber(const std::string& text) {
  // At most four digits, so stoi below cannot overflow and "COM99999" is refused here rather than
  // by the range check.
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), isDigit)) return {};
  if (text.size() > 1 && text[0] == '0') return {};
  return std::stoi(text);
}

std::optional<std::string> windowsName(const std::string& value, int highest) {
  std::string upper = value;
  std::transform(upper.begin(), upper.end(), upper.begin(), platform::asciiUpper);
  // Compared after upper-casing, so "com3" and "Com3" are both returned as "COM3".
  if (upper.rfind("COM", 0) != 0) return {};
  const std::optional<int> number = plainNumber(upper.substr(3));
  // "COM0" and "COM01" are refused, and so is "COM10" when highest is 9.
  if (!number || *number < 1 || *number > highest) return {};
  return upper;
}

bool isPseudoTerminal(const std::string& value) {
  return value.rfind("pts/", 0) == 0 && plainNumber(value.substr(4)).has_value();
}

// A name of one entry of the device folder: no separator, not "." or "..".
bool isSingleName(const std::string& value) {
  return !value.empty() && value != "." && value != ".." && value.find('/') == std::string::npos &&
         value.find('\\') == std::string::npos;
}

}  // namespace

std::optional<std::string> acceptedPortName(const std::string& value, int platformId) {
  if (platformId == platform::kPlatformWindowsNT) return windowsName(value, 256);
  if (platformId == platform::kPlatformWindows95) return windowsName(value, 9);
  if (value.size() > platform::kMaxPortNameLength) return {};
  // A pseudo-terminal name is accepted without being looked up in the port list.
  if (isPseudoTerminal(value)) return value;
  if (!isSingleName(value)) return {};
  const std::vector<std::string> listed = platform::listSerialPortNames();
  if (std::find(listed.begin(), listed.end(), value) == listed.end()) return {};
  return value;
}
