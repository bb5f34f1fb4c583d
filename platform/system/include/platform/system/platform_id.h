#pragma once

#include <optional>

namespace platform {

// The platform identifier of the running system, as the Windows VER_PLATFORM_ values.
inline constexpr int kPlatformWindows95 = 1;  // VER_PLATFORM_WIN32_WINDOWS
inline constexpr int kPlatformWindowsNT = 2;  // VER_PLATFORM_WIN32_NT
inline constexpr int kPlatformOther = 0;      // neither Windows family (Linux)

// The identifier in force: the system's, unless set for a test.
int platformId();
// The identifier the system reports.
int systemPlatformId();
// Sets the identifier that platformId() answers, so that code for either Windows family runs
// in tests anywhere; nullopt gives the system's back. Returns the setting it replaced.
std::optional<int> setPlatformId(std::optional<int> id);

// Sets the identifier for its own lifetime, then gives back the setting it found, so that one
// inside another leaves the outer one in force.
class ScopedPlatformId {
 public:
  explicit ScopedPlatformId(int id) : previous_(setPlatformId(id)) {}
  ~ScopedPlatformId() { setPlatformId(previous_); }
  ScopedPlatformId(const ScopedPlatformId&) = delete;
  ScopedPlatformId& operator=(const ScopedPlatformId&) = delete;

 private:
  std::optional<int> previous_;
};

}  // namespace platform
