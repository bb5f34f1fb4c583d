#include "port_holders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "port_lock.h"
#include "process_table.h"

namespace platform::posix {

namespace {

// Lines such as "1: FLOCK  ADVISORY  WRITE 4242 00:05:3 0 EOF": the file is the device's
// filesystem (major:minor in hex) and inode. A waiting lock ("1: -> FLOCK ...") holds nothing.
std::vector<long> lockHolders(const struct stat& file) {
  std::vector<long> pids;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    if (!(fields >> number >> kind) || kind == "->") continue;
    if (!(fields >> mode >> access >> pid >> where)) continue;
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned long inode = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%lu", &major, &minor, &inode) != 3) continue;
    if (pid > 0 && inode == file.st_ino && makedev(major, minor) == file.st_dev)
      pids.push_back(pid);
  }
  return pids;
}

// The other processes with a descriptor open on the node. Only descriptors whose link names
// this very path are looked at; the same node then decides, since a process in another mount
// namespace may have a /dev/pts/1 of its own.
std::vector<long> openers(const PortTarget& node) {
  std::vector<long> pids;
  const auto processes = currentProcesses();
  for (const ProcessRecord& process : *processes) {
    for (const DeviceLink& link : process.devices) {
      if (link.target != node.path) continue;
      const std::string path = "/proc/" + std::to_string(process.pid) + "/fd/" + link.fd;
      struct stat file {};
      if (::stat(path.c_str(), &file) == 0 && file.st_dev == node.nodeFileSystem &&
          file.st_ino == node.nodeInode) {
        pids.push_back(process.pid);
        break;
      }
    }
  }
  return pids;
}

}  // namespace

std::vector<PortHolder> findPortHolders(const std::string& lockDirectory,
                                        std::string_view devicePath) {
  char resolved[PATH_MAX];
  struct stat file {};
  if (::realpath(std::string(devicePath).c_str(), resolved) == nullptr ||
      ::stat(resolved, &file) != 0)
    return {};
  // Nobody holds what is no port (many processes have /dev/null open).
  if (!S_ISCHR(file.st_mode) || !isSerialLine(file.st_rdev)) return {};
  std::vector<PortHolder> users = terminalUsers(file.st_rdev);
  if (!users.empty()) return users;

  std::vector<long> pids;
  for (const std::string& lockPath : uucpLockPaths(lockDirectory, resolved, file.st_rdev)) {
    const LockFileState lock = readLockFile(lockPath);
    if (lock.held && lock.pid != 0) pids.push_back(lock.pid);
  }
  for (const long pid : lockHolders(file)) pids.push_back(pid);
  for (const long pid : openers(PortTarget{resolved, file.st_rdev, file.st_dev, file.st_ino}))
    pids.push_back(pid);

  std::vector<PortHolder> holders;
  for (const long pid : pids) {
    const bool known = std::any_of(holders.begin(), holders.end(),
                                   [&](const PortHolder& h) { return h.pid == pid; });
    if (!known) holders.push_back(PortHolder{pid, commandName(pid)});
  }
  return holders;
}

bool openElsewhere(const PortTarget& target) { return !openers(target).empty(); }

}  // namespace platform::posix
