#include "platform/system/platform_id.h"

#include <gtest/gtest.h>

namespace {

// A test's setting inside another's (a fixture's and its case's) must leave the outer in force.
TEST(ScopedPlatformId, OneInsideAnotherGivesTheOuterSettingBack) {
  {
    platform::ScopedPlatformId outer(platform::kPlatformWindowsNT);
    {
      platform::ScopedPlatformId inner(platform::kPlatformWindows95);
      EXPECT_EQ(platform::platformId(), platform::kPlatformWindows95);
    }
    EXPECT_EQ(platform::platformId(), platform::kPlatformWindowsNT);
  }
  EXPECT_EQ(platform::platformId(), platform::systemPlatformId());
}

}  // namespace
