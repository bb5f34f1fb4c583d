#include "engine/speed_change.h"

#include <chrono>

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
// a request that meets it switching is lost or garbled. So the check asks at the new speed and
// at the old one in turn until one answers soundly or its wait is used up; other answers (a port
// that failed, a line that never went quiet) would only repeat.
// Bounds the check where no attempt takes time on the line (a port refusing both speeds).
constexpr int kCheckAttemptLimit = 32;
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
  return report;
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
    if (request_.verify) report.verified = false;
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
    return report;
  }

 private:
  enum class When { AllWentWell, LinkOpen, Verifying };
  struct Step {
    SpeedChangeStep id;
    StepReport (SpeedChangeRun::*perform)();
    When when;
  };
  static const Step kSteps[6];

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
    return answerStep(*paramsAnswer_, kReadMessages);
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
    const std::optional<RegisterParams> params =
        readRegisterParams(*paramsAnswer_, request_.speed, problem, kind);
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

  StepReport writeParams() {
    wrote_ = true;  // whatever comes back, the register may have taken it
    const auto& p = params_;
    const reglink::TCommandResult& result =
        observedExchange(request_.port, callbacks_.onExchange, [&] {
          int status = 0;
          return link_.SetRegisterParams(request_.password.c_str(), to_, p[0], p[1], p[2], p[3],
                                         p[4], p[5], &status);
        });
    return answerStep(result, kWriteMessages);
  }

  StepReport close() {
    link_.CloseLink();
    linkOpen_ = false;
    return {};
  }

  StepReport verify() {
    const int speeds[2] = {to_, request_.speed};
    Judgement judgement{Reason::Silent, {}};
    OpenFailure openFailure;
    std::chrono::steady_clock::duration waited{};
    for (int attempt = 0;
         attempt < kCheckAttemptLimit && (waited < request_.checkWait || attempt < 2); ++attempt) {
      const int speed = speeds[attempt % 2];
      linkOpen_ = link_.OpenLink(request_.port.c_str(), speed) != -1;
      if (!linkOpen_) {
        openFailure = openFailureOf(link_, speed);
        judgement = {openFailure.reason, openFailure.text};
        if (openFailure.reason != Reason::SpeedRefused) break;  // the port itself is gone
        continue;
      }
      const auto start = link_.clockNow();
      judgement = judgeAnswer(observedExchange(request_.port, callbacks_.onExchange, [&] {
        int status = 0;
        return link_.GetDiagnosticInfo(request_.password.c_str(), &status);
      }));
      waited += link_.clockNow() - start;
      link_.CloseLink();
      linkOpen_ = false;
      if (judgement.sound()) {
        answersAt_ = speed;
        break;
      }
      if (!mayBeSwitching(judgement.reason)) break;
    }
    if (answersAt_ == to_) return {};
    if (answersAt_) {
      StepReport report = failed(Reason::KeptOldSpeed, windowAnswersAtText(*answersAt_));
      report.detail = "the register answers at " + std::to_string(*answersAt_) + " baud";
      return report;
    }
    StepReport report = failed(judgement.reason, kNoAnswerAtNewSpeed);
    report.sysError = openFailure.error;
    report.holders = std::move(openFailure.holders);
    report.detail = judgement.message;
    return report;
  }

  reglink::RegisterLink& link_;
  const SpeedChangeRequest& request_;
  const SpeedChangeCallbacks& callbacks_;
  bool linkOpen_ = false;
  const reglink::TCommandResult* paramsAnswer_ = nullptr;
  std::int32_t to_ = 0;
  RegisterParams params_{};
  bool wrote_ = false;            // a 27h went out
  std::optional<int> answersAt_;  // where the check found the register
};

// A step added here runs in its place in this order.
const SpeedChangeRun::Step SpeedChangeRun::kSteps[] = {
    {SpeedChangeStep::Open, &SpeedChangeRun::open, When::AllWentWell},
    {SpeedChangeStep::ReadParams, &SpeedChangeRun::readParams, When::AllWentWell},
    {SpeedChangeStep::Readings, &SpeedChangeRun::readNumbers, When::AllWentWell},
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
