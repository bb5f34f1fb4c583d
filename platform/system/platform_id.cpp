/*
 * Reports the system's platform id unless setPlatformId stored an override; an empty optional
 * clears it.
 */
#include "platform/system/platform_id.h"

#include <utility>

namespace platform {

namespace {
std::optional<int> overrideId;
}  // namespace

int platformId() { return overrideId.value_or(systemPlatformId()); }

// Returns the previous override, so a caller can put it back afterwards.
std::optional<int> setPlatformId(std::optional<int> id) { return std::exchange(overrideId, id); }

}  // namespace platform
