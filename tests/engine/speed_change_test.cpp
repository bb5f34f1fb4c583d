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

    const SpeedChangeReport report = changeSpeed(link, {"ttyS1", 9600, c.newSpeed}, callbacks);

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

TEST(ChangeSpeed, APortThatDoesNotOpenStopsAtOnceWithItsError) {
  FakeSerialPorts ports;
  ports.failOpen(devicePath("ttyS1"), EBUSY);
  reglink::RegisterLink link(ports);

  const SpeedChangeReport report = changeSpeed(link, {"ttyS1", 9600, "38400"});

  ASSERT_EQ(report.steps.size(), 1u);  // nothing to close
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.steps[0].step, Step::Open);
  EXPECT_EQ(report.steps[0].message, "Ошибка программы"_cp1251);
  EXPECT_EQ(report.steps[0].reason, Reason::OpenFailed);
  EXPECT_EQ(report.steps[0].sysError, platform::SysError(EBUSY));
}

}  // namespace
}  // namespace engine
