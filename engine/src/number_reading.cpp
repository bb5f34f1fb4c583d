#include "engine/number_reading.h"

#include <charconv>

namespace engine {

std::optional<std::int32_t> readDecimal(std::string_view text) {
  // from_chars takes no '+'; "+-1" stays refused.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> readHex(std::string_view text) {
  // from_chars takes neither a sign nor a "0x" prefix for an unsigned number, nor any blank.
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace engine
