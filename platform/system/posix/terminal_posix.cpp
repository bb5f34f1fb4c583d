#include <unistd.h>

#include "platform/system/terminal.h"

namespace platform {

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// A POSIX terminal reads UTF-8 as it is.
struct Utf8StandardStreams::Consoles {};
Utf8StandardStreams::Utf8StandardStreams() = default;
Utf8StandardStreams::~Utf8StandardStreams() = default;

}  // namespace platform
