// Many ports at once: every port gets its report, in order, whatever threads could start.
#include "engine/port_scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "engine_fixture.h"
#include "link/protocol.h"

namespace engine {
namespace {

using enginetest::devicePath;
using platform::fake::FakeSerialPorts;

// The fake's port table is not for several threads; its devices are, one thread each.
class SharedPorts : public platform::SerialPorts {
 public:
  explicit SharedPorts(FakeSerialPorts& ports) : ports_(ports) {}
  // The scan's workers open ports from several threads, so each open is made under the mutex
  // before it reaches the fake's port table.
  std::unique_ptr<platform::SerialDevice> open(std::string_view deviceName,
                                               platform::SysError& error) override {
    const std::lock_guard lock(mutex_);
    return ports_.open(deviceName, error);
  }

 private:
  FakeSerialPorts& ports_;
  std::mutex mutex_;
};

// Five ports: a register, a busy port, two silent ones and a register that answers with an
// error code; their outcomes in that order.
struct MixedPorts {
  // Each register expects SEQ 21h, the first request of a fresh link; busy fails to open, the
  // quiet ports have no expectation, and odd answers with code 0006.
  MixedPorts() {
    ports.add(devicePath("reg"))
        .expect(
            enginetest::requestFrame(0x21, reglink::kDiagnosticInfo, enginetest::kPassword),
            enginetest::answerFrame(0x21, reglink::kDiagnosticInfo, "0000", enginetest::kIdentity));
    ports.failOpen(devicePath("busy"), platform::kErrorBusy);
    ports.add(devicePath("quiet1"));
    ports.add(devicePath("quiet2"));
    ports.add(devicePath("odd"))
        .expect(enginetest::requestFrame(0x21, reglink::kDiagnosticInfo, enginetest::kPassword),
                enginetest::answerFrame(0x21, reglink::kDiagnosticInfo, "0006", ""));
  }
  // Checks that report i is for names[i] and gathers the outcomes in that order.
  std::vector<Outcome> outcomesOf(const std::vector<PortReport>& reports) const {
    std::vector<Outcome> outcomes;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].port, names[i]);
      outcomes.push_back(reports[i].outcome);
    }
    return outcomes;
  }
  FakeSerialPorts ports;
  SharedPorts shared{ports};
  const std::vector<std::string> names = {"reg", "busy", "quiet1", "quiet2", "odd"};
  const std::vector<Outcome> expected = {Outcome::Found, Outcome::PortUnusable, Outcome::Silent,
                                         Outcome::Silent, Outcome::Incorrect};
};

TEST(ScanPorts, OneAfterTheOtherInTheCallerReportsInTheOrderGiven) {
  MixedPorts mixed;
  std::vector<std::string> done;
  SearchSettings settings;
  settings.onPortDone = [&](const PortReport& report) { done.push_back(report.port); };
  int started = 0;
  // Wraps startThread so the test can count how many threads the scan started.
  const auto counting = [&](platform::ThreadGroup& threads, std::function<void()> work) {
    ++started;
    startThread(threads, std::move(work));
  };

  // With parallelism 1 the caller does all the work: no thread starts, and onPortDone sees the
  // ports in the given order.
  const auto reports = scanPorts(mixed.shared, mixed.names, settings, 1, counting);

  EXPECT_EQ(mixed.outcomesOf(reports), mixed.expected);
  EXPECT_EQ(done, mixed.names);
  EXPECT_EQ(started, 0);
}

TEST(ScanPorts, StartsNoMoreThreadsThanTheBoundAndNoMoreThanThereArePorts) {
  // Parallelism 32 against five ports starts 4 threads and 3 starts 2, because the caller is one
  // of the workers.
  for (const std::size_t parallelism : {2u, 3u, 32u}) {
    MixedPorts mixed;
    std::size_t started = 0;
    const auto counting = [&](platform::ThreadGroup& threads, std::function<void()> work) {
      ++started;
      startThread(threads, std::move(work));
    };

    const auto reports = scanPorts(mixed.shared, mixed.names, {}, parallelism, counting);

    EXPECT_EQ(mixed.outcomesOf(reports), mixed.expected) << parallelism;
    // The caller is one of the workers.
    EXPECT_EQ(started, std::min(parallelism, mixed.names.size()) - 1) << parallelism;
  }
}

TEST(ScanPorts, AThreadThatCannotStartLosesNoPort) {
  // startable 0 makes the first start throw; 1 lets one thread start and makes the second throw.
  for (const int startable : {0, 1}) {
    MixedPorts mixed;
    int attempts = 0;
    const auto failing = [&](platform::ThreadGroup& threads, std::function<void()> work) {
      // The post-increment compares the count before this attempt: with startable 1, attempt 0
      // passes and attempt 1 throws.
      if (attempts++ >= startable) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      startThread(threads, std::move(work));
    };

    // Parallelism 4 would start three threads, so each failure leaves ports that the remaining
    // workers must still take.
    const auto reports = scanPorts(mixed.shared, mixed.names, {}, 4, failing);

    EXPECT_EQ(mixed.outcomesOf(reports), mixed.expected) << startable;
    // The attempt count shows that the scan stops starting threads after the first failure.
    EXPECT_EQ(attempts, startable + 1);  // no further start after the first failure
  }
}

}  // namespace
}  // namespace engine
