#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/posix/posix_serial_ports.h"
#include "platform/serial_device.h"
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

  testsupport::PtyMaster pty_;
  std::string lockDir_;
  std::unique_ptr<platform::posix::PosixSerialPorts> ports_;
};
