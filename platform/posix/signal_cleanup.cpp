#include "signal_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace platform::posix {

namespace {

// What a slot names is filled in before the slot is armed: the handler may only read memory,
// unlink and set a line's termios.
struct LockFileSlot {
  std::atomic<bool> taken{false};
  std::atomic<bool> armed{false};
  char path[256] = {};
};
struct LineSlot {
  std::atomic<bool> taken{false};
  std::atomic<bool> armed{false};
  int fd = -1;
  SavedTermios found;
};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads the flags");

// Room for as many ports as a scan opens at once. It grows by blocks that are never moved or
// freed, so the handler can walk it while other threads arm slots: it reads only block pointers
// that were published whole, and flags.
template <typename Slot>
class SlotTable {
 public:
  // Takes a free slot, fills it and arms it; -1 when there is no room.
  template <typename Fill>
  int arm(Fill fill) {
    for (std::size_t b = 0; b < kMaxBlocks; ++b) {
      Slot* block = blocks_[b].load(std::memory_order_acquire);
      if (block == nullptr && (block = addBlock(b)) == nullptr) return -1;
      for (std::size_t i = 0; i < kBlockSize; ++i) {
        bool expected = false;
        if (!block[i].taken.compare_exchange_strong(expected, true)) continue;
        fill(block[i]);
        block[i].armed.store(true);
        return static_cast<int>(b * kBlockSize + i);
      }
    }
    return -1;
  }

  void disarm(int slot) {
    if (slot < 0) return;
    Slot& taken = blocks_[static_cast<std::size_t>(slot) / kBlockSize].load()[slot % kBlockSize];
    taken.armed.store(false);
    taken.taken.store(false);
  }

  // Safe in a signal handler.
  template <typename Visit>
  void forEachArmed(Visit visit) const {
    for (const auto& published : blocks_) {
      const Slot* block = published.load(std::memory_order_acquire);
      if (block == nullptr) return;
      for (std::size_t i = 0; i < kBlockSize; ++i) {
        if (block[i].armed.load()) visit(block[i]);
      }
    }
  }

 private:
  static constexpr std::size_t kBlockSize = 64;
  static constexpr std::size_t kMaxBlocks = 1024;  // 65,536 ports

  Slot* addBlock(std::size_t b) {
    const std::lock_guard lock(growing_);
    Slot* block = blocks_[b].load();
    if (block == nullptr) {
      block = new (std::nothrow) Slot[kBlockSize];
      blocks_[b].store(block, std::memory_order_release);
    }
    return block;
  }

  std::atomic<Slot*> blocks_[kMaxBlocks] = {};
  std::mutex growing_;
  static_assert(std::atomic<Slot*>::is_always_lock_free, "the signal handler reads the blocks");
};

SlotTable<LockFileSlot> lockFileSlots;
SlotTable<LineSlot> lineSlots;

void putRightAndEnd(int signal) {
  lineSlots.forEachArmed([](const LineSlot& slot) { slot.found.restore(slot.fd); });
  lockFileSlots.forEachArmed([](const LockFileSlot& slot) { ::unlink(slot.path); });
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
    ours.sa_handler = putRightAndEnd;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &ours, nullptr);
  }
}

// The handler goes in when the first slot is armed, not before: a program that never opens a
// port keeps its signals as they were.
void watchSignalsOnce() {
  static std::once_flag installed;
  std::call_once(installed, watchSignals);
}

}  // namespace

int watchLockFile(const std::string& path) {
  if (path.size() >= sizeof LockFileSlot::path) return -1;
  watchSignalsOnce();
  return lockFileSlots.arm(
      [&](LockFileSlot& slot) { std::memcpy(slot.path, path.c_str(), path.size() + 1); });
}

void forgetLockFile(int slot) { lockFileSlots.disarm(slot); }

int watchLine(int fd, const SavedTermios& found) {
  watchSignalsOnce();
  return lineSlots.arm([&](LineSlot& slot) {
    slot.fd = fd;
    slot.found = found;
  });
}

void forgetLine(int slot) { lineSlots.disarm(slot); }

}  // namespace platform::posix
