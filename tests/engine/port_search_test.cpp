// The search of one port on the fake device's virtual clock: every outcome, then the walk over
// the speeds.
#include "engine/port_search.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "link/protocol.h"
#include "testsupport/frames.h"

namespace engine {
namespace {

using enginetest::answerFrame;
using enginetest::devicePath;
using enginetest::kPassword;
using enginetest::requestFrame;
using platform::fake::FakeSerialDevice;
using platform::fake::FakeSerialPorts;
using std::chrono::milliseconds;
using Pieces = std::vector<FakeSerialDevice::Piece>;

// The request of a fresh link's n-th attempt.
std::string diagnosticRequest(int attempt) {
  return requestFrame(static_cast<std::uint8_t>(0x20 + attempt), reglink::kDiagnosticInfo,
                      kPassword);
}

const std::string kIdentityAnswer =
    answerFrame(0x21, reglink::kDiagnosticInfo, "0000", enginetest::kIdentity);

struct OutcomeCase {
  const char* name;
  Pieces answer;  // to the one request, at 9600; none: silence
  Outcome outcome;
  Reason reason;
  std::string errorCode;
};

TEST(SearchPort, EachWayALineAnswersHasItsOutcome) {
  const std::string half = kIdentityAnswer.substr(0, 20);
  const std::string syn = testsupport::byteText(reglink::SYN);
  const OutcomeCase cases[] = {
      {"sound answer", {{milliseconds(5), kIdentityAnswer}}, Outcome::Found, Reason::None, ""},
      {"SYN keep-alive, then the answer",
       {{milliseconds(5), syn},
        {milliseconds(700), syn},
        {milliseconds(700), syn},
        {milliseconds(700), kIdentityAnswer}},
       Outcome::Found,
       Reason::None,
       ""},
      {"stray bytes, then the answer",
       {{milliseconds(5), "\xFF\x7E" + kIdentityAnswer}},
       Outcome::Found,
       Reason::None,
       ""},
      {"error code",
       {{milliseconds(5), answerFrame(0x21, reglink::kDiagnosticInfo, "0006", "")}},
       Outcome::Incorrect,
       Reason::ErrorCode,
       "0006"},
      {"NAK",
       {{milliseconds(5), testsupport::byteText(reglink::NAK)}},
       Outcome::Incorrect,
       Reason::Rejected,
       ""},
      {"checksum wrong",
       {{milliseconds(5), enginetest::withBadChecksum(kIdentityAnswer)}},
       Outcome::Incorrect,
       Reason::BadChecksum,
       "0000"},
      {"answer to another command",
       {{milliseconds(5), answerFrame(0x21, reglink::kGetRegisterParams, "0000", "9600;")}},
       Outcome::Incorrect,
       Reason::OtherCommand,
       ""},
      {"request echoed",
       {{milliseconds(1), diagnosticRequest(1)}},
       Outcome::Incorrect,
       Reason::Echo,
       ""},
      {"half a frame", {{milliseconds(5), half}}, Outcome::Incorrect, Reason::IncompleteFrame, ""},
      {"bytes that are no frame",
       {{milliseconds(5), "$GPGGA,123519,4807.038,N"}},
       Outcome::Incorrect,
       Reason::NoFrame,
       ""},
      {"the answer after a second of silence",
       {{milliseconds(1100), kIdentityAnswer}},
       Outcome::Silent,
       Reason::Silent,
       ""},
      {"nothing", {}, Outcome::Silent, Reason::Silent, ""},
  };
  for (const auto& c : cases) {
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
    device.expect(diagnosticRequest(1), c.answer);
    SearchSettings settings;
    const int speeds[] = {9600};
    settings.speeds = speeds;
    reglink::RegisterLink link(ports);

    const std::optional<PortReport> report = searchPort(link, "ttyS1", settings);

    ASSERT_TRUE(report) << c.name;
    EXPECT_EQ(report->outcome, c.outcome) << c.name;
    EXPECT_EQ(report->reason, c.reason) << c.name;
    EXPECT_EQ(report->errorCode, c.errorCode) << c.name;
    EXPECT_EQ(report->speed, c.outcome == Outcome::Silent ? 0 : 9600) << c.name;
    if (c.outcome == Outcome::Found) {
      EXPECT_EQ(report->fields[0], "MODEL") << c.name;
      EXPECT_EQ(report->fields[10], "6") << c.name;
    }
    EXPECT_FALSE(ports.isOpen(devicePath("ttyS1"))) << c.name;
  }
}

struct LineCase {
  const char* name;
  std::function<void(FakeSerialDevice&)> line;
  Outcome outcome;
  Reason reason;
  platform::SysError sysError;
};

// Lines that would hold an unbounded exchange for ever: each ends in its bound and decides the
// port at the first speed, so a scan never waits six bounds on it.
TEST(SearchPort, ALineThatWouldHoldTheExchangeDecidesAtTheFirstSpeed) {
  const LineCase cases[] = {
      {"a device that streams",
       [](FakeSerialDevice& d) { d.stream("$GPGGA,123519,4807.038,N\r\n", milliseconds(20)); },
       Outcome::Incorrect, Reason::NeverQuiet, platform::kSuccess},
      {"a flood", [](FakeSerialDevice& d) { d.stream("\xFF\x7E", milliseconds(1)); },
       Outcome::Incorrect, Reason::NeverQuiet, platform::kSuccess},
      {"an endless SYN train",
       [](FakeSerialDevice& d) {
         d.stream(testsupport::byteText(reglink::SYN), milliseconds(500));
       },
       Outcome::Incorrect, Reason::SynOnly, platform::kSuccess},
      {"output held off", [](FakeSerialDevice& d) { d.holdOutput(true); }, Outcome::PortUnusable,
       Reason::WriteTimeout, platform::kErrorTimedOut},
      // Gone before the exchange: its line set-up fails already.
      {"a port that is gone", [](FakeSerialDevice& d) { d.disconnect(EIO); }, Outcome::PortUnusable,
       Reason::LineSetupFailed, platform::SysError(EIO)},
      {"a port that goes under the exchange",
       [](FakeSerialDevice& d) { d.failAt(platform::fake::Call::Read, 1, EIO, true); },
       Outcome::PortUnusable, Reason::PortFailed, platform::SysError(EIO)},
  };
  for (const auto& c : cases) {
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
    c.line(device);
    reglink::RegisterLink link(ports);

    const std::optional<PortReport> report = searchPort(link, "ttyS1", SearchSettings{});

    ASSERT_TRUE(report) << c.name;
    EXPECT_EQ(report->outcome, c.outcome) << c.name;
    EXPECT_EQ(report->reason, c.reason) << c.name;
    EXPECT_EQ(report->sysError, c.sysError) << c.name;
    EXPECT_FALSE(report->message.empty()) << c.name;
    EXPECT_EQ(ports.openRequests().size(), 1u) << c.name;
  }
}

// The port is busy whatever kept it from opening; the message says why in the user's terms,
// and names who holds it where the system tells.
TEST(SearchPort, APortThatDoesNotOpenIsBusyWithItsReasonAndNoFurtherSpeeds) {
  const std::vector<platform::PortHolder> minicom = {{4242, "minicom"}};
  struct Case {
    platform::SysError error;
    std::vector<platform::PortHolder> holders;  // as the system names them
    std::string message;
  };
  const Case cases[] = {
      {platform::kErrorBusy, minicom, "held by 4242 (minicom)"},
      {platform::kErrorBusy, {}, "held by another process"},
      {platform::kErrorNotFound, {}, "no such port (unplugged, or a wrong name)"},
      {platform::kErrorNotSerialPort, {}, "not a serial port"},
#ifndef _WIN32  // Windows answers a refused port as one in use, and has no such group
      {EACCES,
       {},
       "permission denied: add the user to the dialout group (sudo usermod -aG dialout $USER) and "
       "log in again"},
      {EMFILE, {}, "out of resources: too many open files, or no memory"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakeSerialPorts ports;
    ports.failOpen(devicePath("ttyS2"), c.error, c.holders);
    reglink::RegisterLink link(ports);

    const std::optional<PortReport> report = searchPort(link, "ttyS2", SearchSettings{});

    ASSERT_TRUE(report);
    EXPECT_EQ(report->outcome, Outcome::PortUnusable);
    EXPECT_EQ(report->reason, Reason::OpenFailed);
    EXPECT_EQ(report->sysError, c.error);
    EXPECT_EQ(report->message, c.message);
    EXPECT_EQ(report->holders, c.holders);
    EXPECT_EQ(ports.openRequests().size(), 1u);
  }
}

// What the search told its callbacks, in order.
struct Progress {
  std::vector<std::string> events;
  SearchSettings settings() {
    SearchSettings s;
    s.beforeAttempt = [this](const std::string&, int attempt, int speed) {
      events.push_back("attempt " + std::to_string(attempt) + " at " + std::to_string(speed));
      return true;
    };
    s.afterOpen = [this](const std::string&, int, int, bool opened) {
      events.push_back(opened ? "opened" : "not opened");
    };
    s.onExchange = [this](const std::string&, auto, auto, const reglink::TCommandResult& r) {
      events.push_back("exchange " + std::to_string(r.Command));
    };
    return s;
  }
};

TEST(SearchPort, ASilentPortGetsEverySpeedOnceAndIsFreedAfterEachAttempt) {
  FakeSerialPorts ports;
  FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
  Progress progress;
  reglink::RegisterLink link(ports);

  const std::optional<PortReport> report = searchPort(link, "ttyS1", progress.settings());

  EXPECT_EQ(report->outcome, Outcome::Silent);
  std::vector<std::string> expected;
  for (int n = 1; n <= 6; ++n) {
    expected.push_back("attempt " + std::to_string(n) + " at " +
                       std::to_string(reglink::kSearchSpeeds[n - 1]));
    expected.insert(expected.end(), {"opened", "exchange 128"});
  }
  EXPECT_EQ(progress.events, expected);
  // A port left open would answer the next attempt's open with "busy".
  EXPECT_EQ(ports.openRequests(), std::vector<std::string>(6, devicePath("ttyS1")));
  EXPECT_EQ(device.writeCalls().size(), 6u);
  EXPECT_FALSE(ports.isOpen(devicePath("ttyS1")));
}

TEST(SearchPort, TheFirstSpeedWithASoundAnswerDecidesPastNoiseAtAnEarlierOne) {
  FakeSerialPorts ports;
  FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
  device.expect(diagnosticRequest(1), "");
  device.expect(diagnosticRequest(2), "\x7F\xFE noise", milliseconds(3));
  device.expect(diagnosticRequest(3),
                answerFrame(0x23, reglink::kDiagnosticInfo, "0000", enginetest::kIdentity),
                milliseconds(5));
  reglink::RegisterLink link(ports);

  const std::optional<PortReport> report = searchPort(link, "ttyS1", SearchSettings{});

  EXPECT_EQ(report->outcome, Outcome::Found);
  EXPECT_EQ(report->speed, 19200);
  EXPECT_EQ(device.lineSettings().baudRate, 19200u);
  EXPECT_EQ(device.pendingExpectations(), 0u);
  EXPECT_EQ(device.writeCalls().size(), 3u);  // no further speed
}

// What a wrong speed makes of a register's answer is no verdict while a later speed may still
// answer soundly: a 15h byte inside noise is no NAK, and a frame cut short (a register there, or
// noise that began like a frame) decides nothing yet.
TEST(SearchPort, NoiseOrAFrameCutShortAtOneSpeedDoesNotStopTheSearch) {
  const std::pair<const char*, std::string> cases[] = {
      {"a NAK inside noise", "\xF8\x80\x15\x7E\xE0"},
      {"a frame cut short", kIdentityAnswer.substr(0, 20)},
  };
  for (const auto& [name, atFirstSpeed] : cases) {
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
    device.expect(diagnosticRequest(1), atFirstSpeed, milliseconds(3));
    device.expect(diagnosticRequest(2),
                  answerFrame(0x22, reglink::kDiagnosticInfo, "0000", enginetest::kIdentity),
                  milliseconds(5));
    reglink::RegisterLink link(ports);

    const std::optional<PortReport> report = searchPort(link, "ttyS1", SearchSettings{});

    EXPECT_EQ(report->outcome, Outcome::Found) << name;
    EXPECT_EQ(report->speed, 9600) << name;
  }
}

TEST(SearchPort, NoiseThatNothingLaterExplainsDecidesAtItsSpeed) {
  FakeSerialPorts ports;
  FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
  device.expect(diagnosticRequest(1), "");
  device.expect(diagnosticRequest(2), "\x7F\xFE noise", milliseconds(3));
  reglink::RegisterLink link(ports);

  const std::optional<PortReport> report = searchPort(link, "ttyS1", SearchSettings{});

  EXPECT_EQ(report->outcome, Outcome::Incorrect);
  EXPECT_EQ(report->reason, Reason::NoFrame);
  EXPECT_EQ(report->speed, 9600);
  EXPECT_EQ(device.writeCalls().size(), 6u);
}

TEST(SearchPort, ALateAnswerIsNeverCreditedToTheNextSpeed) {
  FakeSerialPorts ports;
  FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
  // The register uses 4800 and answers 1.1 s late, while 9600 is being tried.
  device.expect(diagnosticRequest(1), kIdentityAnswer, milliseconds(1100));
  reglink::RegisterLink link(ports);

  const std::optional<PortReport> report = searchPort(link, "ttyS1", SearchSettings{});

  // Nothing later explains it, so the port says what it saw rather than passing for silent.
  EXPECT_EQ(report->outcome, Outcome::Incorrect);
  EXPECT_EQ(report->reason, Reason::LateAnswer);
  EXPECT_EQ(report->speed, 9600);
  EXPECT_TRUE(report->fields[0].empty());
}

// A register answering 80h at `speed` only, whatever SEQ it is asked with.
void registerAt(FakeSerialDevice& device, std::uint32_t speed) {
  device.respond([&device, speed](std::string_view written) -> std::string {
    if (device.lineSettings().baudRate != speed || written.size() < 4) return "";
    return answerFrame(static_cast<std::uint8_t>(written[2]), reglink::kDiagnosticInfo, "0000",
                       enginetest::kIdentity);
  });
}

// A speed the driver does not take is never the speed a register is reported at: that attempt
// says so and the search goes on.
TEST(SearchPort, ASpeedTheDriverRefusesIsNotedAndItsRegisterIsFoundAtTheSpeedTheLineTook) {
  struct Case {
    const char* name;
    platform::SysError refusal;   // kSuccess: the driver answers success and keeps its speed
    std::uint32_t registerSpeed;  // 0: none
    Outcome outcome;
    Reason reason;
    int speed;
  };
  const Case cases[] = {
      {"refused loudly, register found", EINVAL, 38400, Outcome::Found, Reason::None, 38400},
      {"kept silently, register found", platform::kSuccess, 38400, Outcome::Found, Reason::None,
       38400},
      {"refused, nothing answers", EINVAL, 0, Outcome::PortUnusable, Reason::SpeedRefused, 4800},
      {"kept silently, nothing answers", platform::kSuccess, 0, Outcome::PortUnusable,
       Reason::SpeedRefused, 4800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
    device.takeOnlySpeeds({38400}, c.refusal);
    if (c.registerSpeed != 0) registerAt(device, c.registerSpeed);
    reglink::RegisterLink link(ports);

    const std::optional<PortReport> report = searchPort(link, "ttyS1", SearchSettings{});

    EXPECT_EQ(report->outcome, c.outcome);
    EXPECT_EQ(report->reason, c.reason);
    EXPECT_EQ(report->speed, c.speed);
    // Only the one speed the line took carried a request.
    EXPECT_EQ(device.writeCalls().size(), 1u);
    if (c.reason == Reason::SpeedRefused) {
      // The driver's own word where it gave one; where it kept its speed silently, that.
      const platform::SysError said =
          c.refusal != platform::kSuccess ? c.refusal : platform::kErrorSpeedNotKept;
      EXPECT_EQ(report->message,
                "the port does not take 4800 baud: " + platform::systemErrorText(said));
    }
  }
}

// On a virtual COM port the register answers at whatever speed the line is set to: the search
// finds it at the first speed, which says nothing, and asks 28h for the speed it is set to.
TEST(SearchPort, OnAPortWhoseSpeedDoesNotApplyTheRegisterTellsItsOwnSpeed) {
  const std::string params = "9600;1;001A;02;00;10;05;";
  struct Case {
    const char* name;
    const char* driver;
    bool askSecondSpeed;
    bool anySpeed;   // the register answers at every speed, else at 4800 only
    bool answers28;  // soundly, with `params`
    bool applies;
    std::optional<int> registerSpeed;
    std::size_t requests;
  };
  const Case cases[] = {
      {"the driver says so", "cdc_acm", false, true, true, false, 9600, 2},
      {"the driver says so, 28h refused", "cdc_acm", false, true, false, false, std::nullopt, 2},
      {"the line shows it", "vendor_cdc", true, true, true, false, 9600, 3},
      {"a register at the first speed", "ftdi_sio", true, false, true, true, std::nullopt, 2},
      {"not asked where the driver does not say", "vendor_cdc", false, true, true, true,
       std::nullopt, 1},
      {"a pseudo-terminal has no driver", "", true, true, true, true, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enginetest::DriverNamingClass portClass(c.driver);
    const platform::ScopedPortDeviceClass scoped(portClass);
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyACM0"));
    device.respond([&](std::string_view written) -> std::string {
      if (written.size() < 4) return "";
      if (!c.anySpeed && device.lineSettings().baudRate != 4800) return "";
      const auto seq = static_cast<std::uint8_t>(written[2]);
      if (static_cast<std::uint8_t>(written[3]) == 0x28) {
        return c.answers28 ? answerFrame(seq, 0x28, "0000", params) : "\x15";
      }
      return answerFrame(seq, 0x80, "0000", enginetest::kIdentity);
    });
    SearchSettings settings;
    settings.askSecondSpeed = c.askSecondSpeed;
    reglink::RegisterLink link(ports);

    const std::optional<PortReport> report = searchPort(link, "ttyACM0", settings);

    EXPECT_EQ(report->outcome, Outcome::Found);
    EXPECT_EQ(report->speed, 4800);
    EXPECT_EQ(report->lineSpeedApplies, c.applies);
    EXPECT_EQ(report->registerSpeed, c.registerSpeed);
    EXPECT_EQ(device.writeCalls().size(), c.requests);
    EXPECT_FALSE(ports.isOpen(devicePath("ttyACM0")));
  }
}

// A port that opens but refuses its time-outs would read without bound: it is not used.
TEST(SearchPort, APortThatRefusesItsLineSetUpIsBusyWithThatReason) {
  FakeSerialPorts ports;
  FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
  device.failAt(platform::fake::Call::SetCommTimeouts, 1, EINVAL, true);
  reglink::RegisterLink link(ports);

  const std::optional<PortReport> report = searchPort(link, "ttyS1", SearchSettings{});

  EXPECT_EQ(report->outcome, Outcome::PortUnusable);
  EXPECT_EQ(report->reason, Reason::LineSetupFailed);
  EXPECT_EQ(report->sysError, EINVAL);
  EXPECT_TRUE(device.written().empty());
  EXPECT_EQ(ports.openRequests().size(), 1u);
}

TEST(SearchPort, StopsBeforeAnAttemptWhenAskedAndLeavesThePortUndecided) {
  FakeSerialPorts ports;
  ports.add(devicePath("ttyS1"));
  SearchSettings settings;
  settings.beforeAttempt = [](const std::string&, int attempt, int) { return attempt < 3; };
  reglink::RegisterLink link(ports);

  EXPECT_FALSE(searchPort(link, "ttyS1", settings));
  EXPECT_EQ(ports.openRequests().size(), 2u);
  EXPECT_FALSE(ports.isOpen(devicePath("ttyS1")));
}

}  // namespace
}  // namespace engine
