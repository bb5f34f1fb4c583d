// A scan of silent ports, every port at once as far as the descriptors allow, and eight one
// after the other. A silent port costs six one-second waits, so one port takes about 6 s; a scan
// of any number at once should cost little more than that.
// The sizes run smallest first, so the peak memory counter (the process's peak so far) is each
// size's own. One size alone: ./scan_bench --benchmark_filter='Parallel/1024/'
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/port_scan.h"
#include "platform/serial/serial_device.h"
#include "platform/system/open_files.h"
#include "sim/sim.h"

namespace {

// How long the calling thread has been ready to run but waiting for a core, from the kernel's
// scheduler statistics: on a busy machine this, not the scan's own work, is what a scan of many
// ports waits for.
double queuedMilliseconds() {
  std::ifstream file("/proc/thread-self/schedstat");
  double running = 0;
  double queued = 0;
  file >> running >> queued;
  return queued / 1e6;
}

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux counts kilobytes
}

void scanSilentPorts(benchmark::State& state, bool parallel) {
  const auto portCount = static_cast<std::size_t>(state.range(0));
  std::vector<std::unique_ptr<sim::SilentPort>> silent;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < portCount; ++i) {
    names.push_back(silent.emplace_back(std::make_unique<sim::SilentPort>())->portName());
  }
  // The simulator's side of every port is open by now, as the tool's other files are in a scan.
  const std::size_t atOnce = parallel ? engine::portsAtOnce(platform::freeDescriptors()) : 1;
  // Each thread searches one port when all run at once, so its statistics are that port's; the
  // caller's count from before the scan.
  std::mutex mutex;
  std::vector<double> queued;
  engine::SearchSettings settings;
  const std::thread::id caller = std::this_thread::get_id();
  const double callerQueued = queuedMilliseconds();
  settings.onPortDone = [&](const engine::PortReport&) {
    const bool onCaller = std::this_thread::get_id() == caller;
    const double milliseconds = queuedMilliseconds() - (onCaller ? callerQueued : 0.0);
    const std::lock_guard lock(mutex);
    queued.push_back(milliseconds);
  };
  for (auto _ : state) {
    const auto reports = engine::scanPorts(platform::systemSerialPorts(), names, settings, atOnce);
    for (const auto& report : reports) {
      if (report.outcome != engine::Outcome::Silent) state.SkipWithError("a port was not silent");
    }
  }
  state.counters["ports"] = static_cast<double>(portCount);
  state.counters["at_once"] = static_cast<double>(std::min(atOnce, portCount));
  state.counters["peak_MB"] = peakResidentMegabytes();
  if (parallel) {
    std::sort(queued.begin(), queued.end());
    state.counters["queued_median_ms"] = queued[queued.size() / 2];
    state.counters["queued_max_ms"] = queued.back();
  }
}

void BM_ScanSilentPortsParallel(benchmark::State& state) { scanSilentPorts(state, true); }
void BM_ScanSilentPortsSequential(benchmark::State& state) { scanSilentPorts(state, false); }

// One iteration each: a run is seconds of real waiting, not a hot loop.
BENCHMARK(BM_ScanSilentPortsParallel)
    ->Arg(1)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1024)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSilentPortsSequential)
    ->Arg(8)
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
