#pragma once

#include <string>
#include <string_view>

// What may be sent to a register, the same for every front end.
namespace engine {

// One of the six line speeds a search tries. A register set to another speed would sit where no
// search looks for it, and a 28h answer whose speed is none of them is no register's.
bool isLineSpeed(long long speed);
// "4800, 9600, 19200, 38400, 57600, 115200", for messages.
std::string lineSpeedList();

// Empty when `password` may go as the first field of every request; else why not. A ";" or a
// control byte would break the frame, and the register's passwords are short.
std::string passwordProblem(std::string_view password);

}  // namespace engine
