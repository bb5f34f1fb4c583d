// The two transfer operations, alone in their file: a session locks the 2000 bytes of code from
// the lower of their entries, so their bodies lie side by side and hold the whole transfer
// (no helper of their own elsewhere).
#include "code_entry.h"
#include "description_texts.h"
#include "portcontrol/port_control.h"

// Defined first, so that the operations follow it in the file's code.
const void* transferCodeAnchor() { return reinterpret_cast<const void*>(&transferCodeAnchor); }

int TPortControl::WriteData(const char* Buffer, std::uint32_t Count, std::uint32_t* Written) {
  if (const int failed = CheckState(Operation::WriteData)) return failed;
  if (Written == nullptr || (Buffer == nullptr && Count > 0)) {
    return FailSystem(kWriteFailed, platform::kErrorInvalidArgument);
  }
  platform::SysError error = platform::kSuccess;
  if (FBuffering) {
    error = FHandle->write(Buffer, Count, *Written);
  } else {
    // Each byte goes out by itself, ahead of any queued output.
    for (*Written = 0; *Written < Count; ++*Written) {
      if (error = FHandle->transmitChar(Buffer[*Written]); error != platform::kSuccess) break;
    }
  }
  if (error != platform::kSuccess) return FailSystem(kWriteFailed, error);
  if (error = FHandle->flush(); error != platform::kSuccess) return FailSystem(kFlushFailed, error);
  return Succeed();
}

int TPortControl::ReadData(char* Buffer, std::uint32_t Count, std::uint32_t* Received) {
  if (const int failed = CheckState(Operation::ReadData)) return failed;
  if (Received == nullptr || (Buffer == nullptr && Count > 0)) {
    return FailSystem(kReadFailed, platform::kErrorInvalidArgument);
  }
  *Received = 0;
  if (!FWaitEndChar) {
    const platform::SysError error = FHandle->read(Buffer, Count, *Received);
    return error == platform::kSuccess ? Succeed() : FailSystem(kReadFailed, error);
  }
  // One read per byte, so that the time-outs apply to every byte anew.
  for (std::uint32_t i = 0; i < Count; ++i) {
    std::uint32_t got = 0;
    if (const platform::SysError error = FHandle->read(Buffer + i, 1, got);
        error != platform::kSuccess) {
      return FailSystem(kReadFailed, error);
    }
    if (got == 0) break;
    ++*Received;
    if (Buffer[i] == FEndChar) return Succeed();
  }
  return FailFixed(kEndCharAbsent, descr::kEndCharAbsent);
}
