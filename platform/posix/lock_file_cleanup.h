#pragma once

#include <string>

namespace platform::posix {

// Lock files that SIGINT, SIGTERM, SIGHUP and SIGPIPE remove before the process ends as the
// signal says. Only signals the program leaves at their default action are watched: a program
// with handlers of its own ends its way and closes its ports itself, and an ignored signal ends
// nothing.
// Returns a slot for forgetLockFile, or -1 when the path cannot be watched (it is then only
// removed on close).
int watchLockFile(const std::string& path);
void forgetLockFile(int slot);

}  // namespace platform::posix
