/*
 * Locks a memory range into RAM with mlock, or unlocks it with munlock, after widening it to whole
 * pages. A failure comes back as the errno value.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/system/memory_lock.h"

namespace platform {
namespace {

// mlock wants page-aligned ranges on some systems; widen the range to whole pages.
struct PageRange {
  void* start;
  std::size_t length;
};

PageRange wholePages(const void* address, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // The masks hold only when the page size is a power of two.
  const auto begin = reinterpret_cast<std::uintptr_t>(address) & ~(page - 1);
  // Example: page 4096, address 5000, size 100: begin is 4096; 5100 rounds up to 8192, so the
  // length is 4096.
  const auto end = (reinterpret_cast<std::uintptr_t>(address) + size + page - 1) & ~(page - 1);
  return {reinterpret_cast<void*>(begin), end - begin};
}

}  // namespace

SysError lockMemory(const void* address, std::size_t size) {
  const PageRange range = wholePages(address, size);
  return mlock(range.start, range.length) == 0 ? kSuccess : static_cast<SysError>(errno);
}

SysError unlockMemory(const void* address, std::size_t size) {
  const PageRange range = wholePages(address, size);
  return munlock(range.start, range.length) == 0 ? kSuccess : static_cast<SysError>(errno);
}

}  // namespace platform
