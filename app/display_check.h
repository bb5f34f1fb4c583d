#pragma once

#include <optional>
#include <string>

namespace app {

// Why the window cannot open on this machine's display ("neither DISPLAY nor WAYLAND_DISPLAY is
// set", "the X display \":99\" does not answer"), or nothing when it can. Qt's X11 plugin ends the
// program with an abort when its display is missing or does not answer, so the window asks first.
// A platform chosen on purpose (-platform, QT_QPA_PLATFORM) other than X11 is left to Qt.
std::optional<std::string> displayProblem(int argc, char** argv);

}  // namespace app
