/*
 * Stands in for the system's process control: each getter or setter reads or writes a public
 * field, and a lock records its address and size. A test sets the starting state, runs a session
 * and then inspects the fields. A call listed in failures returns that error without touching any
 * field.
 */
#pragma once

#include <map>

#include "platform/system/process_control.h"

// Process priority and memory lock as plain state, with a failure to inject per call.
class FakeProcessControl : public platform::ProcessControl {
 public:
  enum class Call { GetClass, SetClass, GetThread, SetThread, Lock, Unlock };

  // The transfer tests compare against 32 and 0 to see that a session gave the process back as it
  // found it.
  std::uint32_t priorityClass = 32;
  std::int32_t threadPriority = 0;
  const void* locked = nullptr;  // start of the region locked, if any
  std::size_t lockedSize = 0;
  // fail() never removes an entry, so every call of that kind keeps failing until the test clears
  // the map.
  std::map<Call, platform::SysError> failures;

  static constexpr std::uint32_t kRealtime = 0x100;
  static constexpr std::int32_t kTimeCritical = 15;

  platform::SysError getPriorityClass(std::uint32_t& value) override {
    if (const platform::SysError error = fail(Call::GetClass)) return error;
    value = priorityClass;
    return platform::kSuccess;
  }
  platform::SysError setPriorityClass(std::uint32_t value) override {
    if (const platform::SysError error = fail(Call::SetClass)) return error;
    priorityClass = value;
    return platform::kSuccess;
  }
  platform::SysError getThreadPriority(std::int32_t& value) override {
    if (const platform::SysError error = fail(Call::GetThread)) return error;
    value = threadPriority;
    return platform::kSuccess;
  }
  platform::SysError setThreadPriority(std::int32_t value) override {
    if (const platform::SysError error = fail(Call::SetThread)) return error;
    threadPriority = value;
    return platform::kSuccess;
  }
  platform::SysError lockMemory(const void* address, std::size_t size) override {
    if (const platform::SysError error = fail(Call::Lock)) return error;
    locked = address;
    lockedSize = size;
    return platform::kSuccess;
  }
  platform::SysError unlockMemory(const void* address, std::size_t size) override {
    if (const platform::SysError error = fail(Call::Unlock)) return error;
    // Only an unlock of exactly the locked address and size clears the lock; any other unlock
    // still reports success.
    if (address == locked && size == lockedSize) locked = nullptr;
    return platform::kSuccess;
  }
  std::uint32_t realtimePriorityClass() const override { return kRealtime; }
  std::int32_t timeCriticalThreadPriority() const override { return kTimeCritical; }

 private:
  // The callers' if statements treat kSuccess as no failure, so they rely on it testing false.
  platform::SysError fail(Call call) const {
    const auto found = failures.find(call);
    return found == failures.end() ? platform::kSuccess : found->second;
  }
};
