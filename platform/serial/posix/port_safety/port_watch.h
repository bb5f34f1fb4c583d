#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "port_holders.h"
#include "port_target.h"

namespace platform::posix {

// Keeps one look at a line's holders good across our own close and reopen of it: a search opens
// a port once for each speed, and a look reads every descriptor of every process. An inotify
// watch (IN_OPEN) on the node, added before our first open, counts every open of it; while the
// only opens since the look are ours, nobody else can have come to hold the line, so a look that
// found it free stays true. Any other open, a lost event or no watch at all means a fresh look.
// One watch (one inotify descriptor) serves every port of the process, from any thread.
class PortWatch {
 public:
  // `inotifyFd` (non-blocking) becomes ours; -1 where there is none, and every look is a pass.
  explicit PortWatch(int inotifyFd);
  ~PortWatch();
  PortWatch(const PortWatch&) = delete;
  PortWatch& operator=(const PortWatch&) = delete;

  // The process's own.
  static PortWatch& shared();

  // Before each open of ours, or before a scan opens many ports at once: watch the node, so that
  // no open after this goes unseen.
  void beforeOpen(const PortTarget& target);
  // After each successful open of ours (`fd`), before any byte or setting goes out: how other
  // processes use the line. Record locks are asked each time; the rest comes from the kept look
  // where nobody else opened the node since it, else from a pass begun after the last other open
  // (or the watch): a pass that other ports' first opens share.
  PortUse look(const PortTarget& target, int fd);

 private:
  using Node = std::pair<dev_t, ino_t>;
  // Counted from a moment after which every pass numbered above `since` began.
  struct Watched {
    int watch = -1;
    std::uint64_t since = 0;
    std::uint64_t ownOpens = 0;
    std::uint64_t opens = 0;  // every open of the node the kernel reported
    bool keptFree = false;    // a pass since then found the line free
    bool stale = false;       // events were lost, or a holder found: the next look passes
  };
  // Reads what the kernel reported, without waiting. Called with mutex_ held.
  void drain();
  // Events were lost: no count can be trusted until a pass begun after the next open.
  void loseCounts();
  bool usable() const;

  int fd_;
  pid_t owner_;  // a forked child must not read its parent's events
  std::mutex mutex_;
  std::map<Node, Watched> nodes_;
  std::map<int, Node> byWatch_;
  std::uint64_t losses_ = 0;  // times events were lost (the kernel's queue overflowed)
};

}  // namespace platform::posix
