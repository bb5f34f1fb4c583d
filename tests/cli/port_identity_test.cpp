// What `ports --long` tells of each port, and by-id names in the other commands, with the
// listing on a fake sysfs tree and the registers on pseudo-terminals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/serial/posix/sysfs_port_device_class.h"
#include "platform/system/platform_id.h"
#include "sim/sim.h"
#include "testsupport/fake_sysfs.h"

namespace {

// One in-process run of the command line: the exit status and everything written to stdout and
// stderr. Tests show err in their failure messages.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The program name goes in as argv[0], as a shell would put it. The argv pointers point into args,
// which lives until runCommandLine returns.
CliRun runCli(std::vector<std::string> args) {
  args.insert(args.begin(), "speedconf-cli");
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out;
  std::ostringstream err;
  CliRun run;
  run.status = cli::runCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, false);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A probe that answers -1 for every name it is given, so the port class gets its answers from this
// stub only.
int noProbe(std::string_view) { return -1; }

class PortsOnAFakeTree : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the tree is filled after the port class exists,
  // and the listing reads it only when a command runs. ttyS1 is set up differently from ttyS0 and
  // is absent from every expected listing.
  PortsOnAFakeTree() {
    sysfs.serialBasePort("ttyS0", "pnp0/00:00", "pnp", "serial", "00:00:0", 0, 4);
    sysfs.serialBasePort("ttyS1", "platform/serial8250", "platform", "serial8250", "serial8250:0",
                         1, 0);
    sysfs.usbDevice("pci0000:00/usb1/1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI");
    sysfs.usbSerial("ttyUSB0", "pci0000:00/usb1/1-1", "ftdi_sio");
    sysfs.byId("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
    // The gadget has an empty manufacturer and serial number, and the long listing leaves both
    // keys out for it.
    sysfs.usbDevice("pci0000:00/usb1/1-2", "0525", "a4a7", "", "Gadget Serial", "");
    sysfs.usbAcm("ttyACM0", "pci0000:00/usb1/1-2");
  }

  // Members initialise in declaration order, so sysfs exists before ports takes its roots, and
  // scoped installs ports for exactly the fixture's lifetime.
  const platform::ScopedPlatformId other{platform::kPlatformOther};
  FakeSysfs sysfs;
  platform::posix::SysfsPortDeviceClass ports{sysfs.root(), noProbe, sysfs.devRoot()};
  const platform::ScopedPortDeviceClass scoped{ports};
};

TEST_F(PortsOnAFakeTree, LongListingTellsWhatEachPortIs) {
  const CliRun json = runCli({"ports", "--long", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  // Ports come sorted by name. Only the ACM port carries line_speed_applies, and only the port
  // with a udev link carries by_id.
  const auto expected = nlohmann::json::parse(
      R"({"ports":[
      {"name":"ttyACM0","driver":"cdc_acm","usb_id":"0525:a4a7","product":"Gadget Serial",
       "line_speed_applies":false},
      {"name":"ttyS0","driver":"serial"},
      {"name":"ttyUSB0","by_id":")" +
      sysfs.devRoot() + R"(/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
       "driver":"ftdi_sio","usb_id":"0403:6001","manufacturer":"FTDI","product":"FT232R USB UART",
       "serial_number":"A50285BI"}]})");
  EXPECT_EQ(nlohmann::json::parse(json.out), expected);

  // The short flag -l gives the same listing as --long, here in text form with its labels aligned.
  const CliRun text = runCli({"ports", "-l"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "ttyACM0\n"
            "  driver:        cdc_acm\n"
            "  usb:           0525:a4a7\n"
            "  product:       Gadget Serial\n"
            "  line speed:    does not apply (a virtual port: the device answers at any)\n"
            "ttyS0\n"
            "  driver:        serial\n"
            "ttyUSB0\n"
            "  by-id:         " +
                sysfs.devRoot() +
                "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
                "  driver:        ftdi_sio\n"
                "  usb:           0403:6001\n"
                "  manufacturer:  FTDI\n"
                "  product:       FT232R USB UART\n"
                "  serial number: A50285BI\n");

  // Without --long the listing stays names only.
  EXPECT_EQ(nlohmann::json::parse(runCli({"ports", "--json"}).out),
            nlohmann::json::parse(R"({"ports":["ttyACM0","ttyS0","ttyUSB0"]})"));
}

// A USB device names itself: what it says reaches the terminal escaped, never as a command.
TEST_F(PortsOnAFakeTree, WhatADeviceCallsItselfIsShownEscaped) {
  // Reuses the gadget's 1-2 path, with an escape sequence in both the manufacturer and the
  // product.
  sysfs.usbDevice("pci0000:00/usb1/1-2", "1a86", "7523", "Maker\x1b]0;owned\x07", "Cable\x1b[2J",
                  "");
  sysfs.usbSerial("ttyUSB1", "pci0000:00/usb1/1-2", "ch341");
  const CliRun text = runCli({"ports", "--long"});
  ASSERT_EQ(text.status, 0) << text.err;
  // No raw ESC byte may reach the output anywhere; the product shows it as \x1B.
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  product:       Cable\\x1B[2J\n"), std::string::npos) << text.out;
}

TEST_F(PortsOnAFakeTree, CommandsTakeAByIdName) {
  sim::RegisterConfig config;
  config.speed = 4800;
  config.identity[0] = "MODEL-48";
  sim::SimulatedRegister reg(config);
  // As udev would name an adapter with the register behind it.
  sysfs.byId("usb-Register_Adapter_0001-if00-port0", reg.portName());
  // The absolute by-id path under the fake device root, as a user would type it.
  const std::string byId = sysfs.devRoot() + "/serial/by-id/usb-Register_Adapter_0001-if00-port0";

  const CliRun scan = runCli({"scan", "--json", byId});
  ASSERT_EQ(scan.status, 0) << scan.err;
  // The scan reports the port the link resolves to, not the link's own name.
  EXPECT_EQ(nlohmann::json::parse(scan.out)["ports"][0]["port"], reg.portName());
  EXPECT_EQ(nlohmann::json::parse(scan.out)["ports"][0]["outcome"], "found");

  // The same link given relative to the device root is accepted too.
  const CliRun info = runCli(
      {"info", "--json", "serial/by-id/usb-Register_Adapter_0001-if00-port0", "--speed", "4800"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(nlohmann::json::parse(info.out)["fields"][0], "MODEL-48");

  // Changing the speed through the link must succeed as well.
  const CliRun change = runCli({"set-speed", byId, "--speed", "4800", "--to", "9600"});
  EXPECT_EQ(change.status, 0) << change.err;
}

// A till whose adapter is unplugged: a script still reads JSON, with no port in it.
TEST(NoSerialPorts, ScanSaysSoInJsonAsInText) {
  // An empty tree: no port of any kind.
  FakeSysfs sysfs;
  platform::posix::SysfsPortDeviceClass ports{sysfs.root(), noProbe, sysfs.devRoot()};
  const platform::ScopedPortDeviceClass scoped{ports};

  // --json placed before the command applies all the same. Finding no port exits with 1, but
  // stdout still holds valid JSON with an empty list.
  const CliRun json = runCli({"--json", "scan"});
  EXPECT_EQ(json.status, 1) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(R"({"ports":[]})"));

  const CliRun text = runCli({"scan"});
  EXPECT_EQ(text.status, 1);
  // In text mode stdout stays empty, and the explanation goes to stderr.
  EXPECT_EQ(text.out, "");
  EXPECT_NE(text.err.find("no serial ports"), std::string::npos) << text.err;
}

}  // namespace
