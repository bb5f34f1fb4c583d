#include "lock_file_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace platform::posix {

namespace {

// Fixed room, filled before a slot is armed: the handler may only read memory and unlink.
struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> armed{false};
  char path[256] = {};
};
Slot slots[64];
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads the flags");

void removeLockFiles(int signal) {
  for (Slot& slot : slots) {
    if (slot.armed.load()) ::unlink(slot.path);
  }
  // SA_RESETHAND has put the default action back; the signal, blocked while this runs, ends
  // the process as soon as the handler returns.
  ::raise(signal);
}

void watchSignals() {
  // SIGHUP: the engineer's SSH session or terminal went away; SIGPIPE: the reader of our output
  // did (`| head`).
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    ours.sa_handler = removeLockFiles;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &ours, nullptr);
  }
}

}  // namespace

int watchLockFile(const std::string& path) {
  static std::once_flag installed;
  std::call_once(installed, watchSignals);
  if (path.size() >= sizeof slots[0].path) return -1;
  for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
    bool expected = false;
    if (!slots[i].taken.compare_exchange_strong(expected, true)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].armed.store(true);
    return i;
  }
  return -1;
}

void forgetLockFile(int slot) {
  if (slot < 0) return;
  slots[slot].armed.store(false);
  slots[slot].taken.store(false);
}

}  // namespace platform::posix
