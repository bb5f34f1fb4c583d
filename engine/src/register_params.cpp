/*
 * Reads the register's parameters from an answer. Field 0 must be a search speed, and it must
 * equal the speed the caller says is the present one. Fields 1 onward are then read, each in the
 * base kFieldBases gives it, into RegisterParams. Any failure gives nullopt, with the problem's
 * text and its kind set for the caller.
 */
#include "engine/register_params.h"

#include <iterator>

#include "engine/number_reading.h"
#include "engine/send_rules.h"

namespace engine {

namespace {
// kFieldBases[i] is the base of field i + 1, and it needs at least as many entries as
// RegisterParams holds.
enum class Base { Decimal, Hex };
constexpr Base kFieldBases[] = {Base::Decimal, Base::Hex, Base::Hex,
                                Base::Hex,     Base::Hex, Base::Decimal};
}  // namespace

// Gives an empty view when the index is negative, at or past FieldCount, past the Fields array, or
// its pointer is null. A missing field thus reads as "", which neither number reader accepts.
std::string_view answerField(const reglink::TCommandResult& result, int index) {
  const bool carried = index >= 0 && index < result.FieldCount &&
                       index < static_cast<int>(std::size(result.Fields)) &&
                       result.Fields[index] != nullptr;
  // By its length: a 00h byte inside a field is kept, to be shown escaped, not cut off.
  return carried ? std::string_view(result.Fields[index], result.FieldLengths[index]) : "";
}

std::optional<RegisterParams> readRegisterParams(const reglink::TCommandResult& answer,
                                                 int lineSpeed, std::string& problem,
                                                 ParamsProblem& kind) {
  const std::string_view speedText = answerField(answer, 0);
  const std::optional<std::int32_t> speed = readDecimal(speedText);
  // Set first, so that every early return reports Unreadable unless the speed mismatch changes it.
  kind = ParamsProblem::Unreadable;
  if (!speed || !isLineSpeed(*speed)) {
    problem = "field 0 \"" + std::string(speedText) + "\" is not one of the line speeds (" +
              lineSpeedList() + ")";
    return std::nullopt;
  }
  // For example, an answer "9600" when 19200 is passed gives OtherSpeed; the caller maps that to a
  // speed mismatch.
  if (*speed != lineSpeed) {
    kind = ParamsProblem::OtherSpeed;
    problem = "field 0 \"" + std::string(speedText) + "\" is not the line's speed " +
              std::to_string(lineSpeed);
    return std::nullopt;
  }
  RegisterParams params{};
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int field = static_cast<int>(i) + 1;
    const std::string_view text = answerField(answer, field);
    std::optional<std::int32_t> value;
    if (kFieldBases[i] == Base::Decimal) {
      value = readDecimal(text);
    } else if (const std::optional<std::uint32_t> bits = readHex(text)) {
      // For example, "FFFFFFFF" is stored as -1, with the bits unchanged.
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
  // The problem is cleared and the kind set to None on success only; a failure leaves the text
  // describing the first bad field.
  problem.clear();
  kind = ParamsProblem::None;
  return params;
}

}  // namespace engine
