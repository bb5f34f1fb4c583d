#pragma once

#include <cstddef>
#include <cstdint>

#include "link/protocol.h"

namespace reglink {

// The SEQ byte of the request numbered `sequenceCounter`; it stays printable: 20h..7Eh.
inline std::uint8_t sequenceByte(std::uint8_t sequenceCounter) {
  return static_cast<std::uint8_t>(kSeqBase + sequenceCounter % 95);
}

// Writes SOH LEN SEQ CMD text ENQ BCC ETX into `frame` (room for length + 10 bytes) for the
// request numbered `sequenceCounter`; returns the frame's length.
std::size_t buildRequestFrame(char* frame, std::uint8_t sequenceCounter, int command,
                              const char* text, std::size_t length);

}  // namespace reglink
