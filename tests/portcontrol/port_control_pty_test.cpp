#include <gtest/gtest.h>

#include <string>

#include "fake_process_control.h"
#include "platform/serial/memory_port_device_class.h"
#include "platform/serial/posix/termios_settings.h"
#include "platform/system/platform_id.h"
#include "portcontrol/port_control.h"
#include "testsupport/pty_master.h"

namespace {

class PortOnPseudoTerminal : public ::testing::Test {
 protected:
  PortOnPseudoTerminal() {
    port.SetNumPort(terminal.name());
    port.SetEnableDescr(true);  // with its default DTR and RTS handshake
  }
  platform::ScopedPlatformId other{platform::kPlatformOther};
  testsupport::PtyMaster terminal;  // the component opens its slave as "pts/N"
  FakeProcessControl process;       // a real-time session has no place on a shared test machine
  TPortControl port{nullptr, platform::systemSerialPorts(), process};
};

TEST_F(PortOnPseudoTerminal, OpensExclusivelyAndFreesThePortOnClose) {
  ASSERT_EQ(port.Port(), terminal.name());
  ASSERT_EQ(port.OpenPort(), 0);
  TPortControl second(nullptr, platform::systemSerialPorts(), process);
  second.SetNumPort(terminal.name());
  EXPECT_EQ(second.OpenPort(), -2);
  EXPECT_NE(second.LastError(), 0u);
  ASSERT_EQ(port.ClosePort(), 0);
  EXPECT_EQ(second.OpenPort(), 0);
  EXPECT_EQ(second.ClosePort(), 0);
}

TEST_F(PortOnPseudoTerminal, WritesAndReadsInASession) {
  ASSERT_EQ(port.OpenPort(), 0);
  ASSERT_EQ(port.StartSession(true), 0);

  std::uint32_t count = 0;
  ASSERT_EQ(port.WriteData("byte", 4, &count), 0);
  EXPECT_EQ(count, 4u);
  port.SetBuffering(true);
  ASSERT_EQ(port.WriteData(" by byte", 8, &count), 0);
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(terminal.receive(12), "byte by byte");

  char buffer[16] = {};
  port.SetWaitEndChar(true);
  port.SetEndChar('\x03');
  terminal.send(std::string("ok\x03rest", 7));
  ASSERT_EQ(port.ReadData(buffer, sizeof buffer, &count), 0);
  EXPECT_EQ(std::string(buffer, count), "ok\x03");

  // The rest, then the read's time-out ends it short.
  port.SetWaitEndChar(false);
  port.Timeout()->ReadTotalTimeoutConstant = 100;
  ASSERT_EQ(port.SetPortTimeouts(), 0);
  ASSERT_EQ(port.ReadData(buffer, 10, &count), 0);
  EXPECT_EQ(std::string(buffer, count), "rest");

  EXPECT_EQ(port.ClearError(), 0);
  EXPECT_EQ(port.EndSession(true), 0);
  EXPECT_EQ(port.ClosePort(), 0);
}

// RTS handshake drives RTS only: a UART whose CTS is not wired must not hold the default
// component's writes back for ever.
TEST_F(PortOnPseudoTerminal, TheDefaultHandshakeDoesNotWaitForCts) {
  ASSERT_EQ(port.RTS(), TPortControl::RTS_HANDSHAKE);
  ASSERT_EQ(port.OpenPort(), 0);
  platform::LineSettings line;  // as the far end sees it
  ASSERT_EQ(platform::posix::readLineSettings(terminal.fd(), line), platform::kSuccess);
  EXPECT_FALSE(line.outxCtsFlow);
  EXPECT_EQ(port.ClosePort(), 0);
}

TEST(PortControlOnLinux, RefusesWhatIsNoSerialPortAndSaysSo) {
  const platform::ScopedPlatformId other{platform::kPlatformOther};
  platform::MemoryPortDeviceClass listed({"null"});  // listed, so that the name rule takes it
  const platform::ScopedPortDeviceClass scoped(listed);
  FakeProcessControl process;
  TPortControl port(nullptr, platform::systemSerialPorts(), process);
  port.SetNumPort("null");
  ASSERT_EQ(port.Port(), "null");
  port.SetEnableDescr(true);
  EXPECT_EQ(port.OpenPort(), -2);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.LastError(), platform::kErrorNotSerialPort);
  EXPECT_EQ(port.Descr().rfind("Not a serial port\r\n\nError = 0x", 0), 0u) << port.Descr();
}

}  // namespace
