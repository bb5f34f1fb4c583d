#include "platform/system/sys_error.h"

namespace platform {

const char* ownErrorText(SysError error) {
  switch (error) {
    case kErrorSymbolicLink:
      return "A symbolic link: not followed for a file of ours";
    case kErrorAnotherUsersFile:
      return "A file of another user: not written into";
    default:
      return nullptr;
  }
}

}  // namespace platform
