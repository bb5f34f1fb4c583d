#include <pthread.h>

#include <algorithm>
#include <system_error>

#include "platform/joining_thread.h"

namespace platform {

struct JoiningThread::Native {
  pthread_t thread;
};

namespace {

// An exception that leaves the work ends the program, as it does on a std::thread.
void* runWork(void* work) noexcept {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
  (*owned)();
  return nullptr;
}

}  // namespace

JoiningThread::JoiningThread(std::function<void()> work, std::size_t stackSize) {
  pthread_attr_t attributes;
  int error = ::pthread_attr_init(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_attr_init");
  // Below the system's least the size would be refused.
  ::pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN));
  auto* owned = new std::function<void()>(std::move(work));
  pthread_t thread{};
  error = ::pthread_create(&thread, &attributes, runWork, owned);
  ::pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete owned;
    throw std::system_error(error, std::generic_category(), "pthread_create");
  }
  native_.reset(new Native{thread});
}

void JoiningThread::Join::operator()(Native* native) const noexcept {
  ::pthread_join(native->thread, nullptr);
  delete native;
}

}  // namespace platform
