/*
 * Holds the five port time-outs as published properties and turns them into the driver's unsigned
 * record.
 */
#include "portcontrol/port_control.h"

// The total read time-out starts at 1000 ms and every other field at 0.
T1CommTimeouts::T1CommTimeouts(QObject* parent)
    : TPersistent(parent), ReadTotalTimeoutConstant(1000) {}

// Copies the five values only; the parent is not copied.
void T1CommTimeouts::Assign(const T1CommTimeouts& source) {
  ReadIntervalTimeout = source.ReadIntervalTimeout;
  ReadTotalTimeoutMultiplier = source.ReadTotalTimeoutMultiplier;
  ReadTotalTimeoutConstant = source.ReadTotalTimeoutConstant;
  WriteTotalTimeoutMultiplier = source.WriteTotalTimeoutMultiplier;
  WriteTotalTimeoutConstant = source.WriteTotalTimeoutConstant;
}

// Each cast keeps the bits, so a property of -1 reaches the driver as 0xFFFFFFFF.
platform::CommTimeouts T1CommTimeouts::ToCommTimeouts() const {
  return {static_cast<std::uint32_t>(ReadIntervalTimeout),
          static_cast<std::uint32_t>(ReadTotalTimeoutMultiplier),
          static_cast<std::uint32_t>(ReadTotalTimeoutConstant),
          static_cast<std::uint32_t>(WriteTotalTimeoutMultiplier),
          static_cast<std::uint32_t>(WriteTotalTimeoutConstant)};
}
