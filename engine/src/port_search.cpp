#include "engine/port_search.h"

#include "engine/register_params.h"
#include "observed_exchange.h"
#include "open_failure.h"

namespace engine {

namespace {

// What one attempt's judgement means for the search of the port.
enum class Effect { Found, Incorrect, Busy, NextSpeed, NextSpeedNoted };

Effect effectOf(Reason reason) {
  switch (reason) {
    case Reason::None:
      return Effect::Found;
    case Reason::Silent:
    case Reason::LateAnswer:
      return Effect::NextSpeed;
    // Noise on the line looks like this too; a register at a later speed still wins.
    case Reason::IncompleteFrame:
    case Reason::NoFrame:
      return Effect::NextSpeedNoted;
    case Reason::WriteTimeout:
    case Reason::PortFailed:
    case Reason::NotSent:
    case Reason::OpenFailed:
      return Effect::Busy;
    default:
      return Effect::Incorrect;
  }
}

platform::SysError portErrorOf(Reason reason, const reglink::TCommandResult& result) {
  if (result.DeviceError != 0) return result.DeviceError;
  return reason == Reason::WriteTimeout ? platform::kErrorTimedOut : platform::kSuccess;
}

void decideIncorrect(PortReport& report, int speed, const Judgement& judgement,
                     const reglink::TCommandResult& result) {
  report.outcome = Outcome::Incorrect;
  report.reason = judgement.reason;
  report.speed = speed;
  report.message = judgement.message;
  // Only a frame of the answer carries a code; a NAK or stray bytes leave none of their own.
  const bool framed =
      judgement.reason == Reason::ErrorCode || judgement.reason == Reason::BadChecksum;
  report.errorCode = framed ? result.ErrorCode : "";
}

}  // namespace

std::optional<PortReport> searchPort(reglink::RegisterLink& link, const std::string& port,
                                     const SearchSettings& settings) {
  PortReport report;
  report.port = port;
  std::optional<PortReport> noted;  // the first stray bytes, in case nothing else decides
  int attempt = 0;
  bool decided = false;
  for (const int speed : settings.speeds) {
    ++attempt;
    if (settings.beforeAttempt && !settings.beforeAttempt(port, attempt, speed)) {
      return std::nullopt;
    }
    const bool opened = link.OpenLink(port.c_str(), speed) != -1;
    if (settings.afterOpen) settings.afterOpen(port, attempt, speed, opened);
    if (!opened) {
      OpenFailure failure = openFailureOf(link);
      report.outcome = Outcome::Busy;
      report.reason = Reason::OpenFailed;
      report.sysError = failure.error;
      report.holders = std::move(failure.holders);
      report.message = std::move(failure.text);
      decided = true;
      break;
    }
    const reglink::TCommandResult& result = observedExchange(port, settings.onExchange, [&] {
      int status = 0;
      return link.GetDiagnosticInfo(settings.password.c_str(), &status);
    });
    const Judgement judgement = judgeAnswer(result);
    switch (effectOf(judgement.reason)) {
      case Effect::Found:
        report.outcome = Outcome::Found;
        report.reason = Reason::None;
        report.speed = speed;
        for (std::size_t i = 0; i < report.fields.size(); ++i) {
          report.fields[i] = answerField(result, static_cast<int>(i));
        }
        decided = true;
        break;
      case Effect::Incorrect:
        decideIncorrect(report, speed, judgement, result);
        decided = true;
        break;
      case Effect::Busy:
        report.outcome = Outcome::Busy;
        report.reason = judgement.reason;
        report.message = judgement.message;
        report.sysError = portErrorOf(judgement.reason, result);
        decided = true;
        break;
      case Effect::NextSpeedNoted:
        if (!noted) decideIncorrect(noted.emplace(report), speed, judgement, result);
        break;
      case Effect::NextSpeed:
        break;
    }
    link.CloseLink();
    if (decided) break;
  }
  if (!decided && noted) report = *noted;
  if (settings.onPortDone) settings.onPortDone(report);
  return report;
}

}  // namespace engine
