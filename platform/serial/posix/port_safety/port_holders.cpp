#include "port_holders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "port_lock.h"

namespace platform::posix {

namespace {

struct NodeLock {
  dev_t fileSystem = 0;
  ino_t inode = 0;
  long pid = 0;  // -1: an open file description lock, which names no process
};

// Lines such as "1: FLOCK  ADVISORY  WRITE 4242 00:05:3 0 EOF": the file is the node's
// filesystem (major:minor in hex) and inode. A waiting lock ("1: -> FLOCK ...") holds nothing.
std::vector<NodeLock> nodeLocks() {
  std::vector<NodeLock> locks;
  std::ifstream table("/proc/locks");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    if (!(fields >> number >> kind) || kind == "->") continue;
    if (!(fields >> mode >> access >> pid >> where)) continue;
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned long inode = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%lu", &major, &minor, &inode) != 3) continue;
    locks.push_back(NodeLock{makedev(major, minor), static_cast<ino_t>(inode), pid});
  }
  return locks;
}

// Each devpts instance (a container's own) numbers its pseudo-terminals afresh: there the same
// device number on another file system is another line.
bool sameLine(const OpenDevice& open, const PortTarget& target) {
  if (open.device != target.device) return false;
  return !isPseudoTerminalSlave(target.device) || open.nodeFileSystem == target.nodeFileSystem;
}

void addOnce(std::vector<long>& pids, long pid) {
  if (std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
}

}  // namespace

PortUse findPortUse(const PortTarget& target) {
  const auto processes = currentProcesses();
  PortUse use = portUseIn(*processes, target);
  // The nodes by which the line is reached: ours, and those other processes opened it through.
  std::vector<std::pair<dev_t, ino_t>> nodes = {{target.nodeFileSystem, target.nodeInode}};
  for (const ProcessRecord& process : *processes) {
    for (const OpenDevice& open : process.devices) {
      if (sameLine(open, target)) nodes.emplace_back(open.nodeFileSystem, open.nodeInode);
    }
  }
  // Locks count as holders even where their process's descriptors are not ours to see.
  const long self = ::getpid();
  for (const NodeLock& lock : nodeLocks()) {
    const bool onLine = std::find(nodes.begin(), nodes.end(),
                                  std::pair{lock.fileSystem, lock.inode}) != nodes.end();
    if (onLine && lock.pid != self) addOnce(use.holders, lock.pid);
  }
  return use;
}

PortUse portUseIn(const std::vector<ProcessRecord>& processes, const PortTarget& target) {
  PortUse use;
  use.terminalUsers = terminalUsers(processes, target.device);
  for (const ProcessRecord& process : processes) {
    for (const OpenDevice& open : process.devices) {
      if (sameLine(open, target)) addOnce(use.holders, process.pid);
    }
  }
  return use;
}

std::optional<long> recordLockOwner(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // Whole file, any owner but this open file description; kernels before 3.15 know only F_GETLK,
  // which leaves out this process's own locks, of which we take none.
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) {
    lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &lock) != 0) return std::nullopt;
  }
  if (lock.l_type == F_UNLCK) return std::nullopt;
  return lock.l_pid > 0 ? static_cast<long>(lock.l_pid) : -1L;
}

std::vector<PortHolder> findPortHolders(const std::string& lockDirectory,
                                        std::string_view devicePath) {
  char resolved[PATH_MAX];
  struct stat file {};
  if (::realpath(std::string(devicePath).c_str(), resolved) == nullptr ||
      ::stat(resolved, &file) != 0)
    return {};
  // Nobody holds what is no port (many processes have /dev/null open).
  if (!S_ISCHR(file.st_mode) || !isSerialLine(file.st_rdev)) return {};
  const PortUse use = findPortUse(PortTarget{resolved, file.st_rdev, file.st_dev, file.st_ino});
  if (!use.terminalUsers.empty()) return use.terminalUsers;

  std::vector<PortHolder> holders;
  const auto add = [&](long pid, std::string name) {
    const bool known = std::any_of(holders.begin(), holders.end(),
                                   [&](const PortHolder& h) { return h.pid == pid; });
    if (pid > 0 && !known) holders.push_back(PortHolder{pid, std::move(name)});
  };
  for (const std::string& lockPath : uucpLockPaths(lockDirectory, resolved, file.st_rdev)) {
    const LockFileState lock = readLockFile(lockPath);
    if (lock.pid == 0) continue;
    if (lock.held) {
      add(lock.pid, commandName(lock.pid));
    } else if (!use.holders.empty()) {
      // Its PID is no process here, yet the line is held: a process of another PID namespace
      // (a container sharing the lock directory) may well own it.
      add(lock.pid, "lock file of a process not seen here");
    }
  }
  for (const long pid : use.holders) add(pid, commandName(pid));
  return holders;
}

}  // namespace platform::posix
