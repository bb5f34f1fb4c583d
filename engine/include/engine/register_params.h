#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/command_result.h"

namespace engine {

// Parameters 2 to 7 of command 27h: the register's own settings as its 28h answer carries them
// in fields 1 to 6 (field 0 is its speed). Fields 1 and 6 are decimal, 2 to 5 hexadecimal; 27h
// writes each back in the same base, so a value read here goes back unchanged (a hexadecimal
// field of 80000000 travels as the same 32 bits).
using RegisterParams = std::array<std::int32_t, 6>;

// Answer field `index` as text; a field that the answer does not carry is empty.
std::string_view answerField(const reglink::TCommandResult& result, int index);

// Why a 28h answer's fields do not read.
enum class ParamsProblem { None, Unreadable, OtherSpeed };

// Every field read completely as its number, or nothing: then `problem` names the field and its
// text (code page 1251, as the register sent it). Field 0, the register's speed, must read as
// one of the line speeds and as `lineSpeed`, the speed the line is at: an answer that says
// otherwise is no answer to trust with 27h.
std::optional<RegisterParams> readRegisterParams(const reglink::TCommandResult& answer,
                                                 int lineSpeed, std::string& problem,
                                                 ParamsProblem& kind);

}  // namespace engine
