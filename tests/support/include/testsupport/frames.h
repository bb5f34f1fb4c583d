#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/frames.h"

namespace testsupport {

using Status = std::array<std::uint8_t, 6>;
inline constexpr Status kQuietStatus = {0x40, 0x40, 0x40, 0x40, 0x40, 0x40};
// A fresh link's first request carries SEQ 21h, its second 22h, and so on.
inline constexpr std::uint8_t kFirstSeq = 0x21;

// A control byte (link/protocol.h) as it stands on the line.
inline std::string byteText(std::uint8_t byte) { return std::string(1, static_cast<char>(byte)); }

// An answer frame as a register sends it, built by the simulator's own builder, whose bytes the
// simulator's tests pin down literally.
inline std::string answerFrame(std::uint8_t seq, std::uint8_t command, std::string_view code,
                               std::string_view data, const Status& status = kQuietStatus) {
  return sim::buildAnswer(seq, command, code, data, status);
}

}  // namespace testsupport
