#include "process_table.h"

#include <dirent.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::posix {

void forEachProcess(const std::function<void(long pid)>& visit) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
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
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return std::nullopt;
  // The command name in parentheses may hold blanks and parentheses itself: count from its end.
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(end + 1));
  std::string state;
  long parent = 0;
  long group = 0;
  ProcessTerminal result;
  unsigned long ttyNumber = 0;
  if (!(fields >> state >> parent >> group >> result.session >> ttyNumber)) return std::nullopt;
  const auto major = static_cast<unsigned int>((ttyNumber >> 8) & 0xFFF);
  const auto minor = static_cast<unsigned int>((ttyNumber & 0xFF) | ((ttyNumber >> 12) & 0xFFF00));
  result.terminal = ttyNumber == 0 ? dev_t{0} : makedev(major, minor);
  return result;
}

}  // namespace platform::posix
