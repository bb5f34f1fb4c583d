#pragma once

#include <cstdint>
#include <string>

#include "line_status.h"
#include "platform/serial/posix/termios_settings.h"
#include "platform/serial/serial_device.h"
#include "port_lock.h"

namespace platform::posix {

// A terminal device opened, locked and in raw mode; owns the descriptor and the lock file, and
// gives the line the settings it had before it was opened when it closes, or when a signal ends
// the process.
class PosixSerialDevice final : public SerialDevice {
 public:
  // `setExclusive`: we set TIOCEXCL on it, and clear it again.
  // `path`: the device, named in what close has to say about it.
  PosixSerialDevice(int fd, std::string path, const SavedTermios& found, bool setExclusive,
                    UucpLock lockFile);
  ~PosixSerialDevice() override;
  PosixSerialDevice(const PosixSerialDevice&) = delete;
  PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

  SysError setupComm(std::uint32_t inQueue, std::uint32_t outQueue) override;
  SysError getCommState(LineSettings& settings) override;
  SysError setCommState(const LineSettings& settings) override;
  SysError setCommTimeouts(const CommTimeouts& timeouts) override;
  SysError read(void* buffer, std::uint32_t count, std::uint32_t& received) override;
  SysError write(const void* buffer, std::uint32_t count, std::uint32_t& written) override;
  SysError transmitChar(char byte) override;
  SysError flush() override;
  SysError drain(std::chrono::milliseconds limit) override;
  SysError purge(std::uint32_t mask) override;
  SysError clearCommError(std::uint32_t& errors, CommStatus& status) override;
  SysError escape(std::uint32_t function) override;
  SysError close() override;

 private:
  int fd_;
  std::string path_;
  CommTimeouts timeouts_{};
  // The kernel keeps no DTR/RTS "control mode"; the driver raises both lines on open.
  std::uint8_t dtrControl_ = 1;
  std::uint8_t rtsControl_ = 1;
  LineStatus lineStatus_;
  SavedTermios found_;
  bool setExclusive_;
  int lineSlot_;  // the found settings, given back on a signal too
  UucpLock lockFile_;
};

}  // namespace platform::posix
