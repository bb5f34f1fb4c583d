#include <iostream>

#include "cli/command_line.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  const platform::Utf8StandardStreams consoles;
  return cli::runCommandLine(argc, argv, std::cout, std::cerr, platform::standardErrorIsTerminal());
}
