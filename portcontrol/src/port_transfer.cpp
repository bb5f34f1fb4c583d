/*
 * Runs a serial port's life cycle: open and configure, transfer sessions, error clearing,
 * timeouts, escape functions, buffer purges and close. Every operation except OpenPort first
 * passes CheckState, which needs an open handle (FHandle) and, for the transfer-side operations,
 * an open session (FSessionOpen). OpenPort must come first. StartSession saves the process and
 * thread priorities, raises both and locks a fixed span of code memory, and EndSession puts all
 * three back. Each operation returns a code from FailFixed, FailSystem or Succeed.
 */
#include <cstdint>

#include "code_entry.h"
#include "description_texts.h"
#include "portcontrol/port_control.h"

namespace {

// Aborts pending transfers and empties both queues; used by close, session start and end, and
// ClearError.
constexpr std::uint32_t kPurgeBothQueues = platform::kPurgeTxAbort | platform::kPurgeRxAbort |
                                           platform::kPurgeTxClear | platform::kPurgeRxClear;
// The number of bytes locked from TransferCodeStart() for the length of a session.
constexpr std::size_t kLockedCodeSize = 2000;

}  // namespace

int TPortControl::CheckState(Operation operation) {
  struct Needs {
    Operation operation;
    const char* portNotOpen;
    const char* sessionNotOpen;  // null: no session needed
  };
  // Operations missing from this table, OpenPort among them, pass CheckState without a check.
  static constexpr Needs kNeeds[] = {
      {Operation::ClosePort, descr::kPortNotOpened, nullptr},
      {Operation::StartSession, descr::kPortNotOpened, nullptr},
      {Operation::EndSession, descr::kPortNotOpened, descr::kSessionNotOpenedEnd},
      {Operation::WriteData, descr::kPortNotOpenedWrite, descr::kSessionNotOpened},
      {Operation::ReadData, descr::kPortNotOpened, descr::kSessionNotOpenedRead},
      {Operation::ClearError, descr::kPortNotOpened, descr::kSessionNotOpenedClearError},
      {Operation::SetPortTimeouts, descr::kPortNotOpened, nullptr},
      {Operation::EscapeCommFunction, descr::kPortNotOpened, descr::kSessionNotOpened},
      {Operation::ClearBuffers, descr::kPortNotOpened, descr::kSessionNotOpened},
  };
  for (const Needs& needs : kNeeds) {
    if (needs.operation != operation) continue;
    // The port check comes first, so WriteData on a closed port reports kPortNotOpen even though
    // it also needs a session.
    if (!FHandle) return FailFixed(kPortNotOpen, needs.portNotOpen);
    if (needs.sessionNotOpen != nullptr && !FSessionOpen)
      return FailFixed(kSessionNotOpen, needs.sessionNotOpen);
  }
  return kSuccess;
}

int TPortControl::OpenPort() {
  if (FHandle) {
    // The error of the failure that may have left the port open stays readable.
    if (FEnableDescr) FDescr = descr::kPortOpened;
    return kPortAlreadyOpen;
  }
  // Starts as not-found, so an empty FPort, which skips the open call, fails with kOpenFailed and
  // that error.
  platform::SysError error = platform::kErrorNotFound;
  // In the device name space, so that every name the port name rule takes opens as it stands.
  if (!FPort.empty())
    FHandle = Ports().open(std::string(platform::deviceNamePrefix()) + FPort, error);
  if (!FHandle) return FailSystem(kOpenFailed, error);
  // The current settings are read first, so fields not set below keep the device's own values.
  if (error = FHandle->getCommState(FDCB); error != platform::kSuccess)
    return FailSystem(kGetCommStateFailed, error);
  FDCB.baudRate = BaudRateValue(FBaudRate);
  // FDataBits counts up from 5 bits, so 3 gives byteSize 8.
  FDCB.byteSize = static_cast<std::uint8_t>(5 + FDataBits);
  FDCB.parity = ParityValue(FParity);
  FDCB.stopBits = FStopBits;
  FDCB.dtrControl = FDTR;
  FDCB.rtsControl = FRTS;
  if (error = FHandle->setCommState(FDCB); error != platform::kSuccess)
    return FailSystem(kSetCommStateFailed, error);
  // Read back after the set, so FDCB holds the settings as the device reports them rather than as
  // they were asked for.
  if (error = FHandle->getCommState(FDCB); error != platform::kSuccess)
    return FailSystem(kGetCommStateFailed, error);
  // The same conversion SetPortTimeouts uses, so opening applies the current FTimeout.
  FCommTimeouts = FTimeout->ToCommTimeouts();
  if (error = FHandle->setCommTimeouts(FCommTimeouts); error != platform::kSuccess) {
    return FailSystem(kSetCommTimeoutsFailed, error);
  }
  return Succeed();
}

int TPortControl::ClosePort() {
  if (const int failed = CheckState(Operation::ClosePort)) return failed;
  // Pending output is flushed before the queues are purged, so written data is not thrown away by
  // the purge.
  platform::SysError error = FHandle->flush();
  if (error != platform::kSuccess) return FailSystem(kFlushFailed, error);
  if (error = FHandle->purge(kPurgeBothQueues); error != platform::kSuccess)
    return FailSystem(kPurgeFailed, error);
  if (error = FHandle->close(); error != platform::kSuccess) return FailSystem(kCloseFailed, error);
  // Released only after close succeeds; if a step fails, FHandle stays set and the port still
  // counts as open.
  FHandle.reset();
  return Succeed();
}

