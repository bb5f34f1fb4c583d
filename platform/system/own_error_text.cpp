/*
 * Gives fixed texts for the error numbers this program gives meanings of its own. Any other number
 * yields null, so a caller can fall back to the system's text.
 */
#include "platform/system/sys_error.h"

namespace platform {

const char* ownErrorText(SysError error) {
  switch (error) {
    case kErrorSymbolicLink:
      return "A symbolic link: not followed for a file of ours";
    case kErrorAnotherUsersFile:
      return "A file of another user: not written into";
    case kErrorHeldExclusively:
      return "Held exclusively by another process";
    case kErrorNotRegularFile:
      return "Not a regular file";
    case kErrorSystemConsole:
      return "The system console";
    case kErrorSpeedNotKept:
      return "The driver took the speed but kept its own";
    default:
      // Null rather than an empty text, so a caller can test the pointer.
      return nullptr;
  }
}

}  // namespace platform
