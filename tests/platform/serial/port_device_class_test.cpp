/*
 * Tests the platform helpers that read a port name from registry-like values, decide whether a
 * name is a serial port for the current platform family, and list the ports of the port device
 * class in use. MemoryPortDeviceClass and MemoryRegistryKey supply data held in memory. The Scoped
 * helpers install a class or platform id for one scope and restore the previous one when they end.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/serial/memory_port_device_class.h"
#include "platform/system/platform_id.h"

using platform::kSuccess;
using platform::MemoryPortDeviceClass;
using platform::MemoryRegistryKey;
using platform::MemoryRegistryValues;
using platform::ScopedPlatformId;
using platform::ScopedPortDeviceClass;
using platform::SysError;

namespace {

// The name buffer holds 200 bytes with its terminating zero. So 199 characters plus a zero fit,
// while 200 or 201 bytes with no zero are refused with kErrorMoreData and leave the name empty. A
// value without a zero that is short enough is still accepted.
TEST(ReadPortName, TakesUpTo199CharactersAndRefusesAValueWithoutRoomForItsEnd) {
  struct Case {
    std::vector<std::uint8_t> stored;
    SysError error;
    std::string name;
  };
  const std::string longest(199, 'c');
  std::vector<std::uint8_t> full(200, 'c');
  std::vector<std::uint8_t> longestWithZero(longest.begin(), longest.end());
  longestWithZero.push_back(0);
  const Case cases[] = {
      {{'C', 'O', 'M', '3', 0}, kSuccess, "COM3"},
      {{'c', 'o', 'm', '5'}, kSuccess, "com5"},  // stored without its zero
      {longestWithZero, kSuccess, longest},
      {full, platform::kErrorMoreData, ""},
      {std::vector<std::uint8_t>(201, 'c'), platform::kErrorMoreData, ""},
  };
  for (const Case& c : cases) {
    auto values = std::make_shared<MemoryRegistryValues>();
    values->setBinary("PortName", c.stored);
    MemoryRegistryKey key(values);
    std::string name;
    EXPECT_EQ(platform::readPortName(key, name), c.error) << c.stored.size();
    EXPECT_EQ(name, c.name);
  }
}

// On both Windows families a name must begin with "COM" in any letter case, with or without a
// number, so "CO" fails. Other platforms accept any non-empty name.
TEST(IsSerialPortName, WindowsFamiliesTakeComNamesOnlyOthersAnyName) {
  for (const int id : {platform::kPlatformWindows95, platform::kPlatformWindowsNT}) {
    ScopedPlatformId platformId(id);
    EXPECT_TRUE(platform::isSerialPortName("COM3"));
    EXPECT_TRUE(platform::isSerialPortName("com5"));
    EXPECT_TRUE(platform::isSerialPortName("CoM"));
    EXPECT_FALSE(platform::isSerialPortName("LPT1"));
    EXPECT_FALSE(platform::isSerialPortName("CO"));
    EXPECT_FALSE(platform::isSerialPortName("ttyS0"));
  }
  ScopedPlatformId other(platform::kPlatformOther);
  EXPECT_TRUE(platform::isSerialPortName("ttyUSB0"));
  EXPECT_TRUE(platform::isSerialPortName("pts/3"));
  EXPECT_FALSE(platform::isSerialPortName(""));
}

// LPT1 and the device that cannot be opened are left out of the list. A liveLists count of 0
// afterwards shows that every list taken was released. A failing list yields an empty result
// rather than an error.
TEST(ListSerialPortNames, ListsTheClassInUsePassingOverBrokenDevicesAndPrinterPorts) {
  MemoryPortDeviceClass ports;
  ports.addPort("LPT1");
  ports.addPort("COM3");
  ports.addUnopenableDevice(ENODEV);
  ports.addPort("com5");
  ScopedPortDeviceClass inUse(ports);
  ScopedPlatformId nt(platform::kPlatformWindowsNT);
  EXPECT_EQ(platform::listSerialPortNames(), (std::vector<std::string>{"COM3", "com5"}));
  EXPECT_EQ(ports.liveLists(), 0);

  ports.setListFails(true);
  EXPECT_TRUE(platform::listSerialPortNames().empty());
}

// The names come back in the order given, not sorted, so "pts/12" stays last.
TEST(ListSerialPortNames, ListsGivenNamesInTheirOrder) {
  MemoryPortDeviceClass demo({"pts/7", "pts/3", "pts/12"});
  ScopedPortDeviceClass inUse(demo);
  ScopedPlatformId other(platform::kPlatformOther);
  EXPECT_EQ(platform::listSerialPortNames(),
            (std::vector<std::string>{"pts/7", "pts/3", "pts/12"}));
}

// A test's class inside another's (a fixture's and its case's) must leave the outer in use.
TEST(ScopedPortDeviceClass, OneInsideAnotherGivesTheOuterClassBack) {
  // Leaving both scopes must restore the system's own class.
  MemoryPortDeviceClass outer({"pts/1"});
  MemoryPortDeviceClass inner({"pts/2"});
  {
    ScopedPortDeviceClass outerInUse(outer);
    {
      ScopedPortDeviceClass innerInUse(inner);
      EXPECT_EQ(&platform::portDeviceClass(), &inner);
    }
    EXPECT_EQ(&platform::portDeviceClass(), &outer);
  }
  EXPECT_EQ(&platform::portDeviceClass(), &platform::systemPortDeviceClass());
}

}  // namespace
