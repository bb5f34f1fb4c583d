#pragma once

#include <array>
#include <cstddef>

#include "engine/port_search.h"

namespace engine {

// The labels of a found register as the window's form shows them (code page 1251): its port,
// then the eleven identity fields in answer order. The command line's `info` shows them too.
inline constexpr std::size_t kIdentityLabelCount = 1 + kIdentityFieldCount;
extern const std::array<const char*, kIdentityLabelCount> kIdentityLabels;
// The label of the register's speed, beside them.
extern const char* const kSpeedLabel;

}  // namespace engine
