#include <process.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "platform/joining_thread.h"
#include "windows_api.h"

namespace platform {

struct JoiningThread::Native {
  HANDLE thread;
};

namespace {

// An exception that leaves the work ends the program, as it does on a std::thread.
unsigned __stdcall runWork(void* work) noexcept {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
  (*owned)();
  return 0;
}

}  // namespace

// _beginthreadex rather than CreateThread: the C runtime sets up its own state for the thread.
// The size reserves the stack's address space; its pages are committed as it grows.
JoiningThread::JoiningThread(std::function<void()> work, std::size_t stackSize) {
  auto* owned = new std::function<void()>(std::move(work));
  const std::uintptr_t thread = ::_beginthreadex(nullptr, static_cast<unsigned>(stackSize), runWork,
                                                 owned, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) {
    const int error = errno;
    delete owned;
    throw std::system_error(error, std::generic_category(), "_beginthreadex");
  }
  native_.reset(new Native{reinterpret_cast<HANDLE>(thread)});
}

void JoiningThread::Join::operator()(Native* native) const noexcept {
  ::WaitForSingleObject(native->thread, INFINITE);
  ::CloseHandle(native->thread);
  delete native;
}

}  // namespace platform
