#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/sys_error.h"

namespace platform {

// Why a port did not open, in terms a user can act on.
enum class PortOpenReason {
  Absent,            // no such device: unplugged, or a wrong name
  PermissionDenied,  // the user may not open it
  Busy,              // another process holds it
  NotSerialPort,     // the name leads to something else: a file, a directory, a terminal
  SystemConsole,     // the line the kernel writes its console to
  OutOfResources,    // too many open files, or no memory
  Other,
};

// The reason behind the error number of a failed open, in the backend's numbering.
PortOpenReason portOpenReason(SysError error);

// The name scripts read: "absent", "permission_denied", "busy", "not_serial_port",
// "out_of_resources", "other"; the system console reads "not_serial_port" too, as it always has.
std::string_view portOpenReasonName(PortOpenReason reason);

// One line for the user: what went wrong and, where there is a fix, the fix. For a reason
// outside the list, the system's own text.
std::string portOpenFailureText(SysError error);

// A process that holds a port open or locked.
struct PortHolder {
  long pid = 0;
  std::string name;  // its command name; empty where the system does not tell
  friend bool operator==(const PortHolder&, const PortHolder&) = default;
};

// "1234 (minicom), 5678": the holders for a one-line message; empty when there are none.
std::string portHoldersText(const std::vector<PortHolder>& holders);

// As portOpenFailureText, and a busy port names its holders where they are known:
// "held by 1234 (minicom)"; a terminal names the sessions that use it: "in use as a terminal by
// 812 (bash)".
std::string portOpenFailureText(SysError error, const std::vector<PortHolder>& holders);

}  // namespace platform
