/*
 * Controls the process and current thread priorities on Windows through one static object that
 * systemProcessControl returns. Values are Windows priority classes and thread priority levels,
 * passed through unchanged. Memory locking goes to the shared lockMemory functions.
 */
#include "platform/system/memory_lock.h"
#include "platform/system/process_control.h"
#include "platform/system/win32/last_error.h"

namespace platform {

namespace {

class Win32ProcessControl final : public ProcessControl {
 public:
  SysError getPriorityClass(std::uint32_t& priorityClass) override {
    const DWORD value = GetPriorityClass(GetCurrentProcess());
    // GetPriorityClass returns zero on failure.
    if (value == 0) return win32::lastError();
    priorityClass = value;
    return kSuccess;
  }

  SysError setPriorityClass(std::uint32_t priorityClass) override {
    return win32::resultOf(SetPriorityClass(GetCurrentProcess(), priorityClass));
  }

  SysError getThreadPriority(std::int32_t& priority) override {
    const int value = GetThreadPriority(GetCurrentThread());
    // THREAD_PRIORITY_ERROR_RETURN marks a failure; no real priority level equals it.
    if (value == THREAD_PRIORITY_ERROR_RETURN) return win32::lastError();
    priority = value;
    return kSuccess;
  }

  SysError setThreadPriority(std::int32_t priority) override {
    return win32::resultOf(SetThreadPriority(GetCurrentThread(), priority));
  }

  SysError lockMemory(const void* address, std::size_t size) override {
    return platform::lockMemory(address, size);
  }

  SysError unlockMemory(const void* address, std::size_t size) override {
    return platform::unlockMemory(address, size);
  }

  std::uint32_t realtimePriorityClass() const override { return REALTIME_PRIORITY_CLASS; }
  std::int32_t timeCriticalThreadPriority() const override { return THREAD_PRIORITY_TIME_CRITICAL; }
};

}  // namespace

ProcessControl& systemProcessControl() {
  // A function-local static, built on first use and shared by every caller.
  static Win32ProcessControl control;
  return control;
}

}  // namespace platform
