#pragma once

#include <optional>
#include <string>

#include "link/command_result.h"

namespace engine {

// Whether the line speed means anything on `port`, as far as its driver tells: on a virtual COM
// port (USB CDC-ACM) it is only a request that never reaches a UART, so its register answers at
// any speed. Empty where the system names no driver (a pseudo-terminal).
std::optional<bool> lineSpeedAppliesOn(const std::string& port);

// The speed the register reports itself set to, field 0 of a sound 28h answer; empty where the
// answer is not sound or the field is no line speed.
std::optional<int> reportedSpeed(const reglink::TCommandResult& answer28);

// What is said of a register on a port whose line speed does not apply: in English for the
// command line, and in the window's words (code page 1251).
std::string lineSpeedNote(std::optional<int> registerSpeed);
std::string windowLineSpeedNote(std::optional<int> registerSpeed);

}  // namespace engine
