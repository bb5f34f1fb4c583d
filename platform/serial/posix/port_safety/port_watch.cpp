#include "port_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "process_table.h"

namespace platform::posix {

namespace {

// A record lock may be taken at any time through a descriptor opened before the look, or one of
// another user's that no pass shows: the kernel is asked at every open.
PortUse withRecordLock(PortUse use, int fd) {
  if (const std::optional<long> owner = recordLockOwner(fd)) {
    if (std::find(use.holders.begin(), use.holders.end(), *owner) == use.holders.end())
      use.holders.push_back(*owner);
  }
  return use;
}

}  // namespace

PortWatch::PortWatch(int inotifyFd) : fd_(inotifyFd), owner_(::getpid()) {}

PortWatch::~PortWatch() {
  if (fd_ >= 0) ::close(fd_);
}

PortWatch& PortWatch::shared() {
  // Never destroyed: ports may still be opened from other threads while the program ends.
  static PortWatch* const watch = new PortWatch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  return *watch;
}

bool PortWatch::usable() const { return fd_ >= 0 && ::getpid() == owner_; }

void PortWatch::beforeOpen(const PortTarget& target) {
  if (!usable()) return;
  const std::lock_guard lock(mutex_);
  // A node removed since is forgotten first: a new pseudo-terminal may reuse its inode number.
  drain();
  const Node node{target.nodeFileSystem, target.nodeInode};
  if (nodes_.count(node) != 0) return;
  // Out of watches (ENOSPC) or refused: every look at this port stays a pass.
  const int watch = ::inotify_add_watch(fd_, target.path.c_str(), IN_OPEN);
  if (watch < 0) return;
  // The same watch under another node: the path now leads to another node than the one examined.
  if (byWatch_.count(watch) != 0) return;
  // Any pass that begins from now on sees whoever opened the node before the watch.
  nodes_[node] = Watched{watch, processTablePasses()};
  byWatch_[watch] = node;
}

void PortWatch::loseCounts() {
  ++losses_;
  for (auto& [node, watched] : nodes_) watched.stale = true;
}

void PortWatch::drain() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t size = ::read(fd_, buffer, sizeof buffer);
    if (size < 0 && errno == EINTR) continue;
    if (size <= 0) {
      // EAGAIN: nothing more. Anything else leaves the counts unsure.
      if (size == 0 || errno != EAGAIN) loseCounts();
      break;
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= size;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        loseCounts();
        continue;
      }
      const auto found = byWatch_.find(event.wd);
      if (found == byWatch_.end()) continue;
      if ((event.mask & IN_IGNORED) != 0) {
        // The node is gone (or its file system): a node of the same number is another one.
        nodes_.erase(found->second);
        byWatch_.erase(found);
      } else if ((event.mask & IN_OPEN) != 0) {
        ++nodes_[found->second].opens;
      }
    }
  }
}

PortUse PortWatch::look(const PortTarget& target, int fd) {
  const Node node{target.nodeFileSystem, target.nodeInode};
  struct stat opened {};
  // Only the node examined and watched is counted; a node put in its place since is looked at.
  const bool sameNode =
      ::fstat(fd, &opened) == 0 && opened.st_dev == node.first && opened.st_ino == node.second;
  int watch = -1;
  std::uint64_t since = 0;
  std::uint64_t lossesBefore = 0;
  if (usable() && sameNode) {
    std::unique_lock lock(mutex_);
    drain();
    const auto found = nodes_.find(node);
    if (found != nodes_.end()) {
      Watched& watched = found->second;
      ++watched.ownOpens;
      if (watched.stale || watched.opens != watched.ownOpens) {
        // Another open, one we may have missed, or a holder who may have left since: only a
        // pass begun from now on will do.
        watched = Watched{watched.watch, processTablePasses()};
      } else if (watched.keptFree) {
        lock.unlock();
        // Nobody else has opened the line since the look that found it free.
        return withRecordLock(portUseIn({}, target), fd);
      }
      watch = watched.watch;
      since = watched.since;
      lossesBefore = losses_;
    }
  }
  if (watch < 0) return withRecordLock(portUseIn(*currentProcesses(), target), fd);
  // Nobody else opened the node since `since`: a pass begun after it, running perhaps for other
  // ports, sees whoever holds it.
  const auto census = processesSince(since);
  const PortUse use = withRecordLock(portUseIn(*census, target), fd);
  const std::lock_guard lock(mutex_);
  const auto found = nodes_.find(node);
  if (found == nodes_.end() || found->second.watch != watch || losses_ != lossesBefore) return use;
  Watched& watched = found->second;
  // A look that found a holder is never kept: the holder may leave without an event.
  watched.keptFree = use.free();
  watched.stale = !use.free();
  return use;
}

}  // namespace platform::posix
