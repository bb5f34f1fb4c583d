// What looking for a port's holders costs with many other processes on the machine: N idle
// processes, each with the same 24 descriptors (pipes, a regular file, a character device), as
// a till's services, shells and daemons have. The first open of a free port looks once, and a
// reopen that nobody else's open came between keeps that look; a silent port in a scan is opened
// six times (one per speed), a 64-port scan opens them at once. "passes" counts the passes over
// /proc.
// One size alone: ./holders_bench --benchmark_filter='/3000'
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/port_scan.h"
#include "platform/serial/serial_device.h"
#include "platform/system/open_files.h"
#include "process_table.h"
#include "sim/idle_ports.h"

namespace {

constexpr int kDescriptorsEach = 24;

// Processes that hold their descriptors until the benchmark ends (or dies).
class IdleProcesses {
 public:
  explicit IdleProcesses(int count) {
    std::vector<int> fds;
    int pipes[2];
    for (int i = 0; i < kDescriptorsEach / 3 && ::pipe(pipes) == 0; ++i) {
      fds.push_back(pipes[0]);
      fds.push_back(pipes[1]);
    }
    while (static_cast<int>(fds.size()) < kDescriptorsEach * 5 / 6)
      fds.push_back(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    while (static_cast<int>(fds.size()) < kDescriptorsEach)
      fds.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const pid_t parent = ::getpid();
    for (int i = 0; i < count; ++i) {
      const pid_t child = ::fork();
      if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) _exit(0);
        for (;;) ::pause();
      }
      if (child > 0) children_.push_back(child);
    }
    for (const int fd : fds) ::close(fd);
  }
  ~IdleProcesses() {
    for (const pid_t child : children_) ::kill(child, SIGKILL);
    for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
  }
  IdleProcesses(const IdleProcesses&) = delete;
  IdleProcesses& operator=(const IdleProcesses&) = delete;

 private:
  std::vector<pid_t> children_;
};

// Opens and closes a free port. `firstOpen`: a pseudo-terminal of its own each time, so each open
// watches a new node and looks once for holders; else the same port again, whose look is kept
// while nobody else opens it.
void openFreePort(benchmark::State& state, bool firstOpen) {
  const IdleProcesses others(static_cast<int>(state.range(0)));
  auto port = std::make_unique<sim::SilentPort>();
  platform::SysError error = platform::kSuccess;
  const auto open = [&] {
    if (platform::systemSerialPorts().open("/dev/" + port->portName(), error) == nullptr)
      state.SkipWithError("the port did not open");
  };
  if (!firstOpen) open();
  const std::uint64_t passes = platform::posix::processTablePasses();
  for (auto _ : state) {
    if (firstOpen) {
      state.PauseTiming();
      port = std::make_unique<sim::SilentPort>();
      state.ResumeTiming();
    }
    open();
  }
  state.counters["processes"] = static_cast<double>(state.range(0));
  state.counters["passes"] =
      benchmark::Counter(static_cast<double>(platform::posix::processTablePasses() - passes),
                         benchmark::Counter::kAvgIterations);
}

void BM_FirstOpen(benchmark::State& state) { openFreePort(state, true); }
void BM_Reopen(benchmark::State& state) { openFreePort(state, false); }

// A scan of silent ports: six one-second waits each, all ports at once.
void BM_ScanSilentPorts(benchmark::State& state) {
  const IdleProcesses others(static_cast<int>(state.range(0)));
  std::vector<std::unique_ptr<sim::SilentPort>> silent;
  std::vector<std::string> names;
  for (int i = 0; i < state.range(1); ++i)
    names.push_back(silent.emplace_back(std::make_unique<sim::SilentPort>())->portName());
  const std::size_t atOnce = engine::portsAtOnce(platform::freeDescriptors());
  const std::uint64_t passes = platform::posix::processTablePasses();
  for (auto _ : state) {
    const auto reports =
        engine::scanPorts(platform::systemSerialPorts(), names, engine::SearchSettings{}, atOnce);
    for (const auto& report : reports) {
      if (report.outcome != engine::Outcome::Silent) state.SkipWithError("a port was not silent");
    }
  }
  state.counters["processes"] = static_cast<double>(state.range(0));
  state.counters["ports"] = static_cast<double>(state.range(1));
  state.counters["passes"] = static_cast<double>(platform::posix::processTablePasses() - passes);
}

BENCHMARK(BM_FirstOpen)->Arg(0)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reopen)->Arg(0)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSilentPorts)
    ->Args({0, 1})
    ->Args({3000, 1})
    ->Args({0, 64})
    ->Args({3000, 64})
    ->Args({0, 1024})
    ->Args({3000, 1024})
    ->Iterations(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
