/*
 * Small helpers over the kernel's device tree: they resolve links, read a number or a first line
 * from an attribute, and cut names out of paths.
 */
#include "sysfs_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace platform::posix::sysfs {

SysError resolve(const std::string& path, std::string& resolved) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return static_cast<SysError>(errno);
  resolved = buffer;
  return kSuccess;
}

SysError readNumber(const std::string& path, int& number) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return static_cast<SysError>(errno);
  char text[32] = {};
  // Reads at most 31 bytes, so the zeroed buffer always keeps a terminator for strtol.
  const ssize_t length = ::read(fd, text, sizeof text - 1);
  const int readError = length < 0 ? errno : 0;
  ::close(fd);
  if (readError != 0) return static_cast<SysError>(readError);
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text) return EINVAL;
  number = static_cast<int>(value);
  return kSuccess;
}

std::string readLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path comes back.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string busOfDriver(const std::string& driverPath) {
  const std::size_t drivers = driverPath.rfind("/drivers/");
  // For /sys/bus/usb/drivers/ftdi_sio this keeps /sys/bus/usb and returns usb; a path without
  // /drivers/ gives an empty bus.
  return drivers == std::string::npos ? std::string() : baseName(driverPath.substr(0, drivers));
}

}  // namespace platform::posix::sysfs
