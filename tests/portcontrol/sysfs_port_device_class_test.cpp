/*
 * Tests SysfsPortDeviceClass over a fake sysfs tree: which tty entries become ports, the order of
 * its lists, when it falls back to the probe function for a serial type, and what the device keys
 * it opens hold. namesOf walks a list by index until device() returns false, opening each key for
 * query and reading its port name, so a list is judged by the names its keys report. naturalLess,
 * the ordering behind the lists, is checked on its own at the end.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "fake_sysfs.h"
#include "platform/posix/sysfs_port_device_class.h"

using platform::DeviceInstance;
using platform::KeyAccess;
using platform::SysError;
using platform::posix::SysfsPortDeviceClass;

namespace {

// The names a list holds, in order; "!" plus the error for a device whose key does not open.
std::vector<std::string> namesOf(platform::PortDeviceList& list) {
  std::vector<std::string> names;
  DeviceInstance instance = 0;
  // device() maps an index to the instance that openDeviceKey takes, so the two are kept apart.
  for (std::uint32_t index = 0; list.device(index, instance); ++index) {
    SysError error = 0;
    auto key = list.openDeviceKey(instance, KeyAccess::Query, error);
    std::string name;
    // A key that does not open becomes "!" plus the error number, keeping the device's place in
    // the order.
    if (!key) {
      names.push_back("!" + std::to_string(error));
    } else {
      EXPECT_EQ(platform::readPortName(*key, name), platform::kSuccess);
      names.push_back(name);
    }
  }
  return names;
}

int noProbe(std::string_view) {
  // Used where every entry has its type attribute, so any call fails the test.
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

  // Left out are ttyS1 with type 0, the virtual terminal, console, ttyprintk, and ttyGS0, which
  // has no driver; ttyS10 sorts after ttyS2 by natural order.
  SysfsPortDeviceClass ports(sysfs.root(), noProbe);
  auto list = ports.makeList();
  ASSERT_TRUE(list);
  EXPECT_EQ(namesOf(*list),
            (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS2", "ttyS10", "ttyUSB0"}));
}

TEST(SysfsPortDeviceClass, AsksTheProbeWhereTheTypeAttributeIsMissing) {
  FakeSysfs sysfs;
  sysfs.uart8250("ttyS0", -1);
  sysfs.uart8250("ttyS1", -1);
  sysfs.uart8250("ttyS2", -1);
  const std::map<std::string, int, std::less<>> types = {{"ttyS0", 4}, {"ttyS1", 0}, {"ttyS2", -1}};
  std::vector<std::string> probed;
  // The probe is asked once for each of the three entries; only ttyS0, with type 4, is listed,
  // while 0 and -1 are both left out.
  SysfsPortDeviceClass ports(sysfs.root(), [&](std::string_view name) {
    probed.emplace_back(name);
    return types.find(name)->second;
  });
  auto list = ports.makeList();
  ASSERT_TRUE(list);
  EXPECT_EQ(namesOf(*list), std::vector<std::string>{"ttyS0"});
  EXPECT_EQ(probed.size(), 3u);
}

TEST(SysfsPortDeviceClass, NoTtyClassMakesNoListAndAnEmptyClassAnEmptyList) {
  FakeSysfs sysfs;
  // A root without a tty class gives no list at all, while a class holding only entries that are
  // not ports gives a list with nothing at index 0.
  EXPECT_FALSE(SysfsPortDeviceClass(sysfs.root() + "/absent", noProbe).makeList());

  sysfs.virtualTerminal("tty0");
  sysfs.uart8250("ttyS0", 0);
  auto list = SysfsPortDeviceClass(sysfs.root(), noProbe).makeList();
  ASSERT_TRUE(list);
  DeviceInstance instance = 0;
  EXPECT_FALSE(list->device(0, instance));
}

TEST(SysfsPortDeviceClass, AnEntryThatCannotBeExaminedIsADeviceWhoseKeyDoesNotOpen) {
  FakeSysfs sysfs;
  sysfs.tty("ttyUSB0", "usb/ttyUSB0", "ftdi_sio");
  // The unreadable entry keeps its place between the two ports, and opening its key fails with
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
  // The key opens even when write access is asked for; writes are refused later with EROFS.
  auto key = list->openDeviceKey(0, KeyAccess::QueryWrite, error);
  ASSERT_TRUE(key);
  char buffer[8] = {};
  std::uint32_t size = sizeof buffer;
  std::uint32_t type = 0;
  ASSERT_EQ(key->queryValue("PortName", &type, buffer, size), platform::kSuccess);
  EXPECT_EQ(std::string(buffer), "ttyUSB0");
  // ttyUSB0 is 7 characters plus the terminating null, so 8 bytes are reported.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(type, platform::kRegistryString);

  size = 4;
  // The value name matches in any case. A 4-byte buffer is too small, so the call gives EOVERFLOW
  // and sets size to the 8 bytes needed.
  EXPECT_EQ(key->queryValue("portname", nullptr, buffer, size), static_cast<SysError>(EOVERFLOW));
  EXPECT_EQ(size, 8u);
  size = sizeof buffer;
  // The key holds only the port name, so any other value is ENOENT.
  EXPECT_EQ(key->queryValue("RxFIFO", nullptr, buffer, size), static_cast<SysError>(ENOENT));
  const std::uint32_t one = 1;
  EXPECT_EQ(key->setValue("ForceFifoEnable", platform::kRegistryDword, &one, 4),
            static_cast<SysError>(EROFS));

  // A port that went away after the list was made.
  sysfs.remove("ttyUSB1");
  // Index 1 is ttyUSB1; the list still holds it, but its key now fails with ENOENT.
  EXPECT_FALSE(list->openDeviceKey(1, KeyAccess::Query, error));
  EXPECT_EQ(error, static_cast<SysError>(ENOENT));
}

TEST(NaturalOrder, ComparesDigitRunsAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  // Digit runs compare by value, so ttyS2 comes before ttyS10 and ttyUSB10 after ttyUSB9. Neither
  // of ttyS02 and ttyS2 is less than the other, a name that is a prefix of another comes first,
  // and letters compare as text, putting ttyACM0 before ttyS0.
  const Case cases[] = {
      {"ttyS2", "ttyS10", true},   {"ttyS10", "ttyS2", false}, {"ttyS02", "ttyS2", false},
      {"ttyS2", "ttyS02", false},  {"ttyACM0", "ttyS0", true}, {"ttyS", "ttyS0", true},
      {"ttyS9", "ttyUSB0", true},  {"ttyS1", "ttyS1", false},  {"ttyUSB10", "ttyUSB9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::posix::naturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

}  // namespace
