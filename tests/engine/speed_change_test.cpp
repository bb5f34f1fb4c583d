// The speed change step by step on the fake device: what reaches the register, and the window's
// message for every way it stops.
#include "engine/speed_change.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "link/protocol.h"
#include "platform/text/cp1251.h"
#include "testsupport/frames.h"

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

// Drives changeSpeed against a scripted fake serial device and checks each step of a register
// speed change: the 28h read of parameters, their parsing, the trial of the new speed on the port,
// the 27h write and the check afterwards that finds where the register answers. Each test builds
// FakeSerialPorts, adds a device, and scripts its answers either as ordered expect calls or as a
// respond callback. It then wraps the ports in a RegisterLink and inspects the returned
// SpeedChangeReport together with the device's record of writes and line settings. The shared
// constants are the scripted answers and the window texts the report must carry.
const std::string kParams = "9600;1;001A;02;00;10;05;";
// Echoes sequence byte 0x21, the one the 28h request carries, with code 0000; the rows that send
// 0006 instead show that only 0000 passes.
const std::string kGood28 = answerFrame(0x21, reglink::kGetRegisterParams, "0000", kParams);
// A bare NAK byte, the register's refusal; it fails the read or write step with the plain error
// text, not the timeout one.
const std::string kNak = testsupport::byteText(reglink::NAK);
const std::string kGood27 = answerFrame(0x22, reglink::kSetRegisterParams, "0000", "");
// Only a silent register gets the timeout wording; a NAK, a bad checksum, an error code or an
// answer to another command gets kReadError.
const std::string kReadTimeout =
    "Таймаут устройства! Ошибка чтения параметров регистратора!"_cp1251;
const std::string kReadError = "Ошибка чтения параметров регистратора!"_cp1251;
const std::string kWriteTimeout =
    "Таймаут устройства! Ошибка установки параментров регистратора!"_cp1251;
const std::string kWriteError = "Ошибка установки параментров регистратора"_cp1251;

// One row of the main table: the scripted answers, the speed typed, and what must reach the
// register and the report.
struct StepCase {
  const char* name;
  std::string answer28;  // empty: silence
  std::string newSpeed;
  // Empty likewise means no answer to the 27h.
  std::string answer27;
  // When nullopt, no 27h expectation is set, so any 27h would show as an extra write.
  std::optional<std::string> sent27;  // the 27h text that reached the register, if any
  // nullopt for a run that must succeed; otherwise the step the report must name as its failure.
  std::optional<Step> failedStep;
  std::string message;
  // Set only for the empty speed, where the report marks a failed number conversion rather than a
  // register fault.
  bool conversionError = false;
};

