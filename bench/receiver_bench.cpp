// The link's own cost per answer byte, on the fake device (no line, no waiting), and the number
// of allocations one exchange makes (operator new counted around SendCommand only).
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "link/protocol.h"
#include "link/reglink.h"
#include "platform/serial/fake/fake_serial_device.h"
#include "sim/frames.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

}  // namespace

void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A diagnostic answer with eleven fields, as a register sends it to the request with `seq`.
std::string DiagnosticAnswer(std::size_t dataLength, char seq) {
  std::string data;
  while (data.size() + 8 <= dataLength) data += "FIELD12;";
  data.resize(dataLength, 'x');
  const std::array<std::uint8_t, 6> quiet = {0x40, 0x40, 0x40, 0x40, 0x40, 0x40};
  return sim::buildAnswer(static_cast<std::uint8_t>(seq), reglink::kDiagnosticInfo, "0000", data,
                          quiet);
}

void BM_ExchangeOnFakeDevice(benchmark::State& state) {
  // The answer echoes its request's SEQ, so there is one for each of the 95 SEQ values.
  std::vector<std::string> answers;
  for (int seq = 0x20; seq < 0x20 + 95; ++seq) {
    answers.push_back(
        DiagnosticAnswer(static_cast<std::size_t>(state.range(0)), static_cast<char>(seq)));
  }
  const auto answerToNext = [&answers](const reglink::RegisterLink& link) -> const std::string& {
    return answers[static_cast<std::size_t>((link.state().SequenceCounter + 1) % 256 % 95)];
  };
  const std::string& answer = answers[0];
  platform::fake::FakeSerialPorts ports;
  auto& device = ports.add(std::string(platform::deviceNamePrefix()) + "ttyS0");
  device.keepRecords(false);
  reglink::RegisterLink link(ports);
  link.OpenLink("ttyS0", 115200);
  // One exchange first, so that the fake's reusable buffers have their size before counting.
  device.arrive(answerToNext(link), std::chrono::milliseconds(1));
  link.GetDiagnosticInfo(reglink::kRegisterPassword, nullptr);

  long exchanges = 0;
  long failures = 0;
  gAllocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    device.arrive(answerToNext(link), std::chrono::milliseconds(1));
    state.ResumeTiming();
    gCounting = true;
    const reglink::TCommandResult* result =
        link.GetDiagnosticInfo(reglink::kRegisterPassword, nullptr);
    gCounting = false;
    failures += result->Flags != 0 ? 1 : 0;
    ++exchanges;
    benchmark::DoNotOptimize(result);
  }
  const auto bytes = static_cast<double>(answer.size()) * static_cast<double>(exchanges);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["answer_bytes"] = static_cast<double>(answer.size());
  state.counters["ns_per_byte"] =
      benchmark::Counter(bytes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_exchange"] =
      static_cast<double>(gAllocations.load()) / static_cast<double>(exchanges);
  state.counters["failed_exchanges"] = static_cast<double>(failures);
}
BENCHMARK(BM_ExchangeOnFakeDevice)->Arg(4)->Arg(100)->Arg(207);

}  // namespace

BENCHMARK_MAIN();
