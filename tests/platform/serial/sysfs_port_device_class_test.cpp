/*
 * Tests the POSIX device class that lists and identifies serial ports from a sysfs tree. Each test
 * builds a tree with FakeSysfs and constructs SysfsPortDeviceClass on its root. A probe callback
 * answers for ports without a readable UART type. The test makes a list and reads each entry's key
 * through namesOf. Other tests cover identify and portNameOf, the read-only key of an entry, and
 * the natural ordering of port names.
 */
#include "platform/serial/posix/sysfs_port_device_class.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>

#include "testsupport/fake_sysfs.h"

using platform::DeviceInstance;
using platform::KeyAccess;
using platform::SysError;
using platform::posix::SysfsPortDeviceClass;

namespace {

// The names a list holds, in order; "!" plus the error for a device whose key does not open.
std::vector<std::string> namesOf(platform::PortDeviceList& list) {
  // Walks the indices until device reports no more, opening each instance's key. A failed open is
  // recorded in place, so an entry's position stays visible.
  std::vector<std::string> names;
  DeviceInstance instance = 0;
  for (std::uint32_t index = 0; list.device(index, instance); ++index) {
    SysError error = 0;
    auto key = list.openDeviceKey(instance, KeyAccess::Query, error);
    std::string name;
    if (!key) {
      names.push_back("!" + std::to_string(error));
    } else {
      EXPECT_EQ(platform::readPortName(*key, name), platform::kSuccess);
      names.push_back(name);
    }
  }
  return names;
}

// Passed where every port has a type attribute, so any call fails the test.
int noProbe(std::string_view) {
  ADD_FAILURE() << "probe asked although the type attribute is there";
  return -1;
}

TEST(SysfsPortDeviceClass, ListsRealPortsOnlyInNaturalOrder) {
  FakeSysfs sysfs;
  sysfs.uart8250("ttyS0", 4);
  sysfs.uart8250("ttyS1", 0);  // placeholder
  sysfs.uart8250("ttyS10", 4);
  sysfs.uart8250("ttyS2", 4);
  sysfs.tty("ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
  sysfs.tty("ttyACM0", "pci0000:00/usb1/1-2/1-2:1.0", "cdc_acm");
  sysfs.virtualTerminal("tty0");
  sysfs.tty("console", "virtual/tty/console", "");
  sysfs.tty("ttyprintk", "virtual/tty/ttyprintk", "printk");
  sysfs.tty("ttyGS0", "platform/gadget", "");  // a device with no driver bound

  // Kept: the nonzero-type ttyS ports and the two ports with drivers bound. Dropped: the type-0
  // ttyS1, the virtual tty0, console and ttyprintk, and the driverless ttyGS0.
  SysfsPortDeviceClass ports(sysfs.root(), noProbe);
  auto list = ports.makeList();
  ASSERT_TRUE(list);
  // ttyS10 follows ttyS2 because digit runs compare as numbers, and ttyACM0 leads because A sorts
  // before S.
  EXPECT_EQ(namesOf(*list),
            (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS2", "ttyS10", "ttyUSB0"}));
}

// The layouts that machines really have, and the ports each should list. Placeholders are
// decided by UART type whatever their driver or bus; the probe answers only where a serial-core
// port has no readable `type`.
TEST(SysfsPortDeviceClass, ListsThePortsOfEachLayout) {
  struct Layout {
    const char* name;
    std::function<void(FakeSysfs&)> build;
    // A transparent comparator, so the probe can look up a string_view without building a string.
    std::map<std::string, int, std::less<>> probed;  // UART types the driver would report
    std::vector<std::string> listed;
  };
  // Builds ttyS0 on a PnP device with realType, and ttyS1 to ttyS3 on the platform serial8250
  // device with placeholderType. A type of -1 leaves it unreadable.
  const auto serialBase = [](int realType, int placeholderType) {
    return [=](FakeSysfs& sysfs) {
      sysfs.serialBasePort("ttyS0", "pnp0/00:00", "pnp", "serial", "00:00:0", 0, realType);
      for (int i = 1; i <= 3; ++i) {
        sysfs.serialBasePort("ttyS" + std::to_string(i), "platform/serial8250", "platform",
                             "serial8250", "serial8250:0", i, placeholderType);
      }
    };
  };
  const Layout layouts[] = {
      {"8250 driver (older kernels)",
       [](FakeSysfs& sysfs) {
         // This older layout writes the type file itself into the entry path that tty returns.
         std::ofstream(sysfs.tty("ttyS0", "pnp0/00:05", "serial", "pnp") / "type") << "4\n";
         for (const char* name : {"ttyS1", "ttyS2", "ttyS3"}) sysfs.uart8250(name, 0);
       },
       {},
       {"ttyS0"}},
      {"serial-base bus, driver port (current kernels)", serialBase(4, 0), {}, {"ttyS0"}},
      {"serial-base bus, type unreadable",
       serialBase(-1, -1),
       {{"ttyS0", 4}, {"ttyS1", 0}, {"ttyS2", 0}, {"ttyS3", -1}},
       {"ttyS0"}},
      {"USB adapters",
       [](FakeSysfs& sysfs) {
         sysfs.usbSerial("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-1", "ftdi_sio");
         sysfs.usbSerial("ttyUSB1", "pci0000:00/0000:00:14.0/usb1/1-2", "pl2303");
         sysfs.usbSerial("ttyUSB2", "pci0000:00/0000:00:14.0/usb1/1-3", "ch341");
         // ttyUSB10 stays last among the adapters by natural order.
         sysfs.usbSerial("ttyUSB10", "pci0000:00/0000:00:14.0/usb1/1-4", "cp210x");
       },
       {},
       {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB10"}},
      {"cdc_acm",
       [](FakeSysfs& sysfs) {
         sysfs.usbAcm("ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-5");
         sysfs.usbAcm("ttyACM1", "pci0000:00/0000:00:14.0/usb1/1-6");
       },
       {},
       {"ttyACM0", "ttyACM1"}},
      {"pseudo-terminals and consoles",
       [](FakeSysfs& sysfs) {
         // None of these entries is a port, so nothing is listed.
         sysfs.tty("ptmx", "virtual/tty/ptmx", "");
         sysfs.tty("console", "virtual/tty/console", "");
         sysfs.virtualTerminal("tty0");
         sysfs.virtualTerminal("tty1");
       },
       {},
       {}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    FakeSysfs sysfs;
    layout.build(sysfs);
    // The probe answers from the layout's map and fails the test for any other name, so layouts
    // with an empty map prove that no probe is made.
    SysfsPortDeviceClass ports(sysfs.root(), [&](std::string_view name) {
      const auto type = layout.probed.find(name);
      if (type != layout.probed.end()) return type->second;
      ADD_FAILURE() << "probe asked for " << name;
      return -1;
    });
    auto list = ports.makeList();
    ASSERT_TRUE(list);
    EXPECT_EQ(namesOf(*list), layout.listed);
  }
}

// What a port is, from the same tree: the driver of the hardware (not the serial-base
// bus's own), the USB device's attributes, a PCI card's id, the by-id name.
TEST(SysfsPortDeviceClass, IdentifiesAPortByWhatTheTreeSays) {
  FakeSysfs sysfs;
  sysfs.serialBasePort("ttyS0", "pnp0/00:00", "pnp", "serial", "00:00:0", 0, 4);
  sysfs.pciDevice("pci0000:00/0000:00:02.0", "0x1b36", "0x0004");
  // ttyS4 sits below the PCI function registered just above. That function's ids appear in its
  // identity as 1b36:0004, without the 0x prefixes and joined by a colon.
  sysfs.serialBasePort("ttyS4", "pci0000:00/0000:00:02.0", "pci", "serial", "0000:00:02.0:0", 0, 4);
  // The adapter's xHCI controller is a PCI function too, whose id is not the adapter's.
  sysfs.pciDevice("pci0000:00", "0x1033", "0x0194");
  // These USB attributes are what identify reports for the ttyUSB0 below this device.
  sysfs.usbDevice("pci0000:00/usb1/1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI");
  sysfs.usbSerial("ttyUSB0", "pci0000:00/usb1/1-1", "ftdi_sio");
  sysfs.byId("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
  sysfs.usbDevice("pci0000:00/usb1/1-2", "2341", "0043", "", "", "");
  sysfs.usbAcm("ttyACM0", "pci0000:00/usb1/1-2");
  // devRoot is the device folder where by-id links are looked for.
  SysfsPortDeviceClass ports(sysfs.root(), noProbe, sysfs.devRoot());

  // Builds an expected identity; the two fields after serial are empty in every case here.
  const auto identity = [](std::string name, std::string byId, std::string driver,
                           std::string vendor, std::string product, std::string manufacturer,
                           std::string productName, std::string serial, std::string pciId = "") {
    return platform::PortIdentity{name,        byId,   driver, vendor, product, manufacturer,
                                  productName, serial, "",     "",     pciId};
  };
  const std::string byId =
      sysfs.devRoot() + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  EXPECT_EQ(ports.identify("ttyS0"), identity("ttyS0", "", "serial", "", "", "", "", ""));
  EXPECT_EQ(ports.identify("ttyS4"),
            identity("ttyS4", "", "serial", "", "", "", "", "", "1b36:0004"));
  // Only ttyUSB0 has a by-id link, so only it gets byId. Its pciId stays empty even though a PCI
  // function sits above it.
  EXPECT_EQ(ports.identify("ttyUSB0"), identity("ttyUSB0", byId, "ftdi_sio", "0403", "6001", "FTDI",
                                                "FT232R USB UART", "A50285BI"));
  // Empty attributes on the USB device come through as empty fields.
  EXPECT_EQ(ports.identify("ttyACM0"),
            identity("ttyACM0", "", "cdc_acm", "2341", "0043", "", "", ""));
  // A name with no entry in the tree still gives an identity that carries just that name.
  EXPECT_EQ(ports.identify("pts/3"), identity("pts/3", "", "", "", "", "", "", ""));

  // A by-id name, absolute or below the device folder, leads to the kernel name.
  EXPECT_EQ(ports.portNameOf(byId), "ttyUSB0");
  EXPECT_EQ(ports.portNameOf("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
            "ttyUSB0");
  EXPECT_EQ(ports.portNameOf("ttyUSB0"), std::nullopt);  // a name, not an alias
  fs::create_symlink("/etc/passwd", sysfs.devRoot() + "/serial/by-id/elsewhere");
  // A by-id link that points outside the device folder leads to no port name.
  EXPECT_EQ(ports.portNameOf(sysfs.devRoot() + "/serial/by-id/elsewhere"), std::nullopt);
}

TEST(SysfsPortDeviceClass, AsksTheProbeWhereTheTypeAttributeIsMissing) {
  FakeSysfs sysfs;
  // None of the three has a readable type, so the probe decides each one.
  sysfs.uart8250("ttyS0", -1);
  sysfs.uart8250("ttyS1", -1);
  sysfs.uart8250("ttyS2", -1);
  const std::map<std::string, int, std::less<>> types = {{"ttyS0", 4}, {"ttyS1", 0}, {"ttyS2", -1}};
  std::vector<std::string> probed;
  SysfsPortDeviceClass ports(sysfs.root(), [&](std::string_view name) {
    probed.emplace_back(name);
    return types.find(name)->second;
  });
  auto list = ports.makeList();
  ASSERT_TRUE(list);
  EXPECT_EQ(namesOf(*list), std::vector<std::string>{"ttyS0"});
  // Each port is probed exactly once, including the two that are left out.
  EXPECT_EQ(probed.size(), 3u);
}

TEST(SysfsPortDeviceClass, NoTtyClassMakesNoListAndAnEmptyClassAnEmptyList) {
  FakeSysfs sysfs;
  // A missing tty class gives no list at all.
  EXPECT_FALSE(SysfsPortDeviceClass(sysfs.root() + "/absent", noProbe).makeList());

  sysfs.virtualTerminal("tty0");
  sysfs.uart8250("ttyS0", 0);
  // tty0 and the type-0 ttyS0 are both left out, so the list exists but is empty.
  auto list = SysfsPortDeviceClass(sysfs.root(), noProbe).makeList();
  ASSERT_TRUE(list);
  DeviceInstance instance = 0;
  EXPECT_FALSE(list->device(0, instance));
}

TEST(SysfsPortDeviceClass, AnEntryThatCannotBeExaminedIsADeviceWhoseKeyDoesNotOpen) {
  FakeSysfs sysfs;
  sysfs.tty("ttyUSB0", "usb/ttyUSB0", "ftdi_sio");
  // An entry that cannot be examined keeps its place in the list, but opening its key fails with
  // ELOOP.
  sysfs.unreadable("ttyUSB1");
  sysfs.tty("ttyUSB2", "usb/ttyUSB2", "ftdi_sio");
  auto list = SysfsPortDeviceClass(sysfs.root(), noProbe).makeList();
  ASSERT_TRUE(list);
  EXPECT_EQ(namesOf(*list),
            (std::vector<std::string>{"ttyUSB0", "!" + std::to_string(ELOOP), "ttyUSB2"}));
}

TEST(SysfsPortDeviceClass, KeyHoldsTheKernelNameAndRefusesWrites) {
  FakeSysfs sysfs;
  sysfs.tty("ttyUSB0", "usb/ttyUSB0", "ftdi_sio");
  sysfs.tty("ttyUSB1", "usb/ttyUSB1", "ftdi_sio");
  auto list = SysfsPortDeviceClass(sysfs.root(), noProbe).makeList();
  ASSERT_TRUE(list);

  SysError error = 0;
  // The key opens even with write access asked; only the writes themselves fail, with EROFS.
  auto key = list->openDeviceKey(0, KeyAccess::QueryWrite, error);
  ASSERT_TRUE(key);
  char buffer[8] = {};
  std::uint32_t size = sizeof buffer;
  std::uint32_t type = 0;
  ASSERT_EQ(key->queryValue("PortName", &type, buffer, size), platform::kSuccess);
  EXPECT_EQ(std::string(buffer), "ttyUSB0");
  // size becomes the bytes returned: seven characters plus the terminating zero.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(type, platform::kRegistryString);

  size = 4;
  // The lower-case name still matches. With room for only four bytes, the query fails with
  // EOVERFLOW and reports the eight it needs.
  EXPECT_EQ(key->queryValue("portname", nullptr, buffer, size), static_cast<SysError>(EOVERFLOW));
  EXPECT_EQ(size, 8u);
  size = sizeof buffer;
  // The key holds only the port name, so any other value is not found.
  EXPECT_EQ(key->queryValue("RxFIFO", nullptr, buffer, size), static_cast<SysError>(ENOENT));
  const std::uint32_t one = 1;
  EXPECT_EQ(key->setValue("ForceFifoEnable", platform::kRegistryDword, &one, 4),
            static_cast<SysError>(EROFS));

  // A port that went away after the list was made.
  sysfs.remove("ttyUSB1");
  // The port is looked up when its key opens, not when the list was made, so a port removed since
  // then fails with ENOENT.
  EXPECT_FALSE(list->openDeviceKey(1, KeyAccess::Query, error));
  EXPECT_EQ(error, static_cast<SysError>(ENOENT));
}

TEST(NaturalOrder, ComparesDigitRunsAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  // ttyS02 and ttyS2 have equal numbers, so neither is less. ttyS sorts before ttyS0 as its
  // prefix, and ttyS9 before ttyUSB0 because S sorts below U.
  const Case cases[] = {
      {"ttyS2", "ttyS10", true},  {"ttyS10", "ttyS2", false}, {"ttyS02", "ttyS2", false},
      {"ttyS2", "ttyS02", false}, {"ttyACM0", "ttyS0", true}, {"ttyS", "ttyS0", true},
      {"ttyS9", "ttyUSB0", true}, {"ttyS1", "ttyS1", false},  {"ttyUSB10", "ttyUSB9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::posix::naturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

}  // namespace
