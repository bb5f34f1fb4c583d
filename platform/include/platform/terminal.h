#pragma once

namespace platform {

// Whether the process's standard error is an interactive terminal (a console on Windows), where
// a progress line that rewrites itself is welcome; a pipe or a file gets none.
bool standardErrorIsTerminal();

}  // namespace platform
