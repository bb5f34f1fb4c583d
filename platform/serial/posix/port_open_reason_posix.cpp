/*
 * Maps the error from opening a port onto a PortOpenReason. Callers can thus tell apart a missing
 * device, missing permission, a busy or exclusively held line, a non-terminal, the system console
 * and exhausted resources; every other code becomes Other.
 */
#include <cerrno>

#include "platform/serial/port_open_failure.h"

namespace platform {

PortOpenReason portOpenReason(SysError error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:  // a USB adapter pulled out
    case ENXIO:   // a port with no hardware behind it
      return PortOpenReason::Absent;
    case EACCES:
    case EPERM:
      return PortOpenReason::PermissionDenied;
    case EBUSY:
    case kErrorHeldExclusively:
      return PortOpenReason::Busy;
    case ENOTTY:
      return PortOpenReason::NotSerialPort;
    case kErrorSystemConsole:
      return PortOpenReason::SystemConsole;
    case EMFILE:
    case ENFILE:
    case ENOMEM:
      return PortOpenReason::OutOfResources;
    default:
      return PortOpenReason::Other;
  }
}

}  // namespace platform
