/*
 * Drives the static port listing of TPortControl over an in-memory device class, installed for
 * each test on the NT platform, and over a fake sysfs tree for another platform. A listing is
 * opened by BeginEnumeratePorts, read one name per EnumeratePorts call, and closed by
 * EndEnumeratePorts. The tests pin down which names appear and in what order, and when a listing
 * ends with "" or "0". They also check how GetDeviceKey and the construction of a component
 * interact with an open listing.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "platform/serial/fake/fake_serial_device.h"
#include "platform/serial/memory_port_device_class.h"
#include "platform/serial/posix/sysfs_port_device_class.h"
#include "platform/system/platform_id.h"
#include "portcontrol/port_control.h"
#include "testsupport/fake_sysfs.h"

namespace {

using platform::MemoryPortDeviceClass;

// Lists as the window does: names until the first "" or "0", which is returned last.
std::vector<std::string> listing() {
  // The do-while always takes at least one name, so the terminator is kept as the last element;
  // with no ports the result is {""}.
  std::vector<std::string> texts;
  do {
    texts.push_back(TPortControl::EnumeratePorts());
  } while (!texts.back().empty() && texts.back() != "0");
  return texts;
}

class PortListing : public ::testing::Test {
 protected:
  // Listing state is static on TPortControl, so ending it here keeps an unfinished listing out of
  // the next test; the destructor body runs before the members are destroyed, while machine is
  // still installed.
  ~PortListing() override { TPortControl::EndEnumeratePorts(); }
  MemoryPortDeviceClass machine;
  // Installs machine as the device class for the test's lifetime; declared after machine so it is
  // removed before machine is destroyed.
  platform::ScopedPortDeviceClass inUse{machine};
  platform::ScopedPlatformId nt{platform::kPlatformWindowsNT};
};

TEST_F(PortListing, NoPresentDeviceListsNothing) {
  EXPECT_EQ(TPortControl::BeginEnumeratePorts(), 0);
  EXPECT_EQ(listing(), std::vector<std::string>{""});
  EXPECT_EQ(TPortControl::EndEnumeratePorts(), 0);
}

TEST_F(PortListing, ListsComPortsInClassOrderWithTheirCaseAndHoldsNoListAtTheEnd) {
  // LPT1 is left out and com5 kept, so the filter matches a "com" prefix in any case, and names
  // come in the order added rather than sorted.
  machine.addPort("LPT1");
  machine.addPort("COM3");
  machine.addPort("com5");
  machine.addPort("COM1");
  ASSERT_EQ(TPortControl::BeginEnumeratePorts(), 0);
  EXPECT_EQ(listing(), (std::vector<std::string>{"COM3", "com5", "COM1", ""}));
  // The device list is released as soon as the terminator is returned, yet the listing stays open:
  // Begin is refused with -27 until End, and a fresh Begin starts again at COM3.
  EXPECT_EQ(machine.liveLists(), 0);
  EXPECT_EQ(TPortControl::EnumeratePorts(), "");  // exhausted
  EXPECT_EQ(TPortControl::BeginEnumeratePorts(), -27);
  EXPECT_EQ(TPortControl::EndEnumeratePorts(), 0);
  EXPECT_EQ(TPortControl::BeginEnumeratePorts(), 0);
  EXPECT_EQ(TPortControl::EnumeratePorts(), "COM3");
}

TEST_F(PortListing, ASecondBeginIsRefusedAndTheListingGoesOn) {
  machine.addPort("COM1");
  machine.addPort("COM2");
  ASSERT_EQ(TPortControl::BeginEnumeratePorts(), 0);
  EXPECT_EQ(TPortControl::EnumeratePorts(), "COM1");
  // The refused Begin neither restarts the listing nor makes a second list, so the next call still
  // yields COM2 and one list stays live until End.
  EXPECT_EQ(TPortControl::BeginEnumeratePorts(), -27);
  EXPECT_EQ(TPortControl::EnumeratePorts(), "COM2");
  EXPECT_EQ(machine.liveLists(), 1);
  EXPECT_EQ(TPortControl::EndEnumeratePorts(), 0);
  EXPECT_EQ(machine.liveLists(), 0);
}

TEST_F(PortListing, AnUnreadableDeviceEndsTheListingWithZero) {
  machine.addPort("COM1");
  // A device whose key fails to open stops the listing with "0" in its place; COM4 after it is
  // never reached, and repeated calls keep returning "0".
  machine.addUnopenableDevice(ENODEV);
  machine.addPort("COM4");
  ASSERT_EQ(TPortControl::BeginEnumeratePorts(), 0);
  EXPECT_EQ(listing(), (std::vector<std::string>{"COM1", "0"}));
  EXPECT_EQ(TPortControl::EnumeratePorts(), "0");  // the same device again
}

TEST_F(PortListing, NoListMeansRefusalAndNothingListed) {
  EXPECT_EQ(TPortControl::EndEnumeratePorts(), 0);  // without a begin
  machine.addPort("COM1");
  // When no device list can be made, Begin returns -27, Enumerate yields "" and no listing is
  // held, so once lists work again Begin succeeds.
  machine.setListFails(true);
  EXPECT_EQ(TPortControl::BeginEnumeratePorts(), -27);
  EXPECT_EQ(TPortControl::EnumeratePorts(), "");
  machine.setListFails(false);
  EXPECT_EQ(TPortControl::BeginEnumeratePorts(), 0);  // the refusal held nothing
}

TEST_F(PortListing, EveryNewComponentClearsAListingNeverEnded) {
  machine.addPort("COM1");
  machine.addPort("COM3");
  platform::fake::FakeSerialPorts ports;
  // Both constructors are checked: the default one and the one taking a null pointer and fake
  // serial ports.
  const std::function<std::unique_ptr<TPortControl>()> constructors[] = {
      [] { return std::make_unique<TPortControl>(); },
      [&] { return std::make_unique<TPortControl>(nullptr, ports); },
  };
  for (const auto& construct : constructors) {
    ASSERT_EQ(TPortControl::BeginEnumeratePorts(), 0);
    ASSERT_EQ(TPortControl::EnumeratePorts(), "COM1");  // and its lister went away
    ASSERT_EQ(TPortControl::BeginEnumeratePorts(), -27);
    // While a listing is open, GetDeviceKey finds nothing, even for a port that is present.
    ASSERT_FALSE(TPortControl::GetDeviceKey("COM3"));

    // Constructing a component ends the open listing, so lookups work again and a new Begin lists
    // from the first port.
    const auto port = construct();
    EXPECT_TRUE(TPortControl::GetDeviceKey("COM3"));
    EXPECT_EQ(TPortControl::BeginEnumeratePorts(), 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"COM1", "COM3", ""}));
    TPortControl::EndEnumeratePorts();
  }
}

TEST_F(PortListing, DeviceKeyIsFoundByNameInAnyCaseOutsideAListing) {
  machine.addPort("LPT1");
  auto com3 = machine.addPort("COM3");
  // The lookup matches names in any case, and the key it returns writes into the port's values
  // held by machine.
  auto key = TPortControl::GetDeviceKey("com3");
  ASSERT_TRUE(key);
  const std::uint32_t one = 1;
  ASSERT_EQ(key->setValue("ForceFifoEnable", platform::kRegistryDword, &one, 4),
            platform::kSuccess);
  EXPECT_TRUE(com3->values.contains("ForceFifoEnable"));
  EXPECT_TRUE(TPortControl::GetDeviceKey("LPT1"));  // no "com" filter here
  EXPECT_FALSE(TPortControl::GetDeviceKey("COM4"));
  EXPECT_FALSE(TPortControl::GetDeviceKey(""));
  // Each lookup releases the list it made.
  EXPECT_EQ(machine.liveLists(), 0);

  ASSERT_EQ(TPortControl::BeginEnumeratePorts(), 0);
  // During a listing the lookup is refused and leaves the listing's position alone.
  EXPECT_FALSE(TPortControl::GetDeviceKey("COM3"));
  EXPECT_EQ(TPortControl::EnumeratePorts(), "COM3");  // undisturbed
}

TEST_F(PortListing, AKeySearchStopsAtAnUnreadableDevice) {
  // The unreadable device comes before COM3, so the search ends there without a match and still
  // releases its list.
  machine.addUnopenableDevice(ENODEV);
  machine.addPort("COM3");
  EXPECT_FALSE(TPortControl::GetDeviceKey("COM3"));
  EXPECT_EQ(machine.liveLists(), 0);
}

TEST(PortListingOnLinux, ListsKernelNamesOfTheSysfsTree) {
  FakeSysfs sysfs;
  sysfs.uart8250("ttyS0", 4);
  sysfs.uart8250("ttyS1", 0);
  sysfs.uart8250("ttyS10", 4);
  sysfs.uart8250("ttyS2", 4);
  sysfs.tty("ttyUSB0", "usb/ttyUSB0", "ftdi_sio");
  sysfs.tty("ttyACM0", "usb/acm", "cdc_acm");
  sysfs.virtualTerminal("tty1");
  // Every uart entry here is given a type. On a non-Windows platform names are listed without a
  // com filter and in natural order, leaving out the placeholder ttyS1 and the virtual terminal.
  platform::posix::SysfsPortDeviceClass machine(sysfs.root(), [](std::string_view) { return -1; });
  platform::ScopedPortDeviceClass inUse(machine);
  platform::ScopedPlatformId other(platform::kPlatformOther);

  ASSERT_EQ(TPortControl::BeginEnumeratePorts(), 0);
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS2", "ttyS10", "ttyUSB0", ""}));
  TPortControl::EndEnumeratePorts();

  // Listed names are the names the component takes.
  TPortControl port;
  port.SetNumPort("ttyS10");
  EXPECT_EQ(port.Port(), "ttyS10");
  // ttyS1 is not a listed port, so it is not taken and the port keeps ttyS10.
  port.SetNumPort("ttyS1");
  EXPECT_EQ(port.Port(), "ttyS10");
}

}  // namespace
