#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The one reading of numbers from texts: answer fields and the speeds a user types. A text is
// read completely or refused; nothing reads as a silent 0 and nothing is clamped.
namespace engine {

// A whole decimal number: an optional sign, then digits, nothing else, within 32 bits signed.
std::optional<std::int32_t> readDecimal(std::string_view text);

// A hexadecimal number: digits 0-9, A-F or a-f and nothing else (no blanks, sign or prefix),
// worth at most FFFFFFFF. Leading zeros do not count against that.
std::optional<std::uint32_t> readHex(std::string_view text);

}  // namespace engine
