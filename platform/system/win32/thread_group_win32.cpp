#include <process.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "platform/system/thread_group.h"
#include "platform/system/win32/windows_api.h"

namespace platform {

struct ThreadGroup::Native {
  std::size_t capacity = 0;
  unsigned stackSize = 0;
  std::vector<HANDLE> threads;
};

namespace {

unsigned __stdcall runWork(void* work) noexcept {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
  (*owned)();
  return 0;
}

}  // namespace

ThreadGroup::ThreadGroup(std::size_t capacity, std::size_t stackSize)
    : native_(std::make_unique<Native>()) {
  native_->capacity = capacity;
  native_->stackSize = static_cast<unsigned>(stackSize);
  native_->threads.reserve(capacity);
}

ThreadGroup::~ThreadGroup() {
  for (const HANDLE thread : native_->threads) {
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
  }
}

// _beginthreadex rather than CreateThread: the C runtime sets up its own state for the thread.
// The size reserves the stack's address space; its pages are committed as it grows.
void ThreadGroup::start(std::function<void()> work) {
  if (native_->threads.size() == native_->capacity) {
    throw std::system_error(EAGAIN, std::generic_category());
  }
  auto* owned = new std::function<void()>(std::move(work));
  const std::uintptr_t thread = ::_beginthreadex(nullptr, native_->stackSize, runWork, owned,
                                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) {
    const int error = errno;
    delete owned;
    throw std::system_error(error, std::generic_category(), "_beginthreadex");
  }
  native_->threads.push_back(reinterpret_cast<HANDLE>(thread));
}

}  // namespace platform
