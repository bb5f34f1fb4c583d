/*
 * Checks that code shared by all backends reports failures with the system's own numbers: errno
 * values on POSIX and Win32 codes on Windows. Each case runs one action against an in-memory
 * registry key, an in-memory device class holding only COM3, or fake ports holding COM3. It then
 * compares the error with the number picked for the platform being built.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "platform/serial/fake/fake_serial_device.h"
#include "platform/serial/memory_port_device_class.h"

namespace {

using platform::SysError;

// What the system's own callers would make of the number: an errno here, a Win32 code there.
struct Case {
  const char* what;
  std::function<SysError()> act;
  SysError posix;
  SysError windows;
};

// Chosen at compile time, so each build compares only one column of every case.
SysError onThisSystem(const Case& c) {
#ifdef _WIN32
  return c.windows;
#else
  return c.posix;
#endif
}

TEST(SharedCodeErrors, AreNumberedAsTheSystemNumbersThem) {
  auto values = std::make_shared<platform::MemoryRegistryValues>();
  values->setDword("RxFIFO", 14);
  values->setBinary("portname", std::vector<std::uint8_t>(200, 'c'));  // no room for its zero
  platform::MemoryRegistryKey key(values);
  platform::MemoryPortDeviceClass machine({"COM3"});
  platform::fake::FakeSerialPorts ports;
  ports.add("COM3");
  std::unique_ptr<platform::SerialDevice> held;

  const Case cases[] = {
      {"a missing registry value",
       [&] {
         std::uint32_t number = 0;
         std::uint32_t size = sizeof number;
         // TxFIFO was never set, unlike RxFIFO.
         return key.queryValue("TxFIFO", nullptr, &number, size);
       },
       ENOENT, 2},
      {"a registry value longer than its room",
       [&] {
         std::uint8_t small = 0;
         std::uint32_t size = 1;
         // RxFIFO holds a four-byte number, so one byte of room is too small.
         return key.queryValue("RxFIFO", nullptr, &small, size);
       },
       EOVERFLOW, 234},
      {"a port name filling all its room",
       [&] {
         std::string name;
         return platform::readPortName(key, name);
       },
       EOVERFLOW, 234},
      {"a device beyond the end of a list",
       [&] {
         SysError error = platform::kSuccess;
         // The device class holds only COM3, so index 1 is past the end of its list.
         machine.makeList()->openDeviceKey(1, platform::KeyAccess::Query, error);
         return error;
       },
       ENODEV, 55},
      {"an absent port",
       [&] {
         SysError error = platform::kSuccess;
         ports.open("COM4", error);
         return error;
       },
       ENOENT, 2},
      {"a port already held",
       [&] {
         SysError error = platform::kSuccess;
         // The first open keeps COM3 in held; the second open fails while it is held.
         held = ports.open("COM3", error);
         ports.open("COM3", error);
         return error;
       },
       EBUSY, 5},
      {"a closed device",
       [&] {
         // Uses the device that the previous case opened, so the cases must run in this order.
         held->close();
         return held->flush();
       },
       EBADF, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(c.act(), onThisSystem(c)) << c.what;
}

}  // namespace
