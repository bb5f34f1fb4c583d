#include "process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace platform::posix {

namespace {

// Read plainly, not through streams: a pass reads the file of every process.
std::optional<ProcessTerminal> readProcessTerminal(const std::string& statPath) {
  const int fd = ::open(statPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char stat[1024];
  const ssize_t size = ::read(fd, stat, sizeof stat - 1);
  ::close(fd);
  if (size <= 0) return std::nullopt;
  stat[size] = '\0';
  // The command name in parentheses may hold blanks and parentheses itself: count from its end.
  const char* end = std::strrchr(stat, ')');
  if (end == nullptr) return std::nullopt;
  char state = 0;
  long parent = 0;
  long group = 0;
  ProcessTerminal result;
  unsigned long ttyNumber = 0;
  if (std::sscanf(end + 1, " %c %ld %ld %ld %lu", &state, &parent, &group, &result.session,
                  &ttyNumber) != 5) {
    return std::nullopt;
  }
  const auto major = static_cast<unsigned int>((ttyNumber >> 8) & 0xFFF);
  const auto minor = static_cast<unsigned int>((ttyNumber & 0xFF) | ((ttyNumber >> 12) & 0xFFF00));
  result.terminal = ttyNumber == 0 ? dev_t{0} : makedev(major, minor);
  return result;
}

// This process's own: the thread's stat file holds the process's terminal too and costs the
// same however many threads there are, while /proc/self/stat walks them all.
std::optional<ProcessTerminal> ownTerminal() {
  if (auto own = readProcessTerminal("/proc/thread-self/stat")) return own;
  return readProcessTerminal("/proc/self/stat");  // kernels before 3.17
}

// Relative to the folder: a pass looks at thousands of descriptors, each a lookup of its own.
// Each is known by what it leads to, never by the text of its link: a chroot or a container
// reaches the same device by a path of its own. One call each, with the kernel's cached
// attributes (AT_STATX_DONT_SYNC): a descriptor on a hung network file must not stall us.
std::vector<OpenDevice> openDevices(long pid) {
  std::vector<OpenDevice> devices;
  const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = ::opendir(fdDir.c_str());
  if (fds == nullptr) return devices;  // gone, or not ours to see
  const int dir = ::dirfd(fds);
  while (const dirent* entry = ::readdir(fds)) {
    if (entry->d_name[0] == '.') continue;
    struct statx file {};
    if (::statx(dir, entry->d_name, AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &file) != 0 ||
        !S_ISCHR(file.stx_mode))
      continue;
    devices.push_back(OpenDevice{makedev(file.stx_dev_major, file.stx_dev_minor), file.stx_ino,
                                 makedev(file.stx_rdev_major, file.stx_rdev_minor)});
  }
  ::closedir(fds);
  return devices;
}

std::vector<ProcessRecord> readProcesses() {
  std::vector<ProcessRecord> records;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return records;
  const long self = ::getpid();
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    if (pid == self) {
      records.push_back(ProcessRecord{pid, ownTerminal(), {}});
    } else {
      const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
      records.push_back(ProcessRecord{pid, readProcessTerminal(stat), openDevices(pid)});
    }
  }
  ::closedir(proc);
  return records;
}

}  // namespace

std::string commandName(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

std::shared_ptr<const std::vector<ProcessRecord>> currentProcesses() {
  static std::mutex mutex;
  static std::condition_variable passEnded;
  static bool passRunning = false;
  static std::uint64_t passesBegun = 0;
  static std::uint64_t passesEnded = 0;
  static std::shared_ptr<const std::vector<ProcessRecord>> latest;

  std::unique_lock lock(mutex);
  // A pass already running may have read /proc before this call: wait for one that begins later.
  const std::uint64_t needed = passesBegun + 1;
  while (passesEnded < needed) {
    if (passRunning) {
      // A pass ends once it has read /proc: it waits on nothing but the kernel.
      passEnded.wait(lock);
      continue;
    }
    passRunning = true;
    const std::uint64_t pass = ++passesBegun;
    lock.unlock();
    std::shared_ptr<const std::vector<ProcessRecord>> records;
    try {
      records = std::make_shared<const std::vector<ProcessRecord>>(readProcesses());
    } catch (...) {
      // Out of memory: the callers waiting for this pass start one of their own.
      lock.lock();
      passRunning = false;
      passEnded.notify_all();
      throw;
    }
    lock.lock();
    latest = std::move(records);
    passesEnded = pass;
    passRunning = false;
    passEnded.notify_all();
  }
  return latest;
}

}  // namespace platform::posix
