#pragma once

#include <string>

#include "sim/register_config.h"

namespace testsupport {

// A simulated register at `speed` that names itself `model`; everything else as the simulator's
// defaults.
inline sim::RegisterConfig registerAt(int speed, std::string model) {
  sim::RegisterConfig config;
  config.speed = speed;
  config.identity[0] = std::move(model);
  return config;
}

}  // namespace testsupport
