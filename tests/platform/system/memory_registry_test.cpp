/*
 * Checks the in-memory registry key over a shared MemoryRegistryValues. Lookups ignore case, a
 * short buffer gives kErrorMoreData with the size it needs, and writes land in the shared values
 * unless writeError is set.
 */
#include "platform/system/memory_registry.h"

#include <gtest/gtest.h>

#include <cerrno>

using platform::kSuccess;
using platform::MemoryRegistryKey;
using platform::MemoryRegistryValues;
using platform::SysError;

namespace {

TEST(MemoryRegistryKey, ReadsAndWritesValuesByNameInAnyCase) {
  auto values = std::make_shared<MemoryRegistryValues>();
  values->setDword("RxFIFO", 14);
  MemoryRegistryKey key(values);

  std::uint32_t number = 0;
  std::uint32_t size = sizeof number;
  std::uint32_t type = 0;
  ASSERT_EQ(key.queryValue("rxfifo", &type, &number, size), kSuccess);
  EXPECT_EQ(number, 14u);
  EXPECT_EQ(type, platform::kRegistryDword);

  std::uint8_t small = 0;
  size = 1;
  EXPECT_EQ(key.queryValue("RxFIFO", nullptr, &small, size), platform::kErrorMoreData);
  // size is updated to the four bytes the number needs.
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(key.queryValue("TxFIFO", nullptr, &number, size), platform::kErrorNotFound);

  const std::uint8_t bytes[] = {2, 16, 0, 0xC0};
  ASSERT_EQ(key.setValue("settings", platform::kRegistryBinary, bytes, 4), kSuccess);
  // A value written as settings is found under Settings.
  EXPECT_EQ(values->values.at("Settings").data, std::vector<std::uint8_t>(bytes, bytes + 4));

  // A set writeError makes setValue fail with that number.
  values->writeError = EACCES;
  EXPECT_EQ(key.setValue("settings", platform::kRegistryBinary, bytes, 4),
            static_cast<SysError>(EACCES));
}

}  // namespace
