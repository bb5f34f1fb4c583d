#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

// A thread with a stack of the size asked (or the system's least, where that is more) that the
// destructor joins, as std::jthread does. Threads that mostly wait need little stack, and
// a thousand of them at the default size would reserve gigabytes.
class JoiningThread {
 public:
  // Throws std::system_error when the system cannot start a thread.
  JoiningThread(std::function<void()> work, std::size_t stackSize);

 private:
  struct Native;  // the backend's thread handle
  struct Join {   // waits for the thread to end, then frees its handle
    void operator()(Native* native) const noexcept;
  };
  std::unique_ptr<Native, Join> native_;
};

}  // namespace platform
