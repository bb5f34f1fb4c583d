#pragma once

#include <string>

#include "platform/serial/posix/termios_settings.h"

namespace platform::posix {

// What every signal that ends the process by default (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT,
// SIGUSR1, SIGALRM and the rest) puts right before the process ends as the signal says: our lock
// files go, our lines get back the settings they had and the exclusive flag we set, as on a
// close. Only signals the program leaves at their default action are watched: a program with
// handlers of its own ends its way and closes its ports itself, and an ignored signal ends
// nothing.
// Each watch returns a slot for forgetting it, or -1 when there is no room (what it names is
// then put right only on close).
int watchLockFile(const std::string& path);
void forgetLockFile(int slot);
// `clearExclusive`: we set TIOCEXCL on the line, so it is ours to clear.
int watchLine(int fd, const SavedTermios& found, bool clearExclusive);
void forgetLine(int slot);

}  // namespace platform::posix
