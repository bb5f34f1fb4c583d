#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "display_check.h"

namespace app {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// -platform NAME on the command line, else QT_QPA_PLATFORM; empty when Qt chooses.
std::string chosenPlatform(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "-platform" || argument == "--platform") return argv[i + 1];
  }
  return environment("QT_QPA_PLATFORM");
}

// The X server named by DISPLAY accepts us, authorisation included: what Qt's X11 plugin does
// first. A failed `ssh -X` leaves a DISPLAY whose forwarded port opens but never leads to a server.
bool xDisplayAnswers() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

// A Wayland compositor listens on a socket: WAYLAND_DISPLAY as a path, or a name in the
// session's run-time folder.
bool waylandDisplayAnswers(const std::string& name) {
  const std::string path =
      name.starts_with('/') ? name : environment("XDG_RUNTIME_DIR") + "/" + name;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!path.starts_with('/') || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

}  // namespace

std::optional<std::string> displayProblem(int argc, char** argv) {
  const std::string platform = chosenPlatform(argc, argv);
  const bool x11Only = platform == "xcb" || platform.starts_with("xcb:");
  if (!platform.empty() && !x11Only) return std::nullopt;

  const std::string x11 = environment("DISPLAY");
  const std::string wayland = x11Only ? "" : environment("WAYLAND_DISPLAY");
  if (x11.empty() && wayland.empty()) {
    return x11Only ? "DISPLAY is not set" : "neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  if (!x11.empty() && xDisplayAnswers()) return std::nullopt;
  if (!wayland.empty() && waylandDisplayAnswers(wayland)) return std::nullopt;

  std::vector<std::string> silent;
  if (!x11.empty()) silent.push_back("the X display \"" + x11 + "\"");
  if (!wayland.empty()) silent.push_back("the Wayland display \"" + wayland + "\"");
  return silent.size() == 1 ? silent[0] + " does not answer"
                            : silent[0] + " and " + silent[1] + " do not answer";
}

}  // namespace app
