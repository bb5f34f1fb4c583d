/*
 * Turns the error of a failed open into a reason name for scripts and a line for users, both
 * looked up in one table keyed by PortOpenReason. The two-argument portOpenFailureText() adds the
 * holders it is given only for a busy port or a terminal. Otherwise it gives the same text as the
 * one-argument form.
 */
#include "platform/serial/port_open_failure.h"

namespace platform {

namespace {

struct ReasonWords {
  PortOpenReason reason;
  std::string_view name;
  std::string_view text;  // empty: the system's text
};

constexpr ReasonWords kReasonWords[] = {
    {PortOpenReason::Absent, "absent", "no such port (unplugged, or a wrong name)"},
    // Serial devices belong to the group "dialout" on Linux; membership counts from the next login.
    {PortOpenReason::PermissionDenied, "permission_denied",
     "permission denied: add the user to the dialout group (sudo usermod -aG dialout $USER) and "
     "log in again"},
    {PortOpenReason::Busy, "busy", "held by another process"},
    {PortOpenReason::NotSerialPort, "not_serial_port", "not a serial port"},
    {PortOpenReason::SystemConsole, "not_serial_port",
     "the system console: the kernel writes its messages there"},
    {PortOpenReason::OutOfResources, "out_of_resources",
     "out of resources: too many open files, or no memory"},
    {PortOpenReason::Other, "other", ""},
};

const ReasonWords& wordsFor(PortOpenReason reason) {
  for (const ReasonWords& words : kReasonWords) {
    if (words.reason == reason) return words;
  }
  // A reason not found in the table falls back to the last row, so Other must stay last. That
  // row's empty text sends callers to systemErrorText().
  return kReasonWords[std::size(kReasonWords) - 1];
}

}  // namespace

std::string_view portOpenReasonName(PortOpenReason reason) { return wordsFor(reason).name; }

std::string portOpenFailureText(SysError error) {
  // Checked before any reason lookup, so this error keeps its own wording whatever reason
  // portOpenReason() gives it.
  if (error == kErrorHeldExclusively) return "held exclusively by another process";
  const ReasonWords& words = wordsFor(portOpenReason(error));
  return words.text.empty() ? systemErrorText(error) : std::string(words.text);
}

std::string portHoldersText(const std::vector<PortHolder>& holders) {
  std::string text;
  for (const PortHolder& holder : holders) {
    if (!text.empty()) text += ", ";
    text += std::to_string(holder.pid);
    // A holder with no name shows its pid alone: {42, ""} gives "42", and {42, "cu"} gives "42
    // (cu)".
    if (!holder.name.empty()) text += " (" + holder.name + ")";
  }
  return text;
}

std::string portOpenFailureText(SysError error, const std::vector<PortHolder>& holders) {
  if (holders.empty()) return portOpenFailureText(error);
  switch (portOpenReason(error)) {
    case PortOpenReason::Busy:
      return "held by " + portHoldersText(holders);
    case PortOpenReason::NotSerialPort:
      return "in use as a terminal by " + portHoldersText(holders);
    // SystemConsole and every other reason ignore the holders.
    default:
      break;
  }
  return portOpenFailureText(error);
}

}  // namespace platform
