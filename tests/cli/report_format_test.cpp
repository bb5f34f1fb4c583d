/*
 * Checks the report formatter that turns engine reports into JSON, a scan table, an info sheet and
 * one-line failure and speed-change texts. Small builders make PortReport and SpeedChangeReport
 * values, and each test compares the exact output. The rules under test: register text given as
 * CP1251 literals comes out as UTF-8, and multi-line register messages become one line. Table and
 * text output escapes every control byte and every malformed UTF-8 sequence, while JSON escapes
 * its own and replaces bytes that are not UTF-8 instead of failing. JSON keys appear in sorted
 * order, and keys that do not apply are left out or set to null.
 */
#include "cli/report_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/terminal_text.h"
#include "link/error_text.h"
#include "platform/text/cp1251.h"

namespace cli {
namespace {

using namespace platform::cp1251::literals;
using engine::Outcome;
using engine::PortReport;

// Starts from a default PortReport, so reason, fields, holders and message stay empty unless a
// caller sets them; the speed defaults to 0 for outcomes that have none.
PortReport report(std::string port, Outcome outcome, int speed = 0) {
  PortReport result;
  result.port = std::move(port);
  result.outcome = outcome;
  result.speed = speed;
  return result;
}

// The eleven fields run in the order infoText labels them: model, version, country, version date,
// then the counts and sizes.
PortReport found(std::string port, int speed, std::string model) {
  PortReport result = report(std::move(port), Outcome::Found, speed);
  result.fields = {model, "1.0", "RU", "01.02.2003", "500", "100", "4096", "320", "48", "4", "6"};
  return result;
}

// Reason ErrorCode with a code and message is what the table shows as "code message" and JSON as
// error_code and message.
PortReport incorrect(std::string port, int speed, std::string code, std::string message) {
  PortReport result = report(std::move(port), Outcome::Incorrect, speed);
  result.reason = engine::Reason::ErrorCode;
  result.errorCode = std::move(code);
  result.message = std::move(message);
  return result;
}

// A speed change from 9600 to 38400 on pts/3; a failure stops at the 27h step, rejected.
engine::SpeedChangeReport speedChange(bool ok, std::string message = {}, std::string detail = {}) {
  engine::SpeedChangeReport change;
  change.port = "pts/3";
  change.speed = 9600;
  change.to = 38400;
  change.ok = ok;
  // Every case claims the 27h request was sent; the unsent case below clears this by hand.
  change.sent = true;
  if (!ok) {
    // A failed change gets exactly one failing step, so tests can edit it through steps.back() or
    // append a later step after it.
    engine::StepReport failure;
    failure.step = engine::SpeedChangeStep::WriteParams;
    failure.reason = engine::Reason::Rejected;
    failure.ok = false;
    failure.message = std::move(message);
    failure.detail = std::move(detail);
    change.steps.push_back(std::move(failure));
  }
  return change;
}

// One port per outcome, in the order the scan output must keep: found, incorrect, busy and silent.
const std::vector<PortReport> kMixed = {
    found("pts/3", 19200, "Регистратор-5"_cp1251),
    incorrect("pts/4", 4800, "0006", "Invalid password!"),
    [] {
      // An OpenFailed report with kErrorBusy and a holder appears as outcome "busy" and reason
      // "busy" in JSON, with the holders listed by pid and name.
      PortReport busy = report("pts/5", Outcome::PortUnusable);
      busy.reason = engine::Reason::OpenFailed;
      busy.sysError = platform::kErrorBusy;
      busy.holders = {{4242, "minicom"}};
      return busy;
    }(),
    report("pts/6", Outcome::Silent),
};

// Keys inside each port are sorted, and each outcome carries only its own keys: the silent port
// has no speed or reason, and the busy one has no speed.
TEST(ReportFormat, ScanJsonKeepsPortOrderAndEachOutcomesShapeInUtf8) {
  EXPECT_EQ(
      dumpJson(scanJson(kMixed)),
      R"({"ports":[)"
      R"({"fields":["Регистратор-5","1.0","RU","01.02.2003","500","100","4096","320","48","4","6"],)"
      R"("outcome":"found","port":"pts/3","speed":19200},)"
      R"({"error_code":"0006","message":"Invalid password!","outcome":"incorrect","port":"pts/4","reason":"error_code","speed":4800},)"
      R"({"holders":[{"name":"minicom","pid":4242}],"outcome":"busy","port":"pts/5","reason":"busy"},)"
      R"({"outcome":"silent","port":"pts/6"}]})");
}

// On a virtual port the speed the search used says nothing: it is null, and the register's own
// speed (from 28h) stands beside it.
TEST(ReportFormat, AFoundRegisterWhoseLineSpeedDoesNotApplySaysSo) {
  PortReport acm = found("ttyACM0", 4800, "MODEL");
  acm.lineSpeedApplies = false;
  acm.registerSpeed = 9600;
  const nlohmann::json json = portJson(acm);
  // Null rather than absent, so a script sees that the speed is unknown and not forgotten.
  EXPECT_TRUE(json["speed"].is_null());
  EXPECT_EQ(json["line_speed_applies"], false);
  EXPECT_EQ(json["register_speed"], 9600);
  EXPECT_EQ(scanText({acm}),
            "PORT     OUTCOME    SPEED   REGISTER\n"
            "ttyACM0  found      -       MODEL (the line speed does not apply on this virtual "
            "port; the register is set to 9600 baud)\n");
  // With no register speed the key stays present as null.
  acm.registerSpeed.reset();
  EXPECT_TRUE(portJson(acm)["register_speed"].is_null());
  // A port whose line speed applies never gets the line_speed_applies key at all.
  EXPECT_FALSE(portJson(found("ttyS0", 9600, "MODEL")).contains("line_speed_applies"));
}

// The register's messages of classes 1, 2, 5, 10, 11 and 12 hold line breaks; every line of
// output, and every JSON value the fleet's CSV takes, stays one line.
TEST(ReportFormat, RegisterMessagesAreOneLineInJsonAndTables) {
  // The break and the space after it collapse into one space: "памяти!\n Writing" becomes "памяти!
  // Writing".
  const PortReport memoryError = incorrect(
      "ttyS1", 9600, "0105", "Ошибка фискальной памяти!\n Writing error in fiscal memory!"_cp1251);
  EXPECT_EQ(portJson(memoryError)["message"],
            "Ошибка фискальной памяти! Writing error in fiscal memory!");
  EXPECT_EQ(
      scanText({memoryError}),
      "PORT   OUTCOME    SPEED   REGISTER\n"
      "ttyS1  incorrect  9600    0105 Ошибка фискальной памяти! Writing error in fiscal memory!\n");
  // Each code's composed message is first asserted to hold a line break, so the one-line checks
  // below cannot pass vacuously.
  for (const char* code : {"0101", "0002", "0305", "000A", "000B", "000C"}) {
    reglink::TCommandResult result{};
    std::snprintf(result.ErrorCode, sizeof result.ErrorCode, "%s", code);
    std::string message;
    reglink::ComposeErrorText(message, result);
    ASSERT_NE(message.find('\n'), std::string::npos) << code;
    const PortReport report = incorrect("ttyS1", 9600, code, message);
    const std::string json = dumpJson(portJson(report));
    EXPECT_EQ(json.find("\\n"), std::string::npos) << json;
    // A double space would show that a break was turned into a space next to an existing one
    // instead of being merged.
    EXPECT_EQ(json.find("  "), std::string::npos) << json;
    const std::string text = scanText({report});
    // Exactly two newlines: the header and the single row of this port.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  }
}

// The PORT column is as wide as the longest port name plus two (pts/3 is 5, so 7). Busy and silent
// rows stop after the outcome, with no trailing padding.
TEST(ReportFormat, ScanTextHasALinePerPortInOrder) {
  EXPECT_EQ(scanText(kMixed),
            "PORT   OUTCOME    SPEED   REGISTER\n"
            "pts/3  found      19200   Регистратор-5\n"
            "pts/4  incorrect  4800    0006 Invalid password!\n"
            "pts/5  busy\n"
            "pts/6  silent\n");
}

// The labels are padded so that every value starts in the same column.
TEST(ReportFormat, InfoShowsEveryFieldUnderTheWindowsLabel) {
  EXPECT_EQ(infoText(found("pts/3", 9600, "Регистратор-5"_cp1251)),
            "Последовательный порт:       pts/3\n"
            "Скорость:                    9600\n"
            "Модель:                      Регистратор-5\n"
            "Версия:                      1.0\n"
            "Страна:                      RU\n"
            "Дата создания версии:        01.02.2003\n"
            "Максимальное кол-во товаров: 500\n"
            "Максимальное кол-во чеков:   100\n"
            "Всего памяти под логотип:    4096\n"
            "Max размер логотипа по X:    320\n"
            "Ширина ленты в символах:     48\n"
            "Кол-во ставок налогов:       4\n"
            "Кол-во форм оплаты:          6\n");
}

// The speed argument is what the silent and incorrect texts quote; the busy text prints the
// report's message as it stands.
TEST(ReportFormat, WhyNoRegisterIsShownIsOneLinePerOutcome) {
  PortReport busy = report("ttyUSB0", Outcome::PortUnusable);
  busy.message = "held by 1234 (minicom)";
  const struct {
    PortReport report;
    const char* says;
  } cases[] = {
      {busy, "ttyUSB0: held by 1234 (minicom)\n"},
      {incorrect("ttyUSB0", 9600, "0006", "Invalid password!"),
       "ttyUSB0: the register answered incorrectly at 9600 baud: 0006 Invalid password!\n"},
      {report("ttyUSB0", Outcome::Silent),
       "ttyUSB0: no answer at 9600 baud (a scan of the port tries all six speeds)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(attemptFailureText(c.report, 9600), c.says);
}

// A success still has answers_at, error_code and error_text, as null, but no message or reason.
TEST(ReportFormat, SpeedChangeJsonCarriesTheMessageOnlyOnFailure) {
  EXPECT_EQ(
      dumpJson(speedChangeJson(speedChange(true), 38400)),
      R"({"answers_at":null,"error_code":null,"error_text":null,"ok":true,"port":"pts/3","sent":true,"speed":9600,"to":38400})");
  const engine::SpeedChangeReport failed =
      speedChange(false, "Ошибка установки параментров регистратора"_cp1251);
  EXPECT_EQ(
      dumpJson(speedChangeJson(failed, 38400)),
      R"({"answers_at":null,"error_code":null,"error_text":null,"message":"Ошибка установки параментров регистратора","ok":false,"port":"pts/3","reason":"rejected","sent":true,"speed":9600,"to":38400})");
  // The text puts the failed step's message right after the "from -> to" part.
  EXPECT_EQ(speedChangeText(failed, 38400),
            "pts/3: 9600 -> 38400 Ошибка установки параментров регистратора\n");
  const engine::SpeedChangeReport withDetail = speedChange(
      false, "Ошибка установки параментров регистратора"_cp1251, "Request rejected (NAK)!");
  EXPECT_EQ(
      dumpJson(speedChangeJson(withDetail, 38400)),
      R"({"answers_at":null,"detail":"Request rejected (NAK)!","error_code":null,"error_text":null,"message":"Ошибка установки параментров регистратора","ok":false,"port":"pts/3","reason":"rejected","sent":true,"speed":9600,"to":38400})");
  // The detail follows the message in parentheses.
  EXPECT_EQ(
      speedChangeText(withDetail, 38400),
      "pts/3: 9600 -> 38400 Ошибка установки параментров регистратора (Request rejected (NAK)!)\n");

  // The register's own code and text, for scripts that act on them.
  engine::SpeedChangeReport coded = speedChange(
      false, "Ошибка установки параментров регистратора"_cp1251, "Неверный пароль!"_cp1251);
  // Only a step whose reason is ErrorCode fills error_code, and error_text then comes from that
  // step's detail.
  coded.steps.back().reason = engine::Reason::ErrorCode;
  coded.steps.back().errorCode = "0006";
  const nlohmann::json codedJson = speedChangeJson(coded, 38400);
  EXPECT_EQ(codedJson["error_code"], "0006");
  EXPECT_EQ(codedJson["error_text"], "Неверный пароль!");

  // No 27h: nothing to check, and the register is where it answered 28h.
  engine::SpeedChangeReport unsent =
      speedChange(false, "Порт не принимает скорость"_cp1251,
                  "the port does not take 38400 baud: nothing was sent");
  // Nothing was sent, so answers_at holds the speed the register answered at before the change.
  unsent.sent = false;
  unsent.answersAt = 9600;
  unsent.steps.back().step = engine::SpeedChangeStep::TrySpeed;
  unsent.steps.back().reason = engine::Reason::TargetSpeedRefused;
  const nlohmann::json unsentJson = speedChangeJson(unsent, 38400);
  EXPECT_EQ(unsentJson["sent"], false);
  EXPECT_EQ(unsentJson["answers_at"], 9600);
  EXPECT_EQ(unsentJson["reason"], "target_speed_refused");
  // Verified was never set here, so the key is left out instead of being written as false.
  EXPECT_FALSE(unsentJson.contains("verified"));
}

TEST(ReportFormat, AFailed27hSaysWhereTheRegisterAnswers) {
  // The original WriteParams failure stays first; the appended Verify step records the check made
  // after it.
  engine::SpeedChangeReport lost = speedChange(false, "Таймаут устройства!"_cp1251);
  engine::StepReport check;
  check.step = engine::SpeedChangeStep::Verify;
  lost.steps.push_back(check);
  lost.verified = true;
  lost.answersAt = 38400;
  EXPECT_EQ(speedChangeJson(lost, 38400)["answers_at"], 38400);
  EXPECT_EQ(speedChangeText(lost, 38400),
            "pts/3: 9600 -> 38400 Таймаут устройства!; the register answers at 38400 baud\n");
  // When the check finds the register at neither speed, the text names both the target and the old
  // speed.
  lost.verified = false;
  lost.answersAt.reset();
  EXPECT_TRUE(speedChangeJson(lost, 38400)["answers_at"].is_null());
  EXPECT_EQ(speedChangeText(lost, 38400),
            "pts/3: 9600 -> 38400 Таймаут устройства!; the register answers at neither 38400 nor "
            "9600 baud\n");
}

// A passing check adds verified:true and the speed it answered at, and the text shortens to
// "done".
TEST(ReportFormat, TheCheckAtTheNewSpeedShowsAsVerified) {
  engine::SpeedChangeReport checked = speedChange(true);
  checked.verified = true;
  checked.answersAt = 38400;
  EXPECT_EQ(
      dumpJson(speedChangeJson(checked, 38400)),
      R"({"answers_at":38400,"error_code":null,"error_text":null,"ok":true,"port":"pts/3","sent":true,"speed":9600,"to":38400,"verified":true})");
  EXPECT_EQ(speedChangeText(checked, 38400), "pts/3: 9600 -> 38400 done\n");

  // The change itself succeeded, so ok stays true, but the failed Verify step supplies reason,
  // message and detail, and the text says "set, but".
  engine::SpeedChangeReport unanswered = speedChange(true);
  unanswered.verified = false;
  engine::StepReport verify;
  verify.step = engine::SpeedChangeStep::Verify;
  verify.ok = false;
  verify.reason = engine::Reason::Silent;
  verify.message = "Регистратор не отвечает на новой скорости!"_cp1251;
  verify.detail = "No answer!";
  unanswered.steps.push_back(verify);
  EXPECT_EQ(
      dumpJson(speedChangeJson(unanswered, 38400)),
      R"({"answers_at":null,"detail":"No answer!","error_code":null,"error_text":null,"message":"Регистратор не отвечает на новой скорости!","ok":true,"port":"pts/3","reason":"silent","sent":true,"speed":9600,"to":38400,"verified":false})");
  EXPECT_EQ(speedChangeText(unanswered, 38400),
            "pts/3: 9600 -> 38400 set, but the register does not answer at 38400 baud: No "
            "answer!\n");
}

TEST(ReportFormat, TextNeverPassesAControlByteToTheTerminal) {
  // A register's model that would clear the screen and ring the bell, a port name with a line
  // feed, a field with DEL; then C1 controls, bytes that are no UTF-8 and an overlong form.
  PortReport hostile = found("pts/\n3", 9600, "\x1B[2J\aM\\1");
  hostile.fields[1] = "v\x7F";
  // Widths count the escaped form: "pts/\x0A3" is 9 characters, so the PORT column is 11. A
  // backslash is doubled so that it cannot be read as the start of an escape.
  EXPECT_EQ(scanText({hostile}),
            "PORT       OUTCOME    SPEED   REGISTER\n"
            "pts/\\x0A3  found      9600    \\x1B[2J\\x07M\\\\1\n");
  const std::string info = infoText(hostile);
  EXPECT_NE(info.find("\\x1B[2J\\x07M\\\\1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("v\\x7F\n"), std::string::npos) << info;
  // A C1 control written as UTF-8, a lone 0xFF and an overlong two-byte form are each escaped byte
  // by byte, while well-formed multi-byte sequences pass through unchanged.
  EXPECT_EQ(terminalText("a\xC2\x9B"
                         "b\xFF"
                         "c\xC1\x9B"
                         "d\xEF\xBF\xBD"
                         "\xD0\x96"),
            "a\\xC2\\x9Bb\\xFFc\\xC1\\x9Bd\xEF\xBF\xBD\xD0\x96");
  // JSON keeps the raw bytes and leaves their escaping to the JSON writer.
  EXPECT_EQ(portJson(hostile)["fields"][0], "\x1B[2J\aM\\1");  // JSON escapes its own
}

TEST(ReportFormat, JsonNeverFailsOnBytesThatAreNotUtf8) {
  // The byte that is not UTF-8 becomes the three-byte replacement character instead of making the
  // dump throw.
  EXPECT_EQ(dumpJson({{"port", std::string("tty\xFF")}}), "{\"port\":\"tty\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace cli
