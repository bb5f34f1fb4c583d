#include "engine/register_params.h"

#include <iterator>

#include "engine/number_reading.h"

namespace engine {

namespace {
enum class Base { Decimal, Hex };
constexpr Base kFieldBases[] = {Base::Decimal, Base::Hex, Base::Hex,
                                Base::Hex,     Base::Hex, Base::Decimal};
}  // namespace

std::string_view answerField(const reglink::TCommandResult& result, int index) {
  const bool carried = index >= 0 && index < result.FieldCount &&
                       index < static_cast<int>(std::size(result.Fields)) &&
                       result.Fields[index] != nullptr;
  return carried ? result.Fields[index] : "";
}

std::optional<RegisterParams> readRegisterParams(const reglink::TCommandResult& answer,
                                                 std::string& problem) {
  RegisterParams params{};
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int field = static_cast<int>(i) + 1;
    const std::string_view text = answerField(answer, field);
    std::optional<std::int32_t> value;
    if (kFieldBases[i] == Base::Decimal) {
      value = readDecimal(text);
    } else if (const std::optional<std::uint32_t> bits = readHex(text)) {
      value = static_cast<std::int32_t>(*bits);  // 27h writes the same 32 bits back in hex
    }
    if (!value) {
      problem = "field " + std::to_string(field) + " \"" + std::string(text) + "\" is not " +
                (kFieldBases[i] == Base::Decimal ? "a whole decimal number"
                                                 : "a hexadecimal number of at most 32 bits");
      return std::nullopt;
    }
    params[i] = *value;
  }
  problem.clear();
  return params;
}

}  // namespace engine
