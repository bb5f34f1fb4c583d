#pragma once

#include <ostream>

#include "platform/serial/serial_device.h"

namespace cli {

// Exit statuses of speedconf-cli.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNothingFound = 1;  // no register found, or the register refused
inline constexpr int kExitUsage = 2;         // bad usage or bad input
inline constexpr int kExitInternalError =
    3;                                     // the tool itself failed: nothing is known of the till
inline constexpr int kExitOutputLost = 4;  // standard output or error could not be written

// Runs speedconf-cli on its arguments and returns its exit status. Results go to `out`; errors,
// progress (only when `errIsTerminal`) and the trace go to `err`; both are flushed before it
// returns, and a write that failed on either makes the status kExitOutputLost. Never throws.
int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool errIsTerminal);
// The same with the links opening their ports through `ports` (tests replay a stored line).
// The program starts its run (reglink::startRun) before either.
int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool errIsTerminal, platform::SerialPorts& ports);

}  // namespace cli
