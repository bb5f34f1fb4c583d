#include <benchmark/benchmark.h>

#include "platform/system/open_files.h"

// The entry point of the benchmarks that open many ports at once: with the simulator's side and
// the tool's they pass the usual soft limit of open files.
int main(int argc, char** argv) {
  platform::raiseOpenFileLimit();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
