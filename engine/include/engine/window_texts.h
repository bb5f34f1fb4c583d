#pragma once

#include <string>
#include <string_view>

#include "engine/answer_judgement.h"
#include "engine/port_search.h"

namespace engine {

// The window's words (code page 1251) for a reason, in the style of its messages.
std::string_view windowReasonText(Reason reason);

// Why a port's device answers as it does, for the window's entry: the reason, and for an error
// code the code with the register's own message; for a port that did not open, why, with the
// processes that hold it where the system tells.
std::string windowReasonOf(const PortReport& report);

}  // namespace engine
