/*
 * Tests the Win32 registry-key wrapper on a real scratch key under HKEY_CURRENT_USER. The fixture
 * creates or opens the key, wraps its handle as a platform::RegistryKey and deletes the key in
 * TearDown, so each test starts without the values another test wrote. The cases cover DWORD round
 * trips, a value too long for the caller's room and a value that is not there.
 */
#include "platform/system/win32/registry_key_win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

constexpr const char* kScratchKey = "Software\\speedconf tests";

// A key of our own in the user's hive, holding the values a port's hardware key holds on the
// NT family; removed again at the end.
class Win32RegistryKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    key = std::make_unique<platform::win32::Win32RegistryKey>(handle);
  }
  void TearDown() override {
    // The wrapper goes first, then the key is deleted; the result of RegDeleteKeyA is not checked.
    key.reset();
    RegDeleteKeyA(HKEY_CURRENT_USER, kScratchKey);
  }

  std::unique_ptr<platform::RegistryKey> key;
};

TEST_F(Win32RegistryKeyTest, FifoValuesRoundTripAsDwords) {
  const struct {
    const char* name;
    std::uint32_t value;
  } values[] = {{"ForceFifoEnable", 1}, {"RxFIFO", 14}, {"TxFIFO", 16}};
  for (const auto& v : values) {
    ASSERT_EQ(key->setValue(v.name, platform::kRegistryDword, &v.value, sizeof v.value),
              platform::kSuccess)
        << v.name;
  }
  for (const auto& v : values) {
    std::uint32_t read = 0;
    std::uint32_t size = sizeof read;
    std::uint32_t type = platform::kRegistryNone;
    // size goes in as the room (4 bytes) and is expected back as the count of bytes read.
    ASSERT_EQ(key->queryValue(v.name, &type, &read, size), platform::kSuccess) << v.name;
    EXPECT_EQ(read, v.value) << v.name;
    EXPECT_EQ(size, sizeof read);
    EXPECT_EQ(type, platform::kRegistryDword);
  }
}

// Eight bytes are stored but only four fit in room. The query must return ERROR_MORE_DATA, and
// room must keep its 0xEE fill, so no partial copy happens.
TEST_F(Win32RegistryKeyTest, ValueTooLongFailsAndCopiesNothing) {
  const std::uint8_t settings[8] = {0x02, 11, 0, 0xC0, 1, 2, 3, 4};
  ASSERT_EQ(key->setValue("settings", platform::kRegistryBinary, settings, sizeof settings),
            platform::kSuccess);
  std::uint8_t room[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  std::uint32_t size = sizeof room;
  EXPECT_EQ(key->queryValue("settings", nullptr, room, size),
            static_cast<platform::SysError>(ERROR_MORE_DATA));
  for (std::uint8_t byte : room) EXPECT_EQ(byte, 0xEE);
}

// RxFIFO was written only in another test, and the key was deleted after it, so here it is absent.
TEST_F(Win32RegistryKeyTest, MissingValueFailsWithFileNotFound) {
  std::uint32_t read = 0;
  std::uint32_t size = sizeof read;
  EXPECT_EQ(key->queryValue("RxFIFO", nullptr, &read, size),
            static_cast<platform::SysError>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
