#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/serial/posix/posix_serial_ports.h"
#include "platform/serial/serial_device.h"
#include "testsupport/pty_master.h"

// A pseudo-terminal whose slave side the tests open as a serial port; the test plays the other
// end on the master side. UUCP lock files live in a private directory.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string devicePath() const { return pty_.devicePath(); }
  std::unique_ptr<platform::SerialDevice> openDevice(platform::SysError& error);
  std::unique_ptr<platform::SerialDevice> openDevice();  // must succeed
  void writeMaster(const std::string& bytes) { pty_.send(bytes); }
  // What has arrived so far.
  std::string readMaster() {
    return pty_.receive(std::numeric_limits<std::size_t>::max(), std::chrono::milliseconds(100));
  }
  void closeMaster() { pty_.close(); }
  // The UUCP lock file that names the pseudo-terminal in the test's lock directory.
  std::string lockFilePath() const;
  // The PID in that file; 0 when there is none.
  int lockFileOwner() const;
  // Whether the terminal is kept exclusive (TIOCEXCL), whoever set it.
  bool exclusiveFlagSet() const;

  // Runs `body` in a forked child and gives its exit status, or 128 + the signal that ended it.
  // The child must not use the test's assertions; it reports through its status.
  static int inChild(const std::function<int()>& body);

  testsupport::PtyMaster pty_;
  std::string lockDir_;
  std::unique_ptr<platform::posix::PosixSerialPorts> ports_;
};

// Whether two terminal settings are the same in every field a program sets.
bool sameLine(const termios& a, const termios& b);
