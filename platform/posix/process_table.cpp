/*
 * Reads per-process facts from /proc. forEachProcess calls a visitor for each numeric entry,
 * commandName reads a process's comm line, and processTerminal parses its stat file for session
 * and controlling terminal. Each yields nothing or an empty name when the process's files cannot
 * be read.
 */
#include "process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform::posix {

void forEachProcess(const std::function<void(long pid)>& visit) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // strtol must consume the whole name and give a positive number, so entries such as "self" are
    // skipped.
    if (pid > 0 && *end == '\0') visit(pid);
  }
  ::closedir(proc);
}

std::string commandName(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

std::optional<ProcessTerminal> processTerminal(long pid) {
  // Read plainly, not through streams: an open reads the file of every process.
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char stat[1024];
  // At most 1023 bytes are read, leaving room for the terminator written below.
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
  // The packed number keeps minor bits 0-7, major bits 8-19 and further minor bits 20-31; 0x8801
  // gives major 0x88, minor 1.
  const auto major = static_cast<unsigned int>((ttyNumber >> 8) & 0xFFF);
  const auto minor = static_cast<unsigned int>((ttyNumber & 0xFF) | ((ttyNumber >> 12) & 0xFFF00));
  result.terminal = ttyNumber == 0 ? dev_t{0} : makedev(major, minor);
  return result;
}

}  // namespace platform::posix
