#pragma once

#include <cstdint>
#include <string_view>

#include "platform/system/sys_error.h"

namespace platform {

// Value types, with the values of REG_NONE, REG_SZ, REG_BINARY and REG_DWORD under names of our
// own, so that a file may include <windows.h> before or after this header.
inline constexpr std::uint32_t kRegistryNone = 0;
inline constexpr std::uint32_t kRegistryString = 1;
inline constexpr std::uint32_t kRegistryBinary = 3;
inline constexpr std::uint32_t kRegistryDword = 4;

// An open registry key: a device's hardware key, or an in-memory stand-in. Destroying it closes
// the key. Calls return kSuccess or the system's error number taken at the failing call.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;

  // Reads value `name` into `data`, which has room for `size` bytes. On success `size` becomes
  // the value's length and `*type` (when `type` is not null) its type. A value longer than
  // `size` fails (ERROR_MORE_DATA on Windows, EOVERFLOW elsewhere) and nothing is copied; a
  // missing value fails with ERROR_FILE_NOT_FOUND / ENOENT.
  virtual SysError queryValue(std::string_view name, std::uint32_t* type, void* data,
                              std::uint32_t& size) = 0;
  // Creates or replaces value `name` with `size` bytes of `data`.
  virtual SysError setValue(std::string_view name, std::uint32_t type, const void* data,
                            std::uint32_t size) = 0;
};

}  // namespace platform
