// The one reading of numbers: a text reads completely as its number or not at all.
#include "engine/number_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/register_params.h"
#include "engine_fixture.h"

namespace engine {
namespace {

// A text and the value readDecimal must give; nullopt means it must reject the text.
struct DecimalCase {
  std::string_view text;
  std::optional<std::int32_t> value;
};

TEST(ReadDecimal, AcceptsOnlyTextThatIsWhollyTheNumber) {
  // A single leading sign and leading zeros are accepted, and both int32 bounds read exactly.
  // "80000000" is eighty million here, not hex. Whitespace, a 0x prefix, a lone or doubled sign, a
  // fraction and one past the maximum (2147483648) are all rejected. The minimum is written
  // -2147483647 - 1 because the literal 2147483648 does not fit in int.
  const DecimalCase cases[] = {
      {"9600", 9600},
      {"0", 0},
      {"-5", -5},
      {"+7", 7},
      {"05", 5},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"80000000", 80000000},
      {"", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"12a", std::nullopt},
      {"0x10", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"1.5", std::nullopt},
      {"2147483648", std::nullopt},
      {"FFFFFFFFFF", std::nullopt},
      {"ZZZZ", std::nullopt},
  };
  // The quotes make the empty and space-padded texts visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(readDecimal(c.text), c.value) << '"' << c.text << '"';
}

// A text and the value readHex must give; nullopt means it must reject the text.
struct HexCase {
  std::string_view text;
  std::optional<std::uint32_t> value;
};

TEST(ReadHex, AcceptsOnlyHexDigitsWorthAtMost32Bits) {
  // No sign, no 0x prefix and no spaces are taken, and only significant digits count toward the 32
  // bits: twelve digits of 0000000000FF read as 0xFF.
  const HexCase cases[] = {
      {"1A", 0x1A},
      {"1a", 0x1A},  // either case
      {"001A", 0x1A},
      {"1AB", 0x1AB},  // wider than its field: written back in full
      {"7FFFFFFF", 0x7FFFFFFF},
      {"80000000", 0x80000000u},
      {"FFFFFFFF", 0xFFFFFFFFu},
      {"0000000000FF", 0xFF},        // leading zeros are worth nothing
      {"FFFFFFFFFF", std::nullopt},  // more than 32 bits: never clamped, never wrapped
      {"", std::nullopt},            // never a silent 0
      {"ZZZZ", std::nullopt},
      {"12;", std::nullopt},
      {"1G2", std::nullopt},
      {" 2", std::nullopt},
      {"0x10", std::nullopt},
      {"-1A", std::nullopt},
      {"+2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(readHex(c.text), c.value) << '"' << c.text << '"';
}

struct ParamsCase {
  std::vector<std::string> fields;  // the 28h answer's, speed first
  std::optional<RegisterParams> params;
  std::string problem;
};

TEST(ReadRegisterParams, ReadsFieldsOneAndSixAsDecimalTheOthersAsHexOrNothing) {
  // Fields 1 and 6 are decimal and fields 2 to 5 hex. The second row shows that fields past the
  // seventh are ignored, and that hex 80000000 and FFFFFFFF land as INT32_MIN and -1 in the signed
  // fields. A missing field 6 is reported as the empty text "".
  const ParamsCase cases[] = {
      {{"9600", "1", "1A", "02", "00", "10", "05"}, RegisterParams{1, 0x1A, 2, 0, 0x10, 5}, ""},
      {{"9600", "-3", "001a", "ff", "80000000", "FFFFFFFF", "7", "extra"},
       RegisterParams{-3, 0x1A, 0xFF, INT32_MIN, -1, 7},
       ""},
      {{"9600", "1", "1A", "02", "00", "10"},
       std::nullopt,
       "field 6 \"\" is not a whole decimal number"},
      {{"9600", "1A", "1", "1", "1", "1", "1"},
       std::nullopt,
       "field 1 \"1A\" is not a whole decimal number"},
      {{"9600", "1", "1", "ZZZZ", "1", "1", "1"},
       std::nullopt,
       "field 3 \"ZZZZ\" is not a hexadecimal number of at most 32 bits"},
      {{"9600", "1", "1", "1", "FFFFFFFFFF", "1", "1"},
       std::nullopt,
       "field 4 \"FFFFFFFFFF\" is not a hexadecimal number of at most 32 bits"},
      {{"9600", "1", "", "1", "1", "1", "1"},
       std::nullopt,
       "field 2 \"\" is not a hexadecimal number of at most 32 bits"},
      // The speed field: one of the line speeds, and the one the line is at (9600 here).
      {{"FAST", "1", "1A", "02", "00", "10", "05"},
       std::nullopt,
       "field 0 \"FAST\" is not one of the line speeds (4800, 9600, 19200, 38400, 57600, 115200)"},
      {{"", "1", "1A", "02", "00", "10", "05"},
       std::nullopt,
       "field 0 \"\" is not one of the line speeds (4800, 9600, 19200, 38400, 57600, 115200)"},
      {{"12345", "1", "1A", "02", "00", "10", "05"},
       std::nullopt,
       "field 0 \"12345\" is not one of the line speeds (4800, 9600, 19200, 38400, 57600, 115200)"},
      {{"19200", "1", "1A", "02", "00", "10", "05"},
       std::nullopt,
       "field 0 \"19200\" is not the line's speed 9600"},
  };
  for (const auto& c : cases) {
    const enginetest::Result answer(0, "0000", c.fields);
    // Starts as "stale" to show that the problem text is overwritten, with "" on success.
    std::string problem = "stale";
    ParamsProblem kind = ParamsProblem::None;
    // 9600 is the line's current speed, against which field 0 is checked.
    EXPECT_EQ(readRegisterParams(answer.result, 9600, problem, kind), c.params) << c.fields[0];
    EXPECT_EQ(problem, c.problem);
    // OtherSpeed only for 19200, a listed speed that is not the line's; a speed outside the list,
    // such as 12345 or FAST, counts as Unreadable like any other bad field.
    EXPECT_EQ(kind, c.fields[0] == "19200" ? ParamsProblem::OtherSpeed
                    : c.params.has_value() ? ParamsProblem::None
                                           : ParamsProblem::Unreadable);
  }
}

}  // namespace
}  // namespace engine
