/*
 * Reports line errors and queue counts for a POSIX descriptor in the shape of ClearCommError. The
 * kernel's TIOCGICOUNT counters are compared with the last ones seen, and each counter that moved
 * sets its error bit.
 */
#include "line_status.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace platform::posix {

namespace {

bool readCounters(int fd, serial_icounter_struct& counters) {
  return ioctl(fd, TIOCGICOUNT, &counters) == 0;
}

}  // namespace

SysError queueCount(int fd, unsigned long request, std::uint32_t& count) {
  int value = 0;
  if (ioctl(fd, request, &value) != 0) {
    count = 0;
    // A driver that refuses the request with ENOTTY or EINVAL reports an empty queue, not an
    // error.
    return errno == ENOTTY || errno == EINVAL ? kSuccess : static_cast<SysError>(errno);
  }
  count = static_cast<std::uint32_t>(value);
  return kSuccess;
}

// These counters are the baseline, so errors counted before this point are not reported.
LineStatus::LineStatus(int fd) { readCounters(fd, seen_); }

SysError LineStatus::clear(int fd, std::uint32_t& errors, CommStatus& status) {
  errors = 0;
  serial_icounter_struct now{};
  if (readCounters(fd, now)) {
    if (now.buf_overrun != seen_.buf_overrun) errors |= kCommErrorRxOver;
    if (now.overrun != seen_.overrun) errors |= kCommErrorOverrun;
    if (now.parity != seen_.parity) errors |= kCommErrorRxParity;
    if (now.frame != seen_.frame) errors |= kCommErrorFrame;
    if (now.brk != seen_.brk) errors |= kCommErrorBreak;
    // Keeping the new counters reports each change once: frame going from 3 to 5 sets
    // kCommErrorFrame, and a later call still at 5 sets nothing.
    seen_ = now;
  } else if (errno != ENOTTY && errno != EINVAL) {
    return static_cast<SysError>(errno);
  }
  if (const SysError error = queueCount(fd, FIONREAD, status.inQueue)) return error;
  return queueCount(fd, TIOCOUTQ, status.outQueue);
}

}  // namespace platform::posix