// Gives the start of the memory that StartSession locks. When member pointers are readable, it is
// the lower of the entry addresses of WriteData and ReadData, and the 2000 locked bytes run up
// from there.
const void* TPortControl::TransferCodeStart() const {
#ifndef SPEEDCONF_READABLE_MEMBER_POINTERS
  return transferCodeAnchor();
#else
  const std::uintptr_t write = codeEntryOf(*this, &TPortControl::WriteData);
  const std::uintptr_t read = codeEntryOf(*this, &TPortControl::ReadData);
  return reinterpret_cast<const void*>(write < read ? write : read);
#endif
}

int TPortControl::StartSession(bool Purge) {
  if (const int failed = CheckState(Operation::StartSession)) return failed;
  if (FSessionOpen) return FailFixed(kSessionAlreadyOpen, descr::kSessionOpened);

  // Each step is taken back when a later one fails, so a refused session leaves the process as
  // it was and there is nothing for EndSession to undo.
  platform::SysError error = process_.getPriorityClass(FSavedPriorityClass);
  if (error != platform::kSuccess) return FailSystem(kGetPriorityClassFailed, error);
  if (error = process_.getThreadPriority(FSavedThreadPriority); error != platform::kSuccess) {
    return FailSystem(kGetThreadPriorityFailed, error);
  }
  if (error = process_.setPriorityClass(process_.realtimePriorityClass());
      error != platform::kSuccess) {
    return FailSystem(kSetPriorityClassFailed, error);
  }
  if (error = process_.setThreadPriority(process_.timeCriticalThreadPriority());
      error != platform::kSuccess) {
    // The return value of this undo is not checked; the caller gets the error of the step that
    // failed.
    process_.setPriorityClass(FSavedPriorityClass);
    return FailSystem(kSetThreadPriorityFailed, error);
  }
  FLockAddress = TransferCodeStart();
  if (error = process_.lockMemory(FLockAddress, kLockedCodeSize); error != platform::kSuccess) {
    process_.setThreadPriority(FSavedThreadPriority);
    process_.setPriorityClass(FSavedPriorityClass);
    return FailSystem(kLockFailed, error);
  }
  if (Purge) {
    if (error = FHandle->purge(kPurgeBothQueues); error != platform::kSuccess) {
      // At this point memory is locked and both priorities are raised, so the full undo is needed.
      RestoreSession();
      return FailSystem(kPurgeFailed, error);
    }
  }
  // Set only after every step has succeeded.
  FSessionOpen = true;
  return Succeed();
}

// Undoes a session in the reverse order of StartSession: memory first, then thread priority, then
// priority class. Errors from these calls are ignored.
void TPortControl::RestoreSession() {
  process_.unlockMemory(FLockAddress, kLockedCodeSize);
  process_.setThreadPriority(FSavedThreadPriority);
  process_.setPriorityClass(FSavedPriorityClass);
}

int TPortControl::EndSession(bool Purge) {
  if (const int failed = CheckState(Operation::EndSession)) return failed;
  // Each restore that fails returns at once and leaves FSessionOpen true, so the steps after it
  // are not run.
  platform::SysError error = process_.setPriorityClass(FSavedPriorityClass);
  if (error != platform::kSuccess) return FailSystem(kSetPriorityClassFailed, error);
  if (error = process_.setThreadPriority(FSavedThreadPriority); error != platform::kSuccess) {
    return FailSystem(kSetThreadPriorityFailed, error);
  }
  if (error = process_.unlockMemory(FLockAddress, kLockedCodeSize); error != platform::kSuccess) {
    return FailSystem(kUnlockFailed, error);
  }
  if (Purge) {
    if (error = FHandle->purge(kPurgeBothQueues); error != platform::kSuccess)
      return FailSystem(kPurgeFailed, error);
  }
  FSessionOpen = false;
  return Succeed();
}

int TPortControl::ClearError() {
  if (const int failed = CheckState(Operation::ClearError)) return failed;
  // Fills FCommErrors and FComStat with the port's error and status state, then purges both
  // queues.
  platform::SysError error = FHandle->clearCommError(FCommErrors, FComStat);
  if (error != platform::kSuccess) return FailSystem(kClearCommErrorFailed, error);
  if (error = FHandle->purge(kPurgeBothQueues); error != platform::kSuccess)
    return FailSystem(kPurgeFailed, error);
  return Succeed();
}

int TPortControl::SetPortTimeouts() {
  if (const int failed = CheckState(Operation::SetPortTimeouts)) return failed;
  // Built again from FTimeout, so changes made after OpenPort take effect here.
  FCommTimeouts = FTimeout->ToCommTimeouts();
  if (const platform::SysError error = FHandle->setCommTimeouts(FCommTimeouts);
      error != platform::kSuccess) {
    return FailSystem(kSetCommTimeoutsFailed, error);
  }
  return Succeed();
}

int TPortControl::EscapeCommFunction(std::uint32_t Func) {
  if (const int failed = CheckState(Operation::EscapeCommFunction)) return failed;
  if (const platform::SysError error = FHandle->escape(Func); error != platform::kSuccess) {
    return FailSystem(kEscapeFailed, error);
  }
  return Succeed();
}

int TPortControl::ClearBuffers(std::uint32_t PurgeMask) {
  if (const int failed = CheckState(Operation::ClearBuffers)) return failed;
  // Uses the caller's mask instead of kPurgeBothQueues, and reports its own failure code.
  if (const platform::SysError error = FHandle->purge(PurgeMask); error != platform::kSuccess) {
    return FailSystem(kClearBuffersFailed, error);
  }
  return Succeed();
}
