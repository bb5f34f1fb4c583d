#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

// Threads with small stacks, joined when the group goes. Threads that mostly wait need little
// stack, and a thousand at the default size would reserve gigabytes. On POSIX the stacks come
// from one mapping made for the group, each above a guard page: threads that each mapped and
// unmapped a stack of their own would take longer to start and end than to search a port.
class ThreadGroup {
 public:
  // Room for `capacity` threads with stacks of `stackSize` bytes (the system's least, where that
  // is more).
  ThreadGroup(std::size_t capacity, std::size_t stackSize);
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;
  ~ThreadGroup();

  // Starts a thread that runs `work`; throws std::system_error when the system cannot, or the
  // group is full. An exception that leaves `work` ends the program, as on a std::thread.
  void start(std::function<void()> work);

 private:
  struct Native;  // the backend's threads and stacks
  std::unique_ptr<Native> native_;
};

}  // namespace platform
