#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/port_open_failure.h"
#include "platform/system/sys_error.h"

namespace platform {

// The line settings that callers change. A backend applies them over the driver's current
// settings, so every setting not named here keeps the driver's value.
struct LineSettings {
  std::uint32_t baudRate = 9600;
  std::uint8_t byteSize = 8;
  std::uint8_t parity = 0;      // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::uint8_t stopBits = 0;    // 0 one, 1 one and a half, 2 two
  std::uint8_t dtrControl = 1;  // 0 disable, 1 enable, 2 handshake
  std::uint8_t rtsControl = 1;  // 0 disable, 1 enable, 2 handshake, 3 toggle
  bool outxCtsFlow = false;     // output waits for CTS (the DCB's fOutxCtsFlow)
  friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Whether a line can run with these settings at all; a device refuses others with
// kErrorInvalidArgument and keeps the line as it was.
constexpr bool isPossibleLine(const LineSettings& s) {
  if (s.baudRate == 0) return false;  // speed 0 would hang the line up
  if (s.byteSize < 5 || s.byteSize > 8 || s.parity > 4 || s.stopBits > 2) return false;
  // One and a half stop bits exist only with five data bits, and two only with more.
  if (s.stopBits == 1 && s.byteSize != 5) return false;
  if (s.stopBits == 2 && s.byteSize == 5) return false;
  return true;
}

// Read and write time-outs in milliseconds, with the Windows rules: a read's total limit is
// multiplier x count + constant (both 0: no total limit); the interval timer starts after the
// first byte; interval 0xFFFFFFFF with both totals 0 returns at once with what is there. A read
// that times out is a short count, not an error.
struct CommTimeouts {
  std::uint32_t ReadIntervalTimeout = 0;
  std::uint32_t ReadTotalTimeoutMultiplier = 0;
  std::uint32_t ReadTotalTimeoutConstant = 0;
  std::uint32_t WriteTotalTimeoutMultiplier = 0;
  std::uint32_t WriteTotalTimeoutConstant = 0;
  friend bool operator==(const CommTimeouts&, const CommTimeouts&) = default;
};

// The constants below carry names of our own, so that a file may include <windows.h> before or
// after this header; their values are those of the Windows constants, which the Win32 backend
// passes on unchanged.

// Queue masks for purge() (PURGE_TXABORT .. PURGE_RXCLEAR).
inline constexpr std::uint32_t kPurgeTxAbort = 0x01;
inline constexpr std::uint32_t kPurgeRxAbort = 0x02;
inline constexpr std::uint32_t kPurgeTxClear = 0x04;
inline constexpr std::uint32_t kPurgeRxClear = 0x08;

// Escape functions for escape() (SETXOFF .. CLRBREAK).
inline constexpr std::uint32_t kEscapeSetXoff = 1;
inline constexpr std::uint32_t kEscapeSetXon = 2;
inline constexpr std::uint32_t kEscapeSetRts = 3;
inline constexpr std::uint32_t kEscapeClearRts = 4;
inline constexpr std::uint32_t kEscapeSetDtr = 5;
inline constexpr std::uint32_t kEscapeClearDtr = 6;
inline constexpr std::uint32_t kEscapeSetBreak = 8;
inline constexpr std::uint32_t kEscapeClearBreak = 9;

// Line error bits reported by clearCommError() (CE_RXOVER .. CE_BREAK).
inline constexpr std::uint32_t kCommErrorRxOver = 0x0001;
inline constexpr std::uint32_t kCommErrorOverrun = 0x0002;
inline constexpr std::uint32_t kCommErrorRxParity = 0x0004;
inline constexpr std::uint32_t kCommErrorFrame = 0x0008;
inline constexpr std::uint32_t kCommErrorBreak = 0x0010;

struct CommStatus {
  std::uint32_t inQueue = 0;   // bytes received and not yet read
  std::uint32_t outQueue = 0;  // bytes queued and not yet sent
  friend bool operator==(const CommStatus&, const CommStatus&) = default;
};

// One open serial port. All calls are synchronous and return kSuccess or the system's error
// number taken at the failing call. Destroying an open device closes it.
class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  virtual SysError setupComm(std::uint32_t inQueue, std::uint32_t outQueue) = 0;
  virtual SysError getCommState(LineSettings& settings) = 0;
  virtual SysError setCommState(const LineSettings& settings) = 0;
  virtual SysError setCommTimeouts(const CommTimeouts& timeouts) = 0;
  // Blocks under the time-outs last set; `received` is the count that arrived, also on failure.
  virtual SysError read(void* buffer, std::uint32_t count, std::uint32_t& received) = 0;
  virtual SysError write(const void* buffer, std::uint32_t count, std::uint32_t& written) = 0;
  // Sends one byte ahead of any queued output.
  virtual SysError transmitChar(char byte) = 0;
  // Returns when queued output has been sent, however long flow control holds it.
  virtual SysError flush() = 0;
  // Returns when queued output has been sent, or with kErrorTimedOut once `limit` has passed
  // with output still queued; what the UART itself holds goes out on its own.
  virtual SysError drain(std::chrono::milliseconds limit) = 0;
  virtual SysError purge(std::uint32_t mask) = 0;
  virtual SysError clearCommError(std::uint32_t& errors, CommStatus& status) = 0;
  virtual SysError escape(std::uint32_t function) = 0;
  // Frees the port for other processes; afterwards every call fails. When it fails, the device
  // stays open where the system kept the port (Windows: CloseHandle refused the handle), so that
  // close() may be tried again; POSIX close frees the descriptor whatever it reports, so there
  // the device is closed all the same.
  virtual SysError close() = 0;

  // The clock this device's time-outs run on. Callers measure their own deadlines on it, so a
  // fake device can run them on its virtual clock.
  virtual std::chrono::steady_clock::time_point clockNow() const {
    return std::chrono::steady_clock::now();
  }
};

// Opens ports by device name. The real one is systemSerialPorts(); tests hand in fakes.
class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // Opens `deviceName` for reading and writing, exclusively, with nobody else sharing it. On
  // failure returns null and sets `error`; portOpenReason(error) says why.
  virtual std::unique_ptr<SerialDevice> open(std::string_view deviceName, SysError& error) = 0;
  // The processes that hold `deviceName`, where the system tells; none by default.
  virtual std::vector<PortHolder> holders(std::string_view /*deviceName*/) { return {}; }
  // `deviceName` is about to be opened, with other ports at once: a backend may get ready for it
  // (POSIX watches its node, so that one look at the holders serves every port). Nothing opens.
  virtual void prepare(std::string_view /*deviceName*/) {}
};

SerialPorts& systemSerialPorts();

// The device name space in which ports open: "/dev/" on POSIX, "\\.\" on Windows.
std::string_view deviceNamePrefix();

// The longest port name. The historical register link kept a device name in 32 bytes: "\\.\",
// 27 characters and the terminating zero. Linux names keep the same limit.
inline constexpr std::size_t kMaxPortNameLength = 27;

}  // namespace platform
