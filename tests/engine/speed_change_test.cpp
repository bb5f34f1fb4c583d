// The speed change step by step on the fake device: what reaches the register, and the window's
// message for every way it stops.
#include "engine/speed_change.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/cp1251.h"

namespace engine {
namespace {

using namespace platform::cp1251::literals;
using enginetest::answerFrame;
using enginetest::devicePath;
using enginetest::requestFrame;
using enginetest::withBadChecksum;
using platform::fake::FakeSerialDevice;
using platform::fake::FakeSerialPorts;
using Step = SpeedChangeStep;

const std::string kParams = "9600;1;001A;02;00;10;05;";
const std::string kGood28 = answerFrame(0x21, 0x28, "0000", kParams);
const std::string kGood27 = answerFrame(0x22, 0x27, "0000", "");
const std::string kReadTimeout =
    "Таймаут устройства! Ошибка чтения параметров регистратора!"_cp1251;
const std::string kReadError = "Ошибка чтения параметров регистратора!"_cp1251;
const std::string kWriteTimeout =
    "Таймаут устройства! Ошибка установки параментров регистратора!"_cp1251;
const std::string kWriteError = "Ошибка установки параментров регистратора"_cp1251;

struct StepCase {
  const char* name;
  std::string answer28;  // empty: silence
  std::string newSpeed;
  std::string answer27;
  std::optional<std::string> sent27;  // the 27h text that reached the register, if any
  std::optional<Step> failedStep;
  std::string message;
  bool conversionError = false;
};

TEST(ChangeSpeed, OnlySoundFullyReadParametersReachTheRegisterAndEveryStopHasItsMessage) {
  const auto params28 = [](const std::string& data) {
    return answerFrame(0x21, 0x28, "0000", data);
  };
  const StepCase cases[] = {
      {"done", kGood28, "38400", kGood27, "538164;38400;1;001A;02;00;10;05;", std::nullopt, "",
       false},
      {"any whole number is a speed", kGood28, "1200", kGood27, "538164;1200;1;001A;02;00;10;05;",
       std::nullopt, "", false},
      {"every value goes back unchanged", params28("9600;80000000;1a;FF;80000000;FFFFFFFF;5;"),
       "19200", kGood27, "538164;19200;80000000;001A;FF;80000000;FFFFFFFF;05;", std::nullopt, "",
       false},
      {"28h silent", "", "38400", kGood27, std::nullopt, Step::ReadParams, kReadTimeout, false},
      {"28h rejected", "\x15", "38400", kGood27, std::nullopt, Step::ReadParams, kReadError, false},
      {"28h checksum wrong", withBadChecksum(kGood28), "38400", kGood27, std::nullopt,
       Step::ReadParams, kReadError, false},
      {"28h error code", answerFrame(0x21, 0x28, "0006", ""), "38400", kGood27, std::nullopt,
       Step::ReadParams, kReadError, false},
      {"28h answers another command", answerFrame(0x21, 0x80, "0000", kParams), "38400", kGood27,
       std::nullopt, Step::ReadParams, kReadError, false},
      {"a hex field that is no number", params28("9600;1;ZZZZ;02;00;10;05;"), "38400", kGood27,
       std::nullopt, Step::Readings, kReadError, false},
      {"a hex field beyond 32 bits", params28("9600;1;001A;FFFFFFFFFF;00;10;05;"), "38400", kGood27,
       std::nullopt, Step::Readings, kReadError, false},
      {"a field missing", params28("9600;1;001A;02;00;10;"), "38400", kGood27, std::nullopt,
       Step::Readings, kReadError, false},
      {"a speed field that is no speed", params28("FAST;1;001A;02;00;10;05;"), "38400", kGood27,
       std::nullopt, Step::Readings, kReadError, false},
      {"a speed field the line is not at", params28("19200;1;001A;02;00;10;05;"), "38400", kGood27,
       std::nullopt, Step::Readings, kReadError, false},
      {"a decimal field with a letter", params28("9600;1a;001A;02;00;10;05;"), "38400", kGood27,
       std::nullopt, Step::Readings, kReadError, false},
      {"no speed typed", kGood28, "", kGood27, std::nullopt, Step::Readings,
       "'' is not a valid integer value", true},
      {"27h silent", kGood28, "38400", "", "538164;38400;1;001A;02;00;10;05;", Step::WriteParams,
       kWriteTimeout, false},
      {"27h rejected", kGood28, "38400", "\x15", "538164;38400;1;001A;02;00;10;05;",
       Step::WriteParams, kWriteError, false},
      {"27h error code", kGood28, "38400", answerFrame(0x22, 0x27, "0206", ""),
       "538164;38400;1;001A;02;00;10;05;", Step::WriteParams, kWriteError, false},
      {"27h checksum wrong", kGood28, "38400", withBadChecksum(kGood27),
       "538164;38400;1;001A;02;00;10;05;", Step::WriteParams, kWriteError, false},
  };
  for (const auto& c : cases) {
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
    device.expect(requestFrame(0x21, 0x28, enginetest::kPassword), c.answer28,
                  std::chrono::milliseconds(5));
    if (c.sent27) {
      device.expect(requestFrame(0x22, 0x27, *c.sent27), c.answer27, std::chrono::milliseconds(5));
    }
    std::vector<Step> announced;
    SpeedChangeCallbacks callbacks;
    callbacks.onStep = [&](const StepReport& step) { announced.push_back(step.step); };
    reglink::RegisterLink link(ports);

    // The check at the new speed has its own table below.
    const SpeedChangeReport report = changeSpeed(
        link, {"ttyS1", 9600, c.newSpeed, reglink::kRegisterPassword, false}, callbacks);

    EXPECT_EQ(device.pendingExpectations(), 0u) << c.name;
    EXPECT_EQ(device.writeCalls().size(), c.sent27 ? 2u : 1u) << c.name;  // nothing else sent
    EXPECT_TRUE(device.unexpectedWrites().empty()) << c.name;
    EXPECT_FALSE(ports.isOpen(devicePath("ttyS1"))) << c.name;
    EXPECT_EQ(device.lineSettings().baudRate, 9600u) << c.name;
    EXPECT_EQ(report.ok, !c.failedStep) << c.name;
    std::vector<Step> ran;
    for (const StepReport& step : report.steps) ran.push_back(step.step);
    EXPECT_EQ(announced, ran) << c.name;
    EXPECT_EQ(ran.back(), Step::Close) << c.name;
    const StepReport* failure = report.failure();
    if (!c.failedStep) {
      EXPECT_EQ(ran, (std::vector<Step>{Step::Open, Step::ReadParams, Step::Readings,
                                        Step::WriteParams, Step::Close}))
          << c.name;
      EXPECT_EQ(report.to, std::stoi(c.newSpeed)) << c.name;
      continue;
    }
    ASSERT_NE(failure, nullptr) << c.name;
    EXPECT_EQ(failure->step, *c.failedStep) << c.name;
    EXPECT_EQ(failure->message, c.message) << c.name;
    EXPECT_EQ(failure->conversionError, c.conversionError) << c.name;
    EXPECT_EQ(ran[ran.size() - 2], *c.failedStep) << c.name;  // nothing ran after it but Close
  }
}

// After a successful 27h the register is asked 80h at its new speed, on a link opened anew.
TEST(ChangeSpeed, TheCheckAtTheNewSpeedFindsTheRegisterOrSaysItDoesNotAnswer) {
  const std::string kProbe1 = requestFrame(0x23, 0x80, enginetest::kPassword);
  const std::string kProbe2 = requestFrame(0x24, 0x80, enginetest::kPassword);
  const std::string kIdentityAnswer = answerFrame(0x23, 0x80, "0000", enginetest::kIdentity);
  const std::string kNotAtNewSpeed = "Регистратор не отвечает на новой скорости!"_cp1251;
  struct Probe {
    std::string request;
    std::string answer;  // empty: silence
  };
  const struct {
    const char* name;
    std::vector<Probe> probes;
    bool portGoneAfter27h;
    bool verified;
    Reason reason;
  } cases[] = {
      {"answers at once", {{kProbe1, kIdentityAnswer}}, false, true, Reason::None},
      {"answers the second, after switching",
       {{kProbe1, ""}, {kProbe2, answerFrame(0x24, 0x80, "0000", enginetest::kIdentity)}},
       false,
       true,
       Reason::None},
      {"silent at the new speed", {{kProbe1, ""}, {kProbe2, ""}}, false, false, Reason::Silent},
      {"rejects at the new speed",
       {{kProbe1, "\x15"}, {kProbe2, "\x15"}},
       false,
       false,
       Reason::Rejected},
      {"an error code is an answer, but not a sound one",
       {{kProbe1, answerFrame(0x23, 0x80, "0001", "")}},
       false,
       false,
       Reason::ErrorCode},
      {"the port is gone after 27h", {}, true, false, Reason::OpenFailed},
  };
  for (const auto& c : cases) {
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
    device.expect(requestFrame(0x21, 0x28, enginetest::kPassword), kGood28);
    device.expect(requestFrame(0x22, 0x27, "538164;38400;1;001A;02;00;10;05;"), kGood27);
    for (const Probe& probe : c.probes) device.expect(probe.request, probe.answer);
    SpeedChangeCallbacks callbacks;
    callbacks.onStep = [&](const StepReport& step) {
      if (step.step == Step::WriteParams && c.portGoneAfter27h) {
        ports.failOpen(devicePath("ttyS1"), platform::kErrorNotFound);
      }
    };
    reglink::RegisterLink link(ports);

    const SpeedChangeReport report = changeSpeed(link, {"ttyS1", 9600, "38400"}, callbacks);

    EXPECT_EQ(device.pendingExpectations(), 0u) << c.name;
    EXPECT_TRUE(device.unexpectedWrites().empty()) << c.name;
    EXPECT_FALSE(ports.isOpen(devicePath("ttyS1"))) << c.name;
    EXPECT_TRUE(report.ok) << c.name;  // the register took its new settings in every case
    EXPECT_EQ(report.verified, c.verified) << c.name;
    ASSERT_EQ(report.steps.back().step, Step::Verify) << c.name;
    if (!c.probes.empty()) {
      EXPECT_EQ(device.lineSettings().baudRate, 38400u) << c.name;
    }
    const StepReport* failure = report.failure();
    if (c.verified) {
      EXPECT_EQ(failure, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(failure, nullptr) << c.name;
    EXPECT_EQ(failure->step, Step::Verify) << c.name;
    EXPECT_EQ(failure->reason, c.reason) << c.name;
    EXPECT_EQ(failure->message, kNotAtNewSpeed) << c.name;
    EXPECT_FALSE(failure->detail.empty()) << c.name;
  }
}

TEST(ChangeSpeed, NoCheckWhenNoneIsAskedForOrTheChangeFailed) {
  for (const bool changeFails : {false, true}) {
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
    device.expect(requestFrame(0x21, 0x28, enginetest::kPassword), kGood28);
    device.expect(requestFrame(0x22, 0x27, "538164;38400;1;001A;02;00;10;05;"),
                  changeFails ? std::string("\x15") : kGood27);
    reglink::RegisterLink link(ports);
    SpeedChangeRequest request{"ttyS1", 9600, "38400"};
    request.verify = changeFails;  // a failed change is not checked even when asked

    const SpeedChangeReport report = changeSpeed(link, request);

    EXPECT_EQ(device.writeCalls().size(), 2u) << changeFails;
    EXPECT_EQ(report.ok, !changeFails);
    EXPECT_EQ(report.verified, changeFails ? std::optional<bool>(false) : std::nullopt);
    EXPECT_EQ(report.steps.back().step, Step::Close);
  }
}

TEST(ChangeSpeed, APortThatDoesNotOpenStopsAtOnceWithItsError) {
  FakeSerialPorts ports;
  ports.failOpen(devicePath("ttyS1"), platform::kErrorBusy, {{4242, "minicom"}});
  reglink::RegisterLink link(ports);

  const SpeedChangeReport report = changeSpeed(link, {"ttyS1", 9600, "38400"});

  ASSERT_EQ(report.steps.size(), 1u);  // nothing to close
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.steps[0].step, Step::Open);
  EXPECT_EQ(report.steps[0].message, "Ошибка программы"_cp1251);
  EXPECT_EQ(report.steps[0].reason, Reason::OpenFailed);
  EXPECT_EQ(report.steps[0].sysError, platform::kErrorBusy);
  EXPECT_EQ(report.steps[0].holders, (std::vector<platform::PortHolder>{{4242, "minicom"}}));
  EXPECT_EQ(report.steps[0].detail, "held by 4242 (minicom)");
}

}  // namespace
}  // namespace engine
