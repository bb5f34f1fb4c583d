// The component on COM ports under Wine, through the Win32 backend and the system's process
// control: scripts/ci/windows-test.sh maps simulated registers to COM names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/register_link.h"
#include "platform/system/process_control.h"
#include "platform/text/ascii_case.h"
#include "portcontrol/port_control.h"
#include "request_frame.h"
#include "wine_ports.h"

namespace {

TPortControl::speed speedOf(int bitsPerSecond) {
  for (int value = TPortControl::S256000; value <= TPortControl::S000110; ++value) {
    const auto candidate = static_cast<TPortControl::speed>(value);
    if (TPortControl::BaudRateValue(candidate) == static_cast<std::uint32_t>(bitsPerSecond))
      return candidate;
  }
  ADD_FAILURE() << "no speed value for " << bitsPerSecond;
  return TPortControl::S009600;
}

// A session raises the process to real time with its transfer code locked, carries a request
// to the register and its answer back, and gives everything back at its end.
TEST(PortControlOnComPort, SessionAtRealTimePriorityCarriesARequestAndItsAnswer) {
  REQUIRE_REGISTER_PORT(reg, "search");
  platform::ProcessControl& process = platform::systemProcessControl();
  std::uint32_t classBefore = 0;
  std::int32_t threadBefore = 0;
  ASSERT_EQ(process.getPriorityClass(classBefore), platform::kSuccess);
  ASSERT_EQ(process.getThreadPriority(threadBefore), platform::kSuccess);

  TPortControl port;
  port.SetEnableDescr(true);
  port.SetNumPort(reg.name);
  ASSERT_EQ(port.Port(), reg.name);
  port.SetBaudRate(speedOf(reg.speed));
  ASSERT_EQ(port.OpenPort(), 0) << port.Descr();
  EXPECT_EQ(port.DCB().baudRate, static_cast<std::uint32_t>(reg.speed));
  ASSERT_EQ(port.StartSession(true), 0) << port.Descr();

  std::uint32_t priorityClass = 0;
  std::int32_t threadPriority = 0;
  ASSERT_EQ(process.getPriorityClass(priorityClass), platform::kSuccess);
  ASSERT_EQ(process.getThreadPriority(threadPriority), platform::kSuccess);
  EXPECT_EQ(priorityClass, process.realtimePriorityClass());
  EXPECT_EQ(threadPriority, process.timeCriticalThreadPriority());
  EXPECT_NE(port.LockAddress(), nullptr);

  const std::string password = std::string(reglink::kRegisterPassword) + ";";
  char request[64] = {};
  const std::size_t length =
      reglink::buildRequestFrame(request, 1, 0x80, password.c_str(), password.size());
  std::uint32_t written = 0;
  port.SetBuffering(true);
  ASSERT_EQ(port.WriteData(request, static_cast<std::uint32_t>(length), &written), 0)
      << port.Descr();
  EXPECT_EQ(written, length);

  // The answer ends with ETX; the register may keep the line alive with SYN before it.
  std::string answer;
  port.SetWaitEndChar(true);
  port.SetEndChar('\x03');
  port.Timeout()->ReadTotalTimeoutConstant = 2000;
  ASSERT_EQ(port.SetPortTimeouts(), 0);
  char buffer[300] = {};
  std::uint32_t received = 0;
  EXPECT_EQ(port.ReadData(buffer, sizeof buffer, &received), 0) << port.Descr();
  answer.assign(buffer, received);
  const std::size_t start = answer.find_first_not_of('\x16');
  ASSERT_NE(start, std::string::npos) << "no answer";
  EXPECT_EQ(answer[start], '\x01');
  EXPECT_EQ(answer.back(), '\x03');
  EXPECT_NE(answer.find("0000"), std::string::npos)
      << "the register's error code, 0000 when all is well";

  EXPECT_EQ(port.EndSession(true), 0) << port.Descr();
  ASSERT_EQ(process.getPriorityClass(priorityClass), platform::kSuccess);
  ASSERT_EQ(process.getThreadPriority(threadPriority), platform::kSuccess);
  EXPECT_EQ(priorityClass, classBefore);
  EXPECT_EQ(threadPriority, threadBefore);
  EXPECT_FALSE(port.SessionOpen());
  EXPECT_EQ(port.ClosePort(), 0) << port.Descr();
}

// A COM name that no device holds: the system's error and its text from FormatMessage.
TEST(PortControlOnComPort, AbsentPortFailsWithTheSystemsErrorAndText) {
  TPortControl port;
  port.SetEnableDescr(true);
  port.SetNumPort("COM200");
  EXPECT_EQ(port.OpenPort(), -2);
  EXPECT_EQ(port.LastError(), 2u);  // ERROR_FILE_NOT_FOUND
  EXPECT_FALSE(port.Descr().empty());
  EXPECT_FALSE(port.IsOpen());
}

// The component's listing goes through SetupDi for the ports that scripts/ci/windows-test.sh
// registered as devices of the Ports class, and through SERIALCOMM for the rest; only a device
// has a key of its own, with its driver's FIFO settings.
TEST(PortControlOnComPort, ListsDevicesAndSerialCommPortsAndReadsADevicesFifoSettings) {
  const auto ports = wine_test::registerPorts();
  const auto devices = wine_test::devicePortNames();
  if (ports.empty() || devices.empty()) GTEST_SKIP() << "run scripts/ci/windows-test.sh";

  ASSERT_EQ(TPortControl::BeginEnumeratePorts(), 0);
  std::vector<std::string> listed;
  for (std::string name = TPortControl::EnumeratePorts(); !name.empty();
       name = TPortControl::EnumeratePorts()) {
    listed.push_back(name);
  }
  TPortControl::EndEnumeratePorts();
  for (const auto& reg : ports) {
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                            [&](const std::string& name) {
                              return platform::equalsIgnoringCase(name, reg.name);
                            }),
              1)
        << reg.name;
    const bool device = std::count(devices.begin(), devices.end(), reg.name) == 1;
    EXPECT_EQ(TPortControl::GetDeviceKey(reg.name) != nullptr, device) << reg.name;
  }

  TPortControl port;
  port.SetNumPort(devices.front());
  EXPECT_EQ(port.IsFIFOEnable(), 1);
  EXPECT_EQ(port.GetFIFOSize(true), 14);
  EXPECT_EQ(port.GetFIFOSize(false), 16);
}

}  // namespace
