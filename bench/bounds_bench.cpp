// The longest one exchange lasts under each of the link's bounds, on pseudo-terminals: a peer
// on the master side does what the bound is there for, and the link on the slave side runs one
// 80h exchange at 9600 baud. Wall time of the exchange next to its bound, the link thread's CPU.
// One iteration each: the endless SYN train alone takes over a minute.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "link/reglink.h"
#include "platform/serial/posix/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kBaud = 9600;
constexpr std::size_t kRequestBytes = 17;  // 80h with the password field

// The far end of the line: sends `pattern` over and over, a byte every `period` (zero: as fast
// as the terminal takes it; empty pattern: nothing), and drops whatever the link sends.
class Peer {
 public:
  Peer(int master, std::string pattern, std::chrono::microseconds period)
      : master_(master),
        pattern_(std::move(pattern)),
        period_(period),
        thread_([this] { run(); }) {}
  ~Peer() {
    stop_ = true;
    thread_.join();
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

 private:
  void run() {
    std::size_t next = 0;
    char buffer[256];
    while (!stop_) {
      while (::read(master_, buffer, sizeof buffer) > 0) {
      }
      if (pattern_.empty() || period_ == period_.zero()) {
        // Waits for room (or for the link's request), never spinning.
        pollfd entry{master_, static_cast<short>(pattern_.empty() ? POLLIN : POLLOUT), 0};
        poll(&entry, 1, 50);
        if (pattern_.empty() || (entry.revents & POLLOUT) == 0) continue;
        const ssize_t n = ::write(master_, pattern_.data() + next, pattern_.size() - next);
        if (n > 0) next = (next + static_cast<std::size_t>(n)) % pattern_.size();
        continue;
      }
      if (::write(master_, &pattern_[next], 1) == 1) next = (next + 1) % pattern_.size();
      std::this_thread::sleep_for(period_);
    }
  }

  int master_;
  std::string pattern_;
  std::chrono::microseconds period_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string everyByteValue() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

void exchangeUnder(benchmark::State& state, const std::string& pattern,
                   std::chrono::microseconds period, bool holdOutput,
                   std::chrono::milliseconds bound) {
  const reglink::TCommandResult* result = nullptr;
  for (auto _ : state) {
    platform::posix::PseudoTerminal pty;
    if (platform::posix::openPseudoTerminal(pty) != platform::kSuccess) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    // Only the slave side's own flow state holds its output; a descriptor opened before the
    // link locks the port reaches it.
    const std::string path = "/dev/" + pty.slaveName;
    const int holder =
        holdOutput ? ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    reglink::RegisterLink link;
    if (link.OpenLink(pty.slaveName.c_str(), kBaud) == -1) {
      state.SkipWithError("the port did not open");
      return;
    }
    if (holder >= 0) tcflow(holder, TCOOFF);
    {
      Peer peer(pty.master, pattern, period);
      result = link.GetDiagnosticInfo(reglink::kRegisterPassword, nullptr);
    }
    link.CloseLink();
    if (holder >= 0) ::close(holder);
    ::close(pty.master);
  }
  state.counters["bound_ms"] = static_cast<double>(bound.count());
  state.counters["exchange_end"] = result->ExchangeEnd;
  state.counters["bytes_received"] = result->ReceivedCount;
}

constexpr auto kNeverQuietBound = reglink::kAnswerWindow + reglink::kSilentRead;

void BM_Silence(benchmark::State& state) {
  exchangeUnder(state, "", 0us, false, reglink::kSilentRead * reglink::kSilentReadsBeforeGivingUp);
}
void BM_StreamNeverQuiet(benchmark::State& state) {
  exchangeUnder(state, "$GPGGA,0*47\r\n", 30ms, false, kNeverQuietBound);
}
void BM_GarbageFlood(benchmark::State& state) {
  exchangeUnder(state, everyByteValue(), 0us, false, kNeverQuietBound);
}
void BM_EndlessSynTrain(benchmark::State& state) {
  exchangeUnder(state, "\x16", 10ms, false, reglink::kKeepAliveLimit + kNeverQuietBound);
}
void BM_OutputHeld(benchmark::State& state) {
  const auto bound =
      std::chrono::milliseconds(reglink::writeMillisecondsPerByte(kBaud) * kRequestBytes) +
      reglink::kSendSlack;
  exchangeUnder(state, "", 0us, true, bound);
}

BENCHMARK(BM_Silence)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamNeverQuiet)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GarbageFlood)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutputHeld)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndlessSynTrain)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
