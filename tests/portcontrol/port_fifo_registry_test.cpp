// The FIFO settings of both Windows families in the system's registry (under Wine): the device
// keys are keys of our own in the user's hive, so nothing of the machine's is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial/indexed_port_device_list.h"
#include "platform/system/platform_id.h"
#include "platform/system/win32/registry_key_win32.h"
#include "portcontrol/port_control.h"

namespace {

// Relative to HKEY_CURRENT_USER; created by SetUp and deleted by TearDown around each test.
constexpr const char* kScratchKey = "Software\\speedconf tests\\fifo";

// One device, COM3, whose hardware key is the scratch key.
class ScratchDeviceList final : public platform::IndexedPortDeviceList {
 protected:
  // A single device, so openKeyAt ignores its index.
  std::size_t deviceCount() const override { return 1; }
  std::unique_ptr<platform::RegistryKey> openKeyAt(std::size_t, platform::KeyAccess access,
                                                   platform::SysError& error) override {
    // Query opens for reading only; any other access also gets write rights.
    const REGSAM rights =
        access == platform::KeyAccess::Query ? KEY_QUERY_VALUE : KEY_WRITE | KEY_QUERY_VALUE;
    HKEY key = nullptr;
    // The registry's result code is passed back as the error, and a failed open yields no key.
    error = static_cast<platform::SysError>(
        RegOpenKeyExA(HKEY_CURRENT_USER, kScratchKey, 0, rights, &key));
    if (error != platform::kSuccess) return nullptr;
    return std::make_unique<platform::win32::Win32RegistryKey>(key);
  }
};

class ScratchDeviceClass final : public platform::PortDeviceClass {
 public:
  // Each call hands out a fresh list over the same scratch key.
  std::unique_ptr<platform::PortDeviceList> makeList() override {
    return std::make_unique<ScratchDeviceList>();
  }
};

class FifoInRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The portname value lets a lookup of COM3 find this device; the size 5 counts the terminating
    // null.
    ASSERT_EQ(RegSetValueExA(key, "portname", 0, REG_SZ, reinterpret_cast<const BYTE*>("COM3"), 5),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Removing the key drops every value a test wrote, so no FIFO value carries over into the next
  // test.
  void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kScratchKey); }

  // A value as the registry holds it, read past the component.
  std::vector<std::uint8_t> value(const char* name, DWORD expectedType) const {
    // A value over 64 bytes makes RegGetValueA fail, which, like a missing value, gives an empty
    // result.
    std::vector<std::uint8_t> data(64);
    DWORD size = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    if (RegGetValueA(HKEY_CURRENT_USER, kScratchKey, name, RRF_RT_ANY, &type, data.data(), &size) !=
        ERROR_SUCCESS) {
      return {};
    }
    EXPECT_EQ(type, expectedType) << name;
    data.resize(size);
    return data;
  }
  std::uint32_t dword(const char* name) const {
    const std::vector<std::uint8_t> data = value(name, REG_DWORD);
    // Bytes are joined little-endian, so {0x10, 0, 0, 0} reads as 16. Any other size, including a
    // missing value, gives 0xFFFFFFFF, which none of the checks expect.
    return data.size() == 4
               ? static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24)
               : 0xFFFFFFFFu;
  }

  ScratchDeviceClass machine;
  // Declared after machine so the class is uninstalled before machine is destroyed.
  platform::ScopedPortDeviceClass inUse{machine};
};

TEST_F(FifoInRegistry, NtFamilyWritesThreeDwords) {
  platform::ScopedPlatformId nt(platform::kPlatformWindowsNT);
  TPortControl port;
  port.SetNumPort("COM3");
  // The key holds only portname here, so reading the enable flag fails with -25.
  EXPECT_EQ(port.IsFIFOEnable(), -25);  // nothing there yet
  ASSERT_EQ(port.EnableFIFO(true), 0);
  ASSERT_EQ(port.SetFIFOSize(true, 8), 0);
  ASSERT_EQ(port.SetFIFOSize(false, 16), 0);
  // Read through the registry itself, so these show what the component stored rather than what it
  // reports.
  EXPECT_EQ(dword("ForceFifoEnable"), 1u);
  EXPECT_EQ(dword("RxFIFO"), 8u);
  EXPECT_EQ(dword("TxFIFO"), 16u);
  EXPECT_EQ(port.IsFIFOEnable(), 1);
  EXPECT_EQ(port.GetFIFOSize(true), 8);
  EXPECT_EQ(port.GetFIFOSize(false), 16);
}

TEST_F(FifoInRegistry, Windows95FamilyWritesCodeBytesIntoSettings) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kScratchKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  // Bytes 2 and 4 are not FIFO fields and must come back unchanged.
  const BYTE settings[] = {0x00, 0x01, 0x5A, 0x00, 0x77};
  ASSERT_EQ(RegSetValueExA(key, "settings", 0, REG_BINARY, settings, sizeof settings),
            ERROR_SUCCESS);
  RegCloseKey(key);

  platform::ScopedPlatformId windows95(platform::kPlatformWindows95);
  TPortControl port;
  port.SetNumPort("COM3");
  ASSERT_EQ(port.EnableFIFO(true), 0);
  ASSERT_EQ(port.SetFIFOSize(true, 14), 0);
  ASSERT_EQ(port.SetFIFOSize(false, 4), 0);
  // Enabling sets byte 0 to 0x02. A receive size of 14 writes 0xC0 into byte 3, and a transmit
  // size of 4 writes 0x06 into byte 1.
  EXPECT_EQ(value("settings", REG_BINARY),
            (std::vector<std::uint8_t>{0x02, 0x06, 0x5A, 0xC0, 0x77}));
  EXPECT_EQ(port.IsFIFOEnable(), 1);
  EXPECT_EQ(port.GetFIFOSize(true), 14);
  EXPECT_EQ(port.GetFIFOSize(false), 4);
}

}  // namespace
