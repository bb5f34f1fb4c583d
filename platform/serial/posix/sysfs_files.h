#pragma once

#include <string>

#include "platform/system/sys_error.h"

// Reading the kernel's device tree: links, attributes and the names in paths.
namespace platform::posix::sysfs {

// realpath(); ENOENT for a link whose target is missing.
SysError resolve(const std::string& path, std::string& resolved);

// An integer attribute such as `type`.
SysError readNumber(const std::string& path, int& number);

// The first line of an attribute; empty when there is none or it does not read.
std::string readLine(const std::string& path);

// The last component of a path.
std::string baseName(const std::string& path);

// The bus of a driver, from where sysfs keeps it: <root>/bus/<bus>/drivers/<driver>.
std::string busOfDriver(const std::string& driverPath);

}  // namespace platform::posix::sysfs
