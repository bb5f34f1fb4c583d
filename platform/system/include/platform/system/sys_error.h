#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The system's error number, taken at the call that failed (errno on POSIX, GetLastError on
// Windows); 0 means the call succeeded. Every platform call returns one, so nobody has to read
// a "last error" later, when another call may already have replaced it.
using SysError = std::uint32_t;

inline constexpr SysError kSuccess = 0;

// Errors that shared code reports itself, each in the backend's own numbering (an errno on
// POSIX, a Win32 code on Windows), so a caller always reads them as its system's.
extern const SysError kErrorNameTooLong;  // a port name longer than the link's buffer
extern const SysError kErrorTimedOut;     // a write or drain that did not finish by its deadline
extern const SysError kErrorNotFound;     // no such port, or no such registry value
extern const SysError kErrorMoreData;     // a value longer than the room given for it
extern const SysError kErrorNoDevice;     // no device at that place of a device list
extern const SysError kErrorInvalidArgument;  // a missing buffer or result
extern const SysError kErrorBusy;             // a port held by another process
extern const SysError kErrorBadHandle;        // a call on a device already closed
extern const SysError kErrorNotSerialPort;    // the device is something other than a serial port

// Reasons that no system call gives, numbered where neither system puts its own numbers (bit 29:
// the range Windows leaves to applications, far above any errno), so that no error a driver or
// the kernel returns is ever read as one of them, nor one of them as a system's error.
inline constexpr SysError kErrorSymbolicLink = 0x20000001;      // a link where our file belongs
inline constexpr SysError kErrorAnotherUsersFile = 0x20000002;  // a file another user owns
inline constexpr SysError kErrorHeldExclusively = 0x20000003;   // a port made exclusive (TIOCEXCL)
inline constexpr SysError kErrorNotRegularFile = 0x20000004;    // a device, FIFO or socket instead
inline constexpr SysError kErrorSystemConsole = 0x20000005;  // the line the kernel's console uses
inline constexpr SysError kErrorSpeedNotKept = 0x20000006;   // the driver said yes, kept its speed

// The text of one of our own reasons above; null for any other number.
const char* ownErrorText(SysError error);

// The text of an error number, without a trailing line end: ours for our own reasons above,
// "Not a serial port" for kErrorNotSerialPort whatever the system calls that number, the
// system's own text for any other.
std::string systemErrorText(SysError error);

}  // namespace platform
