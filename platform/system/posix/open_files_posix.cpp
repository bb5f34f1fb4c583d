#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/system/open_files.h"

namespace platform {

namespace {

std::size_t sizeOf(rlim_t limit) {
  if (limit == RLIM_INFINITY) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(limit);
}

// Descriptors below the limit, which are the numbers the system may give out: the entries of
// /proc/self/fd, less the one that reads them; where /proc is missing, those that answer fcntl.
std::size_t openDescriptors(std::size_t limit) {
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    const auto reading = static_cast<unsigned long>(::dirfd(fds));
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(fds)) {
      char* end = nullptr;
      const unsigned long fd = std::strtoul(entry->d_name, &end, 10);
      count += entry->d_name[0] != '.' && *end == '\0' && fd < limit && fd != reading;
    }
    ::closedir(fds);
    return count;
  }
  // Without /proc, a walk over every number a limit of millions allows would take seconds.
  const int highest = static_cast<int>(std::min<std::size_t>(limit, 65536));
  std::size_t count = 0;
  for (int fd = 0; fd < highest; ++fd) count += ::fcntl(fd, F_GETFD) != -1;
  return count;
}

}  // namespace

OpenFileLimit openFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return {0, 0};
  return {sizeOf(limit.rlim_cur), sizeOf(limit.rlim_max)};
}

OpenFileLimit raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  return openFileLimit();
}

std::size_t freeDescriptors() {
  const std::size_t limit = openFileLimit().soft;
  const std::size_t open = openDescriptors(limit);
  return limit > open ? limit - open : 0;
}

}  // namespace platform