TEST(ChangeSpeed, OnlySoundFullyReadParametersReachTheRegisterAndEveryStopHasItsMessage) {
  // Wraps any parameter data in a good 28h answer, for the rows that feed bad or unusual fields.
  const auto params28 = [](const std::string& data) {
    return answerFrame(0x21, reglink::kGetRegisterParams, "0000", data);
  };
  // The 27h text is a fixed leading field, the new speed, then the 28h fields after its speed
  // field. In "every value goes back unchanged", 1a goes out as 001A and 5 as 05, while 80000000,
  // FF and FFFFFFFF pass as read: values stay, widths are fixed. A bad 28h field stops at Readings
  // with no 27h, and the speed field must equal the 9600 the line is at, so 19200 fails.
  const StepCase cases[] = {
      {"done", kGood28, "38400", kGood27, "538164;38400;1;001A;02;00;10;05;", std::nullopt, "",
       false},
      {"any whole number is a speed", kGood28, "1200", kGood27, "538164;1200;1;001A;02;00;10;05;",
       std::nullopt, "", false},
      {"every value goes back unchanged", params28("9600;80000000;1a;FF;80000000;FFFFFFFF;5;"),
       "19200", kGood27, "538164;19200;80000000;001A;FF;80000000;FFFFFFFF;05;", std::nullopt, "",
       false},
      {"28h silent", "", "38400", kGood27, std::nullopt, Step::ReadParams, kReadTimeout, false},
      {"28h rejected", kNak, "38400", kGood27, std::nullopt, Step::ReadParams, kReadError, false},
      {"28h checksum wrong", withBadChecksum(kGood28), "38400", kGood27, std::nullopt,
       Step::ReadParams, kReadError, false},
      {"28h error code", answerFrame(0x21, reglink::kGetRegisterParams, "0006", ""), "38400",
       kGood27, std::nullopt, Step::ReadParams, kReadError, false},
      {"28h answers another command", answerFrame(0x21, reglink::kDiagnosticInfo, "0000", kParams),
       "38400", kGood27, std::nullopt, Step::ReadParams, kReadError, false},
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
      {"27h rejected", kGood28, "38400", kNak, "538164;38400;1;001A;02;00;10;05;",
       Step::WriteParams, kWriteError, false},
      {"27h error code", kGood28, "38400",
       answerFrame(0x22, reglink::kSetRegisterParams, "0206", ""),
       "538164;38400;1;001A;02;00;10;05;", Step::WriteParams, kWriteError, false},
      {"27h checksum wrong", kGood28, "38400", withBadChecksum(kGood27),
       "538164;38400;1;001A;02;00;10;05;", Step::WriteParams, kWriteError, false},
  };
  // Each row gets fresh ports, device and link, so no expectation or open port carries over.
  for (const auto& c : cases) {
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
    // Every row reads 28h first, even the empty-speed row, because the typed speed is converted
    // only at Readings; the answer comes after 5 ms, and an empty answer leaves the request
    // unanswered.
    device.expect(requestFrame(0x21, reglink::kGetRegisterParams, enginetest::kPassword),
                  c.answer28, std::chrono::milliseconds(5));
    // The 27h is scripted only where it must arrive, and with its exact text, so a wrongly built
    // text shows as an unexpected write.
    if (c.sent27) {
      device.expect(requestFrame(0x22, reglink::kSetRegisterParams, *c.sent27), c.answer27,
                    std::chrono::milliseconds(5));
    }
    std::vector<Step> announced;
    SpeedChangeCallbacks callbacks;
    // Records steps as they are announced, to compare with the steps the report lists.
    callbacks.onStep = [&](const StepReport& step) { announced.push_back(step.step); };
    // The request's last field, false, turns the check after the change off, so a good run ends at
    // Close rather than Verify.
    reglink::RegisterLink link(ports);

    // The check at the new speed has its own table below.
    const SpeedChangeReport report = changeSpeed(
        link, {"ttyS1", 9600, c.newSpeed, reglink::kRegisterPassword, false}, callbacks);

    // Every scripted exchange was used, including the unanswered ones.
    EXPECT_EQ(device.pendingExpectations(), 0u) << c.name;
    EXPECT_EQ(device.writeCalls().size(), c.sent27 ? 2u : 1u) << c.name;  // nothing else sent
    EXPECT_TRUE(device.unexpectedWrites().empty()) << c.name;
    EXPECT_FALSE(ports.isOpen(devicePath("ttyS1"))) << c.name;
    // The line ends at the 9600 it was opened at in every row, even after TrySpeed has tried the
    // new speed.
    EXPECT_EQ(device.lineSettings().baudRate, 9600u) << c.name;
    EXPECT_EQ(report.ok, !c.failedStep) << c.name;
    std::vector<Step> ran;
    for (const StepReport& step : report.steps) ran.push_back(step.step);
    // The callback sees exactly the steps the report lists, in the same order.
    EXPECT_EQ(announced, ran) << c.name;
    EXPECT_EQ(ran.back(), Step::Close) << c.name;
    const StepReport* failure = report.failure();
    if (!c.failedStep) {
      EXPECT_EQ(ran, (std::vector<Step>{Step::Open, Step::ReadParams, Step::Readings,
                                        Step::TrySpeed, Step::WriteParams, Step::Close}))
          << c.name;
      // report.to holds the typed speed as a number, 38400 for the text "38400".
      EXPECT_EQ(report.to, std::stoi(c.newSpeed)) << c.name;
      continue;
    }
    ASSERT_NE(failure, nullptr) << c.name;
    EXPECT_EQ(failure->step, *c.failedStep) << c.name;
    EXPECT_EQ(failure->message, c.message) << c.name;
    EXPECT_EQ(failure->conversionError, c.conversionError) << c.name;
    // A failing row always has Open before the failure and Close after it, so size minus two is in
    // range.
    EXPECT_EQ(ran[ran.size() - 2], *c.failedStep) << c.name;  // nothing ran after it but Close
    // sent is true only in the 27h rows, where the text reached the register before its answer
    // failed.
    EXPECT_EQ(report.sent, c.sent27.has_value()) << c.name;
    // The register's own code travels up: scripts act on it.
    const bool coded = c.name == std::string_view("28h error code") ||
                       c.name == std::string_view("27h error code");
    EXPECT_EQ(failure->errorCode.empty(), !coded) << c.name;
  }
}

