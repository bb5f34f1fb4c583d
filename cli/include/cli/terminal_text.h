#pragma once

#include <string>
#include <string_view>

namespace cli {

// UTF-8 text as a terminal may show it: control characters (C0, DEL, C1) and bytes that are no
// UTF-8 become \xNN, a backslash becomes \\, so that what a register or a port name carries can
// neither move the cursor nor change the terminal's state, and reads back unambiguously.
std::string terminalText(std::string_view utf8);

}  // namespace cli
