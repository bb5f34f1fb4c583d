#pragma once

#include <memory>

namespace platform {

// Whether the process's standard error is an interactive terminal (a console on Windows), where
// a progress line that rewrites itself is welcome; a pipe or a file gets none.
bool standardErrorIsTerminal();

// While it lives, the UTF-8 text written to std::cout and std::cerr shows right on a Windows
// console whatever its code page (866 on a Russian Windows): there it goes out as UTF-16. A
// file, a pipe or a POSIX terminal gets the UTF-8 bytes as they are.
class Utf8StandardStreams {
 public:
  Utf8StandardStreams();
  ~Utf8StandardStreams();
  Utf8StandardStreams(const Utf8StandardStreams&) = delete;
  Utf8StandardStreams& operator=(const Utf8StandardStreams&) = delete;

 private:
  struct Consoles;
  std::unique_ptr<Consoles> consoles_;
};

}  // namespace platform
