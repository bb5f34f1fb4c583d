#include <limits>

#include "platform/system/open_files.h"

namespace platform {

// Handles have no per-process limit that a scan of ports could reach.
OpenFileLimit openFileLimit() {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  return {kNone, kNone};
}

OpenFileLimit raiseOpenFileLimit() { return openFileLimit(); }

std::size_t freeDescriptors() { return openFileLimit().soft; }

}  // namespace platform
