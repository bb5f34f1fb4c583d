#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

#include "platform/system/process_control.h"

namespace {

// The POSIX values: class = nice + 20 (39 is nice 19), thread = policy * 1000 + priority.
constexpr std::uint32_t kLowestPriorityClass = 39;
constexpr std::int32_t kPolicyScale = 1000;

// Setters that did nothing would pass the test above; these set values that differ from what
// was read and that any user may set (a lower priority), on a thread of their own: Linux keeps
// the nice value and the scheduling policy per thread, so the test program keeps its own.
TEST(SystemProcessControl, WhatIsSetIsWhatIsReadNext) {
  platform::ProcessControl& control = platform::systemProcessControl();
  std::uint32_t priorityClass = 0;
  ASSERT_EQ(control.getPriorityClass(priorityClass), platform::kSuccess);
  if (priorityClass >= kLowestPriorityClass) GTEST_SKIP() << "already at the lowest priority";
  std::thread([&control, priorityClass] {
    ASSERT_EQ(control.setPriorityClass(priorityClass + 1), platform::kSuccess);
    std::uint32_t lowered = 0;
    ASSERT_EQ(control.getPriorityClass(lowered), platform::kSuccess);
    EXPECT_EQ(lowered, priorityClass + 1);

    const std::int32_t batch = SCHED_BATCH * kPolicyScale;
    ASSERT_EQ(control.setThreadPriority(batch), platform::kSuccess);
    std::int32_t threadPriority = 0;
    ASSERT_EQ(control.getThreadPriority(threadPriority), platform::kSuccess);
    EXPECT_EQ(threadPriority, batch);
  }).join();
}

}  // namespace
