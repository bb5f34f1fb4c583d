/*
 * Runs at most a fixed number of threads, each started with its own work function, and joins them
 * all when the group is destroyed. The constructor maps one region holding a slot per thread: a
 * guard page, then a stack rounded to whole pages. start takes the next slot, makes its guard page
 * inaccessible and gives the rest to pthread as the stack. When the mapping fails, each thread
 * gets a system stack of the same size instead. A call to start past the capacity throws EAGAIN.
 */
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/system/thread_group.h"

namespace platform {

struct ThreadGroup::Native {
  std::size_t capacity = 0;
  std::size_t guardSize = 0;
  std::size_t slotSize = 0;  // a guard page and a stack
  char* stacks = nullptr;    // null: each thread gets a stack of the system's own
  std::vector<pthread_t> threads;
};

namespace {

void* runWork(void* work) noexcept {
  // The thread owns the heap-allocated work and deletes it once it returns.
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
  (*owned)();
  return nullptr;
}

}  // namespace

ThreadGroup::ThreadGroup(std::size_t capacity, std::size_t stackSize)
    : native_(std::make_unique<Native>()) {
  Native& group = *native_;
  group.capacity = capacity;
  group.guardSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t stack = std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN);
  // Example: page 4096, stack 70000: the stack rounds up to 73728 and the slot is 77824.
  group.slotSize =
      group.guardSize + (stack + group.guardSize - 1) / group.guardSize * group.guardSize;
  group.threads.reserve(capacity);
  if (capacity == 0) return;
  // Pages are taken only as the stacks grow into them.
  void* stacks = ::mmap(nullptr, capacity * group.slotSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (stacks != MAP_FAILED) group.stacks = static_cast<char*>(stacks);
}

ThreadGroup::~ThreadGroup() {
  // Joined before the unmap, because the threads run on the mapped stacks.
  for (const pthread_t thread : native_->threads) ::pthread_join(thread, nullptr);
  if (native_->stacks != nullptr) ::munmap(native_->stacks, native_->capacity * native_->slotSize);
}

void ThreadGroup::start(std::function<void()> work) {
  Native& group = *native_;
  const std::size_t index = group.threads.size();
  if (index == group.capacity) throw std::system_error(EAGAIN, std::generic_category());
  pthread_attr_t attributes;
  int error = ::pthread_attr_init(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_attr_init");
  if (group.stacks != nullptr) {
    // Stacks grow down: an overflow runs into the guard page below, not the next thread's stack.
    char* slot = group.stacks + index * group.slotSize;
    error = ::mprotect(slot, group.guardSize, PROT_NONE) == 0 ? 0 : errno;
    if (error == 0) {
      error = ::pthread_attr_setstack(&attributes, slot + group.guardSize,
                                      group.slotSize - group.guardSize);
    }
  } else {
    error = ::pthread_attr_setstacksize(&attributes, group.slotSize - group.guardSize);
  }
  auto* owned = new std::function<void()>(std::move(work));
  pthread_t thread{};
  if (error == 0) error = ::pthread_create(&thread, &attributes, runWork, owned);
  ::pthread_attr_destroy(&attributes);
  if (error != 0) {
    // Creation failed, so no thread took ownership and the work is deleted here.
    delete owned;
    throw std::system_error(error, std::generic_category(), "pthread_create");
  }
  group.threads.push_back(thread);
}

}  // namespace platform
