#include <iostream>

#include "cli/command_line.h"
#include "link/run_sequence.h"
#include "platform/system/open_files.h"
#include "platform/system/terminal.h"

int main(int argc, char** argv) {
  const platform::Utf8StandardStreams consoles;
  // A scan searches every port at once, as far as descriptors allow: the hard limit is ours to
  // take.
  platform::raiseOpenFileLimit();
  reglink::startRun();  // before any link: no late answer of an earlier run passes as ours
  return cli::runCommandLine(argc, argv, std::cout, std::cerr, platform::standardErrorIsTerminal());
}
