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
extern const SysError kErrorHeldExclusively;  // a port another process opened exclusively
extern const SysError kErrorBadHandle;        // a call on a device already closed
extern const SysError kErrorNotSerialPort;    // the device is something other than a serial port
extern const SysError kErrorNotRegularFile;   // a device, FIFO or socket where a file belongs
extern const SysError kErrorSystemConsole;    // the line the kernel writes its console to

// Reasons that no system call gives, numbered where neither system puts its own numbers (bit 29:
// the range Windows leaves to applications, far above any errno), so that no error a driver or
// the kernel returns is ever read as one of them.
inline constexpr SysError kErrorSymbolicLink = 0x20000001;      // a link where our file belongs
inline constexpr SysError kErrorAnotherUsersFile = 0x20000002;  // a file another user owns

// The text of one of our own reasons above; null for any other number.
const char* ownErrorText(SysError error);

// The system's own text for an error number, without a trailing line end. kErrorNotSerialPort
// reads "Not a serial port", kErrorNotRegularFile "Not a regular file" and kErrorSystemConsole
// "The system console", whatever the system would call those numbers.
std::string systemErrorText(SysError error);

}  // namespace platform
