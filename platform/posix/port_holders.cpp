#include "port_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "port_lock.h"

namespace platform::posix {

namespace {

std::string commandName(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

// Each numbered entry of /proc, a process.
template <typename Visit>
void forEachProcess(Visit visit) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid > 0 && *end == '\0') visit(pid);
  }
  ::closedir(proc);
}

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

// The processes with a descriptor open on the device. A link is read before its file is
// looked at, so only descriptors on this very path are followed (a stat of a descriptor on a
// hung network file would stall); the same node then decides, since a process in another mount
// namespace may have a /dev/pts/1 of its own.
std::vector<long> openers(const std::string& devicePath, const struct stat& device) {
  std::vector<long> pids;
  forEachProcess([&](long pid) {
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = ::opendir(fdDir.c_str());
    if (fds == nullptr) return;  // gone, or not ours to see
    while (const dirent* entry = ::readdir(fds)) {
      const std::string fd = fdDir + "/" + entry->d_name;
      char target[PATH_MAX];
      const ssize_t length = ::readlink(fd.c_str(), target, sizeof target - 1);
      if (length <= 0 || std::string_view(target, static_cast<std::size_t>(length)) != devicePath) {
        continue;
      }
      struct stat file {};
      if (::stat(fd.c_str(), &file) == 0 && file.st_dev == device.st_dev &&
          file.st_ino == device.st_ino) {
        pids.push_back(pid);
        break;
      }
    }
    ::closedir(fds);
  });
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

  std::vector<long> pids;
  if (const pid_t owner = liveLockOwner(uucpLockPath(lockDirectory, resolved)))
    pids.push_back(owner);
  for (const long pid : lockHolders(file)) pids.push_back(pid);
  for (const long pid : openers(resolved, file)) pids.push_back(pid);

  std::vector<PortHolder> holders;
  for (const long pid : pids) {
    const bool known = std::any_of(holders.begin(), holders.end(),
                                   [&](const PortHolder& h) { return h.pid == pid; });
    if (!known) holders.push_back(PortHolder{pid, commandName(pid)});
  }
  return holders;
}

}  // namespace platform::posix
