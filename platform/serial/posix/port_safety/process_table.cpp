#include "process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>

#include "port_target.h"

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
// False where the descriptors are not ours to see (or the process is gone).
bool openTerminals(int proc, long pid, const std::function<bool(dev_t)>& isTerminal,
                   std::vector<OpenDevice>& devices) {
  const std::string fdDir = std::to_string(pid) + "/fd";
  const int dir = ::openat(proc, fdDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  DIR* fds = ::fdopendir(dir);
  if (fds == nullptr) {
    ::close(dir);
    return false;
  }
  while (const dirent* entry = ::readdir(fds)) {
    if (entry->d_name[0] == '.') continue;
    struct statx file {};
    if (::statx(dir, entry->d_name, AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &file) != 0 ||
        !S_ISCHR(file.stx_mode))
      continue;
    const dev_t device = makedev(file.stx_rdev_major, file.stx_rdev_minor);
    if (!isTerminal(device)) continue;
    devices.push_back(
        OpenDevice{makedev(file.stx_dev_major, file.stx_dev_minor), file.stx_ino, device});
  }
  ::closedir(fds);
  return true;
}

std::vector<ProcessRecord> readProcesses() {
  std::vector<ProcessRecord> records;
  DIR* entries = ::opendir("/proc");
  if (entries == nullptr) return records;
  const int proc = ::dirfd(entries);
  // Where the driver table cannot be read, every character device may be a terminal.
  const std::optional<std::vector<TtyDriver>> drivers = readTtyDrivers();
  const auto isTerminal = [&](dev_t device) {
    return !drivers || std::any_of(drivers->begin(), drivers->end(),
                                   [&](const TtyDriver& driver) { return driver.owns(device); });
  };
  const long self = ::getpid();
  while (const dirent* entry = ::readdir(entries)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    if (pid == self) {
      records.push_back(ProcessRecord{pid, ownTerminal(), {}});
      continue;
    }
    std::vector<OpenDevice> devices;
    const bool seen = openTerminals(proc, pid, isTerminal, devices);
    // Most processes hold no terminal: their stat is not read at all.
    if (seen && devices.empty()) continue;
    auto terminal = readProcessTerminal("/proc/" + std::to_string(pid) + "/stat");
    if (devices.empty() && (!terminal || terminal->terminal == 0)) continue;
    records.push_back(ProcessRecord{pid, terminal, std::move(devices)});
  }
  ::closedir(entries);
  return records;
}

struct Passes {
  std::mutex mutex;
  std::condition_variable ended;
  bool running = false;
  std::uint64_t begun = 0;
  std::uint64_t done = 0;
  std::shared_ptr<const std::vector<ProcessRecord>> latest;
};

Passes& passes() {
  static Passes shared;
  return shared;
}

}  // namespace

std::string commandName(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

std::shared_ptr<const std::vector<ProcessRecord>> currentProcesses() {
  return processesSince(processTablePasses());
}

std::shared_ptr<const std::vector<ProcessRecord>> processesSince(std::uint64_t pass) {
  Passes& state = passes();
  std::unique_lock lock(state.mutex);
  while (state.done <= pass) {
    if (state.running) {
      // A pass ends once it has read /proc: it waits on nothing but the kernel. One that began
      // too early is waited for all the same, and the next one begun.
      state.ended.wait(lock);
      continue;
    }
    state.running = true;
    const std::uint64_t number = ++state.begun;
    lock.unlock();
    std::shared_ptr<const std::vector<ProcessRecord>> records;
    try {
      records = std::make_shared<const std::vector<ProcessRecord>>(readProcesses());
    } catch (...) {
      // Out of memory: the callers waiting for this pass start one of their own.
      lock.lock();
      state.running = false;
      state.ended.notify_all();
      throw;
    }
    lock.lock();
    state.latest = std::move(records);
    state.done = number;
    state.running = false;
    state.ended.notify_all();
  }
  return state.latest;
}

std::uint64_t processTablePasses() {
  Passes& state = passes();
  const std::lock_guard lock(state.mutex);
  return state.begun;
}

}  // namespace platform::posix
