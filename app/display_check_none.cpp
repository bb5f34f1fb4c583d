#include "display_check.h"

namespace app {

// Windows and macOS always have their own display.
std::optional<std::string> displayProblem(int, char**) { return std::nullopt; }

}  // namespace app
