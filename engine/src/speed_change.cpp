#include "engine/speed_change.h"

#include <chrono>

#include "engine/line_speed.h"
#include "engine/number_reading.h"
#include "engine/register_params.h"
#include "observed_exchange.h"
#include "open_failure.h"
#include "platform/text/cp1251.h"

namespace engine {

using namespace platform::cp1251::literals;

namespace {

// The window's messages, typing errors included: users and scripts know them.
const char* const kOpenFailed = "Ошибка программы"_cp1251;
struct ExchangeMessages {
  const char* noAnswer;
  const char* refused;
};
constexpr ExchangeMessages kReadMessages{
    "Таймаут устройства! Ошибка чтения параметров регистратора!"_cp1251,
    "Ошибка чтения параметров регистратора!"_cp1251};
constexpr ExchangeMessages kWriteMessages{
    "Таймаут устройства! Ошибка установки параментров регистратора!"_cp1251,
    "Ошибка установки параментров регистратора"_cp1251};
const char* const kNoAnswerAtNewSpeed = "Регистратор не отвечает на новой скорости!"_cp1251;

// A register switches its speed after its answer to 27h, and some restart their line to do it:
// a request that meets it switching is lost or garbled, and after a good answer to 27h one may
// still answer at its old speed for a moment. So the check asks at the new speed and at the old one
// in turn until the new one answers soundly or its wait is used up; other answers (a port that
// failed, a line that never went quiet) would only repeat. Bound the check where its attempts take
// no time on the line: a port refusing both speeds, a register answering its old speed at once. A
// silent attempt takes a second, so no wait that can be asked for comes near the second.
constexpr int kRefusedOpenLimit = 32;
constexpr int kAttemptLimit = 1024;
bool mayBeSwitching(Reason reason) {
  switch (reason) {
    case Reason::Silent:
    case Reason::Rejected:
    case Reason::BadChecksum:
    case Reason::IncompleteFrame:
    case Reason::NoFrame:
    case Reason::LateAnswer:
    case Reason::SpeedRefused:
      return true;
    default:
      return false;
  }
}

StepReport failed(Reason reason, std::string message) {
  StepReport report;
  report.ok = false;
  report.reason = reason;
  report.message = std::move(message);
  return report;
}

StepReport openFailed(OpenFailure failure) {
  StepReport report = failed(failure.reason, kOpenFailed);
  report.sysError = failure.error;
  report.holders = std::move(failure.holders);
  report.detail = std::move(failure.text);
  return report;
}

// Whether something answered this very request, if unsoundly: then the window's message is a
// refusal. Anything else (silence, a bound, noise, a broken frame) is a time-out.
bool answeredUnsoundly(Reason reason) {
  switch (reason) {
    case Reason::Rejected:
    case Reason::BadChecksum:
    case Reason::ErrorCode:
    case Reason::OtherCommand:
    case Reason::Echo:
      return true;
    default:
      return false;
  }
}

// An exchange step succeeds on a sound answer only.
StepReport answerStep(const reglink::TCommandResult& result, const ExchangeMessages& messages) {
  const Judgement judgement = judgeAnswer(result);
  if (judgement.sound()) return {};
  StepReport report = failed(
      judgement.reason, answeredUnsoundly(judgement.reason) ? messages.refused : messages.noAnswer);
  report.detail = judgement.message;
  if (judgement.reason == Reason::ErrorCode) report.errorCode = result.ErrorCode;
  return report;
}

std::string seconds(std::chrono::steady_clock::duration time) {
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(time).count() / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

class SpeedChangeRun {
 public:
  SpeedChangeRun(reglink::RegisterLink& link, const SpeedChangeRequest& request,
                 const SpeedChangeCallbacks& callbacks)
      : link_(link), request_(request), callbacks_(callbacks) {}
  ~SpeedChangeRun() {
    if (linkOpen_) link_.CloseLink();  // also when a callback throws
  }
  SpeedChangeRun(const SpeedChangeRun&) = delete;
  SpeedChangeRun& operator=(const SpeedChangeRun&) = delete;

  SpeedChangeReport run() {
    SpeedChangeReport report;
    report.port = request_.port;
    report.speed = request_.speed;
    report.ok = true;
    report.lineSpeedApplies = lineSpeedApplies_;
    for (const Step& step : kSteps) {
      const bool due = step.when == When::LinkOpen    ? linkOpen_
                       : step.when == When::Verifying ? wrote_ && request_.verify
                                                      : report.ok;
      if (!due) continue;
      StepReport done = (this->*step.perform)();
      done.step = step.id;
      if (step.when == When::Verifying) {
        report.verified = done.ok;
        report.answersAt = answersAt_;
      } else {
        report.ok = report.ok && done.ok;
      }
      report.steps.push_back(std::move(done));
      if (callbacks_.onStep) callbacks_.onStep(report.steps.back());
    }
    report.to = to_;
    report.sent = wrote_;
    // Nothing moved the register: it is where it just answered 28h.
    if (!wrote_ && answered28_) report.answersAt = request_.speed;
    if (!lineSpeedApplies_) {
      report.registerSpeed = wrote_ ? report.answersAt : registerSpeed_;
      report.answersAt.reset();
    }
    return report;
  }

 private:
  enum class When { AllWentWell, LinkOpen, Verifying };
  struct Step {
    SpeedChangeStep id;
    StepReport (SpeedChangeRun::*perform)();
    When when;
  };
  static const Step kSteps[7];

  StepReport open() {
    linkOpen_ = link_.OpenLink(request_.port.c_str(), request_.speed) != -1;
    if (linkOpen_) return {};
    return openFailed(openFailureOf(link_, request_.speed));
  }

  StepReport readParams() {
    paramsAnswer_ = &observedExchange(request_.port, callbacks_.onExchange, [&] {
      int status = 0;
      return link_.GetRegisterParams(request_.password.c_str(), &status);
    });
    StepReport report = answerStep(*paramsAnswer_, kReadMessages);
    answered28_ = report.ok;
    registerSpeed_ = reportedSpeed(*paramsAnswer_);
    return report;
  }

  StepReport readNumbers() {
    const std::optional<std::int32_t> to = readDecimal(request_.newSpeed);
    if (!to) {
      // The speed typed is the user's, not the register's: its error is the conversion error.
      StepReport report = failed(Reason::UnreadableNumber,
                                 "'" + request_.newSpeed + "' is not a valid integer value");
      report.conversionError = true;
      return report;
    }
    to_ = *to;
    std::string problem;
    ParamsProblem kind = ParamsProblem::None;
    // Where the line speed does not apply, the register's own word is its present speed.
    const int present = lineSpeedApplies_ ? request_.speed : registerSpeed_.value_or(0);
    const std::optional<RegisterParams> params =
        readRegisterParams(*paramsAnswer_, present, problem, kind);
    if (!params) {
      StepReport report = failed(
          kind == ParamsProblem::OtherSpeed ? Reason::SpeedMismatch : Reason::UnreadableNumber,
          kReadMessages.refused);
      report.detail = std::move(problem);
      return report;
    }
    params_ = *params;
    return {};
  }

  StepReport trySpeed() {
    platform::SysError error = platform::kSuccess;
    const reglink::SpeedTrial trial = link_.trySpeed(to_, error);
    if (trial == reglink::SpeedTrial::Taken) return {};
    const std::string to = std::to_string(to_);
    StepReport report;
    if (trial == reglink::SpeedTrial::Refused) {
      report = failed(Reason::TargetSpeedRefused,
                      "Порт не принимает скорость "_cp1251 + to + ": ничего не отправлено!"_cp1251);
      report.detail = "the port does not take " + to + " baud: nothing was sent";
    } else {
      linkOpen_ = false;  // the link closed itself
      report = failed(Reason::LineSetupFailed,
                      std::string(reasonEntry(Reason::LineSetupFailed).windowText));
      report.detail = "the port did not return to " + std::to_string(request_.speed) +
                      " baud after trying " + to + " baud: nothing was sent";
    }
    report.detail += " (" + platform::systemErrorText(error) + ")";
    report.sysError = error;
    return report;
  }

  StepReport writeParams() {
    wrote_ = true;  // whatever comes back, the register may have taken it
    const auto& p = params_;
    const reglink::TCommandResult& result =
        observedExchange(request_.port, callbacks_.onExchange, [&] {
          int status = 0;
          return link_.SetRegisterParams(request_.password.c_str(), to_, p[0], p[1], p[2], p[3],
                                         p[4], p[5], &status);
        });
    StepReport report = answerStep(result, kWriteMessages);
    wrote27Answered_ = report.ok;
    return report;
  }

  StepReport close() {
    link_.CloseLink();
    linkOpen_ = false;
    return {};
  }

  StepReport verify() {
    // On a virtual port any speed reaches the register: its 28h answer says where it is.
    const int speeds[2] = {to_, lineSpeedApplies_ ? request_.speed : to_};
    Judgement judgement{Reason::Silent, {}};
    OpenFailure openFailure;
    std::chrono::steady_clock::duration waited{};
    std::chrono::steady_clock::duration answeredOldAt{};  // into the check, the latest answer
    int refusedOpens = 0;
    for (int attempt = 0; (waited < request_.checkWait || attempt < 2) &&
                          refusedOpens < kRefusedOpenLimit && attempt < kAttemptLimit;
         ++attempt) {
      const int speed = speeds[attempt % 2];
      linkOpen_ = link_.OpenLink(request_.port.c_str(), speed) != -1;
      if (!linkOpen_) {
        openFailure = openFailureOf(link_, speed);
        judgement = {openFailure.reason, openFailure.text};
        if (openFailure.reason != Reason::SpeedRefused) break;  // the port itself is gone
        ++refusedOpens;
        continue;
      }
      const auto start = link_.clockNow();
      const reglink::TCommandResult& answer =
          observedExchange(request_.port, callbacks_.onExchange, [&] {
            int status = 0;
            return lineSpeedApplies_ ? link_.GetDiagnosticInfo(request_.password.c_str(), &status)
                                     : link_.GetRegisterParams(request_.password.c_str(), &status);
          });
      judgement = judgeAnswer(answer);
      const std::optional<int> at = lineSpeedApplies_ ? speed : reportedSpeed(answer);
      waited += link_.clockNow() - start;
      link_.CloseLink();
      linkOpen_ = false;
      if (judgement.sound() && at) {
        answersAt_ = *at;
        answeredOldAt = waited;
        // After a good 27h answer it may be about to switch: the wait goes on. A register that
        // refused the 27h has said it stays.
        if (*at == to_ || !wrote27Answered_) break;
        continue;
      }
      if (!mayBeSwitching(judgement.reason)) break;
    }
    if (answersAt_ == to_) return {};
    const std::string to = std::to_string(to_);
    const std::string old = std::to_string(request_.speed);
    if (answersAt_) {
      StepReport report = failed(Reason::KeptOldSpeed, windowAnswersAtText(*answersAt_));
      report.detail =
          std::string(lineSpeedApplies_ ? "the register answers at " : "the register reports ") +
          std::to_string(*answersAt_) + " baud (last " + seconds(answeredOldAt) +
          " into the check), never " + (lineSpeedApplies_ ? "at " : "") + to + " baud in " +
          seconds(waited);
      return report;
    }
    StepReport report = failed(judgement.reason, kNoAnswerAtNewSpeed);
    report.sysError = openFailure.error;
    report.holders = std::move(openFailure.holders);
    // What is known, in order: what went out, that the port takes the speed, where it looked.
    report.detail = "27h with " + to + " baud sent" +
                    (wrote27Answered_ ? " and answered" : " without a sound answer") +
                    "; the port takes " + to + " baud; asked " +
                    (lineSpeedApplies_ ? "at " + to + " and " + old + " baud" : "its speed (28h)") +
                    " for " + seconds(waited) + ": " + judgement.message;
    return report;
  }

  reglink::RegisterLink& link_;
  const SpeedChangeRequest& request_;
  const SpeedChangeCallbacks& callbacks_;
  bool linkOpen_ = false;
  const reglink::TCommandResult* paramsAnswer_ = nullptr;
  std::int32_t to_ = 0;
  RegisterParams params_{};
  const bool lineSpeedApplies_ = lineSpeedAppliesOn(request_.port).value_or(true);
  std::optional<int> registerSpeed_;  // as 28h reported it
  bool answered28_ = false;           // 28h answered soundly at the link's speed
  bool wrote_ = false;                // a 27h went out
  bool wrote27Answered_ = false;      // and the register answered it soundly
  std::optional<int> answersAt_;      // where the check found the register
};

// A step added here runs in its place in this order.
const SpeedChangeRun::Step SpeedChangeRun::kSteps[] = {
    {SpeedChangeStep::Open, &SpeedChangeRun::open, When::AllWentWell},
    {SpeedChangeStep::ReadParams, &SpeedChangeRun::readParams, When::AllWentWell},
    {SpeedChangeStep::Readings, &SpeedChangeRun::readNumbers, When::AllWentWell},
    {SpeedChangeStep::TrySpeed, &SpeedChangeRun::trySpeed, When::AllWentWell},
    {SpeedChangeStep::WriteParams, &SpeedChangeRun::writeParams, When::AllWentWell},
    {SpeedChangeStep::Close, &SpeedChangeRun::close, When::LinkOpen},
    {SpeedChangeStep::Verify, &SpeedChangeRun::verify, When::Verifying},
};

}  // namespace

std::string windowAnswersAtText(int speed) {
  return "Регистратор отвечает на скорости "_cp1251 + std::to_string(speed) + "!";
}

SpeedChangeReport unpluggedAdapterChange(const SpeedChangeRequest& request) {
  SpeedChangeReport report;
  report.port = request.port;
  report.speed = request.speed;
  if (request.verify) report.verified = false;
  report.steps.push_back(openFailed(unpluggedAdapter()));
  return report;
}

const StepReport* SpeedChangeReport::failure() const {
  for (const StepReport& step : steps) {
    if (!step.ok) return &step;
  }
  return nullptr;
}

SpeedChangeReport changeSpeed(reglink::RegisterLink& link, const SpeedChangeRequest& request,
                              const SpeedChangeCallbacks& callbacks) {
  return SpeedChangeRun(link, request, callbacks).run();
}

}  // namespace engine
