/*
 * On POSIX systems the platform id is always kPlatformOther.
 */
#include "platform/system/platform_id.h"

namespace platform {

int systemPlatformId() { return kPlatformOther; }

}  // namespace platform
