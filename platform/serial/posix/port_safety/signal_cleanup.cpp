#include "signal_cleanup.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace platform::posix {

namespace {

// What a slot names is filled in before the slot is armed: the handler may only read memory,
// unlink, set a line's termios and clear its exclusive flag.
struct LockFileSlot {
  std::atomic<bool> armed{false};
  char path[256] = {};
};
struct LineSlot {
  std::atomic<bool> armed{false};
  int fd = -1;
  SavedTermios found;
  bool clearExclusive = false;
};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads the flags");

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

// Room for as many ports as a scan opens at once. It grows by blocks that are never moved or
// freed, so the handler can walk it while other threads arm slots: it reads only block pointers
// that were published whole, and flags. Slots are taken from a list of free ones, so a thousand
// ports open at once do not each search the table.
template <typename Slot>
class SlotTable {
 public:
  // Takes a free slot, fills it and arms it; -1 when there is no room.
  template <typename Fill>
  int arm(Fill fill) {
    const std::lock_guard lock(mutex_);
    std::size_t slot = used_;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else if (!addSlot()) {
      return -1;
    }
    Slot& taken = at(slot);
    fill(taken);
    taken.armed.store(true);
    return static_cast<int>(slot);
  }

  void disarm(int slot) {
    if (slot < 0) return;
    at(static_cast<std::size_t>(slot)).armed.store(false);
    const std::lock_guard lock(mutex_);
    free_.push_back(static_cast<std::size_t>(slot));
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

  Slot& at(std::size_t slot) { return blocks_[slot / kBlockSize].load()[slot % kBlockSize]; }

  // The next slot never used, in a new block where the last is full.
  bool addSlot() {
    const std::size_t block = used_ / kBlockSize;
    if (block == kMaxBlocks) return false;
    if (used_ % kBlockSize == 0) {
      Slot* added = new (std::nothrow) Slot[kBlockSize];
      if (added == nullptr) return false;
      blocks_[block].store(added, std::memory_order_release);
    }
    ++used_;
    return true;
  }

  std::atomic<Slot*> blocks_[kMaxBlocks] = {};
  std::mutex mutex_;  // over what follows: arming and disarming only, never the handler
  std::size_t used_ = 0;
  std::vector<std::size_t> free_;
  static_assert(std::atomic<Slot*>::is_always_lock_free, "the signal handler reads the blocks");
};

SlotTable<LockFileSlot> lockFileSlots;
SlotTable<LineSlot> lineSlots;

void putRightAndEnd(int signal) {
  lineSlots.forEachArmed([](const LineSlot& slot) {
    slot.found.restore(slot.fd);
    if (slot.clearExclusive) ::ioctl(slot.fd, TIOCNXCL);
  });
  lockFileSlots.forEachArmed([](const LockFileSlot& slot) { ::unlink(slot.path); });
  // SA_RESETHAND has put the default action back; the signal, blocked while this runs, ends
  // the process as soon as the handler returns.
  ::raise(signal);
}

void watchSignals() {
  // Every signal whose default action ends the process, since a user can send any of them (kill
  // -USR1, Ctrl-\); SIGHUP: the engineer's SSH session or terminal went away; SIGPIPE: the reader
  // of our output did (`| head`); the faults too, a crash being no reason to leave a port locked.
  for (const int signal : kEndingSignals) {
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

int watchLine(int fd, const SavedTermios& found, bool clearExclusive) {
  watchSignalsOnce();
  return lineSlots.arm([&](LineSlot& slot) {
    slot.fd = fd;
    slot.found = found;
    slot.clearExclusive = clearExclusive;
  });
}

void forgetLine(int slot) { lineSlots.disarm(slot); }

}  // namespace platform::posix