// A driver that takes only some speeds must never see the register moved to one it cannot
// reach: the port is asked first, and the register is left where it answered.
TEST(ChangeSpeed, APortThatDoesNotTakeTheNewSpeedGetsNo27h) {
  // Runs once with the port refusing by EINVAL and once with it returning kSuccess for a speed it
  // does not take; both must stop at TrySpeed alike.
  for (const platform::SysError refusal : {platform::SysError{EINVAL}, platform::kSuccess}) {
    SCOPED_TRACE(refusal);
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyUSB0"));
    // 9600 serves the 28h and 38400 is taken, but the 19200 asked for below is not.
    device.takeOnlySpeeds({9600, 38400}, refusal);
    device.expect(requestFrame(0x21, reglink::kGetRegisterParams, enginetest::kPassword), kGood28);
    reglink::RegisterLink link(ports);

    // No options are given, so the check is on by default, yet with no 27h sent it never runs.
    const SpeedChangeReport report = changeSpeed(link, {"ttyUSB0", 9600, "19200"});

    EXPECT_EQ(device.writeCalls().size(), 1u);  // 28h only
    EXPECT_EQ(device.lineSettings().baudRate, 9600u);
    EXPECT_FALSE(ports.isOpen(devicePath("ttyUSB0")));
    EXPECT_FALSE(report.ok);
    EXPECT_FALSE(report.sent);
    EXPECT_EQ(report.verified, std::nullopt);
    // The 28h answer at 9600 is enough to report where the register answers.
    EXPECT_EQ(report.answersAt, 9600);
    ASSERT_NE(report.failure(), nullptr);
    EXPECT_EQ(report.failure()->step, Step::TrySpeed);
    EXPECT_EQ(report.failure()->reason, Reason::TargetSpeedRefused);
    EXPECT_EQ(report.failure()->message,
              "Порт не принимает скорость 19200: ничего не отправлено!"_cp1251);
    // detail is matched as a prefix only, so it may carry more after this text.
    EXPECT_EQ(
        report.failure()->detail.rfind("the port does not take 19200 baud: nothing was sent", 0),
        0u);
    EXPECT_EQ(report.steps.back().step, Step::Close);
  }
}

// A register on the fake line that answers 28h and 27h at 9600 and then, `restart` after its
// 27h answer (or after the 27h, when it gives none), answers 80h at `answersAt` only.
struct SwitchingRegister {
  // When false, a 27h still schedules the switch but gets no answer.
  bool answers27 = true;
  // The speed it answers 80h at once switched; 0 matches no line speed, so it then answers
  // nowhere.
  int answersAt = 38400;
  std::chrono::milliseconds restart{0};
  // Set by each 27h to the fake clock's now plus restart; until then 80h is answered only at 9600
  // with oldUntilSwitched, else at no speed.
  std::optional<std::chrono::milliseconds> switchedAt;
  bool oldUntilSwitched = false;  // meanwhile it answers 80h at 9600

  // The callback captures this and writes switchedAt, so serve must be called on an object that
  // lives through the whole run.
  void serve(FakeSerialDevice& device) {
    device.respond([this, &device](std::string_view written) -> std::string {
      // Byte 2 is the sequence to echo and byte 3 the command, so shorter writes get no answer.
      if (written.size() < 4) return "";
      const auto seq = static_cast<std::uint8_t>(written[2]);
      const int baud = static_cast<int>(device.lineSettings().baudRate);
      switch (static_cast<std::uint8_t>(written[3])) {
        case reglink::kGetRegisterParams:
          // 28h answers only at 9600, the speed the change starts from.
          return baud == 9600 ? answerFrame(seq, reglink::kGetRegisterParams, "0000", kParams) : "";
        case reglink::kSetRegisterParams:
          switchedAt = device.now() + restart;
          return answers27 ? answerFrame(seq, reglink::kSetRegisterParams, "0000", "") : "";
        case reglink::kDiagnosticInfo: {
          const bool switched = switchedAt && device.now() >= *switchedAt;
          const int at = switched ? answersAt : oldUntilSwitched ? 9600 : 0;
          return baud == at ? answerFrame(seq, reglink::kDiagnosticInfo, "0000", enginetest::kIdentity) : "";
        }
        default:
          return "";
      }
    });
  }
};

