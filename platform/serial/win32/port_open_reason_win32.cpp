/*
 * Sorts the error from opening a port into the reasons the caller reports: absent, busy, not a
 * serial port, system console, out of resources, or other.
 */
#include "platform/serial/port_open_failure.h"
#include "platform/system/win32/windows_api.h"

namespace platform {

PortOpenReason portOpenReason(SysError error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
      return PortOpenReason::Absent;
    // A port that another handle holds answers "access denied": ports are never shared.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
    // The project's own held-exclusively code joins the Windows codes as Busy.
    case kErrorHeldExclusively:
      return PortOpenReason::Busy;
    case ERROR_BAD_DEVICE:
      return PortOpenReason::NotSerialPort;
    case kErrorSystemConsole:
      return PortOpenReason::SystemConsole;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return PortOpenReason::OutOfResources;
    // Every code not listed above maps to Other.
    default:
      return PortOpenReason::Other;
  }
}

}  // namespace platform
