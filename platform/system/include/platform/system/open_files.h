#pragma once

#include <cstddef>

namespace platform {

// The most descriptors the process may have open at once. Windows sets no such limit on handles:
// both are SIZE_MAX there.
struct OpenFileLimit {
  std::size_t soft;  // in force
  std::size_t hard;  // the most the soft limit may be raised to without privilege
};

OpenFileLimit openFileLimit();

// Raises the soft limit to the hard one, so that a scan can open every port at once. Where the
// system refuses, the limit stays as it was. Gives the limit in force afterwards.
OpenFileLimit raiseOpenFileLimit();

// Descriptors the process may still open: the soft limit less those open now.
std::size_t freeDescriptors();

// The most descriptors one port holds at once while it is opened, used and closed: its own, and
// the files its open reads beside it (a lock file, /proc entries while a holder is looked for).
inline constexpr std::size_t kDescriptorsPerPort = 4;

}  // namespace platform