// Whenever a 27h went out, whatever its answer, the register is asked at its new speed and at
// its old one in turn, for as long as a register may take to restart its line.
TEST(ChangeSpeed, AfterAny27hTheCheckSaysWhereTheRegisterAnswers) {
  using std::chrono::milliseconds;
  // In the 2.5 s row the register answers at 9600 first; the check must not settle for that but
  // keep asking until 38400 answers. The 3 s row shows the default wait outlasts a 3000 ms
  // restart.
  const struct {
    const char* name;
    SwitchingRegister reg;
    bool ok;
    std::optional<int> answersAt;
    Reason reason;
  } cases[] = {
      {"switches at once", {true, 38400, milliseconds(0), {}, false}, true, 38400, Reason::None},
      {"restarts its line in 3 s",
       {true, 38400, milliseconds(3000), {}, false},
       true,
       38400,
       Reason::None},
      {"keeps its old speed",
       {true, 9600, milliseconds(0), {}, false},
       true,
       9600,
       Reason::KeptOldSpeed},
      {"answers at its old speed for 2.5 s, then at the new",
       {true, 38400, milliseconds(2500), {}, true},
       true,
       38400,
       Reason::None},
      {"answers nowhere",
       {true, 0, milliseconds(0), {}, false},
       true,
       std::nullopt,
       Reason::Silent},
      {"27h unanswered, but switched",
       {false, 38400, milliseconds(0), {}, false},
       false,
       38400,
       Reason::None},
      {"27h unanswered, kept its speed",
       {false, 9600, milliseconds(0), {}, false},
       false,
       9600,
       Reason::KeptOldSpeed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
    // Copied out of the const row, because the served register updates switchedAt.
    SwitchingRegister reg = c.reg;
    reg.serve(device);
    reglink::RegisterLink link(ports);

    const SpeedChangeReport report = changeSpeed(link, {"ttyS1", 9600, "38400"});

    // ok follows the 27h answer alone, so the unanswered rows are false even when the register
    // switched.
    EXPECT_EQ(report.ok, c.ok);
    EXPECT_EQ(report.answersAt, c.answersAt);
    // verified is true only when it answers at the requested 38400.
    EXPECT_EQ(report.verified, c.answersAt == 38400);
    EXPECT_FALSE(ports.isOpen(devicePath("ttyS1")));
    // With the check on, Verify comes after Close and ends the steps.
    ASSERT_EQ(report.steps.back().step, Step::Verify);
    const StepReport& check = report.steps.back();
    EXPECT_EQ(check.reason, c.reason);
    if (c.answersAt == 9600) {
      EXPECT_EQ(check.message, windowAnswersAtText(9600));
    }
    if (c.answersAt == 9600 && c.reg.answers27) {
      // After a good 27h answer, one at the old speed does not end the check: it asked for the
      // whole wait.
      EXPECT_GE(device.now(), milliseconds(5000));
    }
    if (!c.answersAt) {
      EXPECT_EQ(check.message, "Регистратор не отвечает на новой скорости!"_cp1251);
      EXPECT_EQ(check.detail.rfind("27h with 38400 baud sent and answered; the port takes 38400 "
                                   "baud; asked at 38400 and 9600 baud for ",
                                   0),
                0u)
          << check.detail;
      // It asked both speeds for the whole wait: five silent seconds, new and old in turn.
      EXPECT_GE(device.now(), milliseconds(5000));
    }
  }
}

// The whole wait is used, however many requests fit in it.
TEST(ChangeSpeed, TheCheckWaitIsAdjustable) {
  FakeSerialPorts ports;
  FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
  // The register answers at 38400 only 40 s after its 27h, so finding it there shows the 60 s
  // checkWait set below was used in full.
  SwitchingRegister reg{true, 38400, std::chrono::milliseconds(40000), {}, false};
  reg.serve(device);
  reglink::RegisterLink link(ports);
  SpeedChangeRequest request{"ttyS1", 9600, "38400"};
  request.checkWait = std::chrono::milliseconds(60000);

  EXPECT_EQ(changeSpeed(link, request).answersAt, 38400);
}

TEST(ChangeSpeed, NoCheckWhenNoneIsAskedForOrNo27hWentOut) {
  // false: the 27h goes out with the check turned off; true: the check is asked for, but the NAK
  // to 28h stops the change before any 27h.
  for (const bool changeFails : {false, true}) {
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyS1"));
    device.expect(requestFrame(0x21, reglink::kGetRegisterParams, enginetest::kPassword),
                  changeFails ? kNak : kGood28);
    if (!changeFails) {
      device.expect(
          requestFrame(0x22, reglink::kSetRegisterParams, "538164;38400;1;001A;02;00;10;05;"),
          kGood27);
    }
    reglink::RegisterLink link(ports);
    SpeedChangeRequest request{"ttyS1", 9600, "38400"};
    request.verify = changeFails;  // with no 27h there is nothing to check, even when asked

    const SpeedChangeReport report = changeSpeed(link, request);

    // One write means 28h only and two mean 28h and 27h, so no 80h check went out in either run.
    EXPECT_EQ(device.writeCalls().size(), changeFails ? 1u : 2u) << changeFails;
    EXPECT_EQ(report.ok, !changeFails);
    EXPECT_EQ(report.verified, std::nullopt);
    EXPECT_EQ(report.sent, !changeFails);
    // A 27h with no check, or a NAK to 28h: nobody knows where the register answers.
    EXPECT_EQ(report.answersAt, std::nullopt);
    EXPECT_EQ(report.steps.back().step, Step::Close);
  }
}

// On a virtual port the register answers at any speed: its 28h speed field is its present
// speed, and after the 27h its 28h answer must report the new one.
TEST(ChangeSpeed, OnAPortWhoseSpeedDoesNotApplyTheRegistersOwnWordCounts) {
  const struct {
    const char* name;
    bool takes;  // the register takes its new speed
    bool verified;
    std::optional<int> registerSpeed;
  } cases[] = {
      {"takes it", true, true, 38400},
      {"keeps its speed", false, false, 9600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For this scope the port's driver class is named as below, which makes this port one whose
    // line speed does not apply.
    enginetest::DriverNamingClass portClass("cdc_acm");
    const platform::ScopedPortDeviceClass scoped(portClass);
    FakeSerialPorts ports;
    FakeSerialDevice& device = ports.add(devicePath("ttyACM0"));
    std::string speed = "9600";
    // Every frame other than 27h gets a 28h answer with the register's current speed word, which a
    // 27h moves to 38400 only in the "takes it" row.
    device.respond([&](std::string_view written) -> std::string {
      if (written.size() < 4) return "";
      const auto seq = static_cast<std::uint8_t>(written[2]);
      if (static_cast<std::uint8_t>(written[3]) == reglink::kSetRegisterParams) {
        if (c.takes) speed = "38400";
        return answerFrame(seq, reglink::kSetRegisterParams, "0000", "");
      }
      return answerFrame(seq, reglink::kGetRegisterParams, "0000", speed + ";1;001A;02;00;10;05;");
    });
    // The 28h speed field 9600 is accepted though the line was opened at 4800, unlike the real
    // port of the main table, where a mismatch fails at Readings.
    reglink::RegisterLink link(ports);

    // The user's --speed 4800 is whatever the search used: it says nothing here.
    const SpeedChangeReport report = changeSpeed(link, {"ttyACM0", 4800, "38400"});

    EXPECT_TRUE(report.ok);
    EXPECT_TRUE(report.sent);
    EXPECT_FALSE(report.lineSpeedApplies);
    // verified and registerSpeed come from the register's own 28h word after the 27h; answersAt
    // stays unset since the line speed proves nothing here.
    EXPECT_EQ(report.verified, c.verified);
    EXPECT_EQ(report.answersAt, std::nullopt);
    EXPECT_EQ(report.registerSpeed, c.registerSpeed);
    // The 27h is still built from the 28h fields with 38400 as its speed.
    EXPECT_NE(device.written().find("538164;38400;1;001A;02;00;10;05;"), std::string::npos);
  }
}

TEST(ChangeSpeed, APortThatDoesNotOpenStopsAtOnceWithItsError) {
  FakeSerialPorts ports;
  // Open fails as busy with a list of holders; the step must carry the error, the holders and a
  // detail naming each holder as its id and process name.
  ports.failOpen(devicePath("ttyS1"), platform::kErrorBusy, {{4242, "minicom"}});
  reglink::RegisterLink link(ports);

  const SpeedChangeReport report = changeSpeed(link, {"ttyS1", 9600, "38400"});

  // A port that never opened gets no Close step.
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
