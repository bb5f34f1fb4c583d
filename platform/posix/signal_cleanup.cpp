#include "signal_cleanup.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace platform::posix {

namespace {

// Fixed room, filled before a slot is armed: the handler may only read memory, unlink, set a
// line's termios and clear its exclusive flag.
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
  bool clearExclusive = false;
};
LockFileSlot lockFileSlots[64];
LineSlot lineSlots[64];
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads the flags");

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

void putRightAndEnd(int signal) {
  for (const LineSlot& slot : lineSlots) {
    if (!slot.armed.load()) continue;
    slot.found.restore(slot.fd);
    if (slot.clearExclusive) ::ioctl(slot.fd, TIOCNXCL);
  }
  for (const LockFileSlot& slot : lockFileSlots) {
    if (slot.armed.load()) ::unlink(slot.path);
  }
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

// Takes a free slot, fills it and arms it; -1 when all are taken.
template <typename Slot, std::size_t N, typename Fill>
int arm(Slot (&slots)[N], Fill fill) {
  watchSignalsOnce();
  for (std::size_t i = 0; i < N; ++i) {
    bool expected = false;
    if (!slots[i].taken.compare_exchange_strong(expected, true)) continue;
    fill(slots[i]);
    slots[i].armed.store(true);
    return static_cast<int>(i);
  }
  return -1;
}

template <typename Slot, std::size_t N>
void disarm(Slot (&slots)[N], int slot) {
  if (slot < 0) return;
  slots[slot].armed.store(false);
  slots[slot].taken.store(false);
}

}  // namespace

int watchLockFile(const std::string& path) {
  if (path.size() >= sizeof lockFileSlots[0].path) return -1;
  return arm(lockFileSlots,
             [&](LockFileSlot& slot) { std::memcpy(slot.path, path.c_str(), path.size() + 1); });
}

void forgetLockFile(int slot) { disarm(lockFileSlots, slot); }

int watchLine(int fd, const SavedTermios& found, bool clearExclusive) {
  return arm(lineSlots, [&](LineSlot& slot) {
    slot.fd = fd;
    slot.found = found;
    slot.clearExclusive = clearExclusive;
  });
}

void forgetLine(int slot) { disarm(lineSlots, slot); }

}  // namespace platform::posix
