#include "engine/port_search.h"

#include "engine/register_params.h"
#include "observed_exchange.h"
#include "open_failure.h"

namespace engine {

namespace {

platform::SysError portErrorOf(Reason reason, const reglink::TCommandResult& result) {
  if (result.DeviceError != 0) return result.DeviceError;
  return reason == Reason::WriteTimeout ? platform::kErrorTimedOut : platform::kSuccess;
}

// What an attempt whose link did not open says of the port.
PortReport notOpened(const std::string& port, int speed, OpenFailure failure) {
  PortReport report;
  report.port = port;
  report.outcome = Outcome::PortUnusable;
  report.reason = failure.reason;
  report.speed = failure.reason == Reason::SpeedRefused ? speed : 0;
  report.sysError = failure.error;
  report.holders = std::move(failure.holders);
  report.message = std::move(failure.text);
  return report;
}

// What one answer says of the port.
PortReport answered(const std::string& port, int speed, const reglink::TCommandResult& result) {
  const Judgement judgement = judgeAnswer(result);
  PortReport report;
  report.port = port;
  report.reason = judgement.reason;
  report.outcome = reasonEntry(judgement.reason).outcome;
  switch (report.outcome) {
    case Outcome::Found:
      report.speed = speed;
      for (std::size_t i = 0; i < report.fields.size(); ++i) {
        report.fields[i] = answerField(result, static_cast<int>(i));
      }
      break;
    case Outcome::Incorrect:
      report.speed = speed;
      report.message = judgement.message;
      // Only a frame of the answer carries a code; a NAK or stray bytes leave none of their own.
      if (judgement.reason == Reason::ErrorCode || judgement.reason == Reason::BadChecksum) {
        report.errorCode = result.ErrorCode;
      }
      break;
    case Outcome::PortUnusable:
      report.message = judgement.message;
      report.sysError = portErrorOf(judgement.reason, result);
      break;
    case Outcome::Silent:
      break;
  }
  return report;
}

}  // namespace

PortReport unpluggedAdapterReport(const std::string& alias) {
  return notOpened(alias, 0, unpluggedAdapter());
}

std::optional<PortReport> searchPort(reglink::RegisterLink& link, const std::string& port,
                                     const SearchSettings& settings) {
  PortReport report;
  report.port = port;
  std::optional<PortReport> noted;  // the first attempt that did not decide, but said something
  int attempt = 0;
  bool decided = false;
  for (const int speed : settings.speeds) {
    ++attempt;
    if (settings.beforeAttempt && !settings.beforeAttempt(port, attempt, speed)) {
      return std::nullopt;
    }
    const bool opened = link.OpenLink(port.c_str(), speed) != -1;
    if (settings.afterOpen) settings.afterOpen(port, attempt, speed, opened);
    PortReport said;
    if (opened) {
      said = answered(port, speed, observedExchange(port, settings.onExchange, [&] {
                        int status = 0;
                        return link.GetDiagnosticInfo(settings.password.c_str(), &status);
                      }));
      link.CloseLink();
    } else {
      said = notOpened(port, speed, openFailureOf(link, speed));
    }
    if (reasonEntry(said.reason).decides) {
      report = std::move(said);
      decided = true;
      break;
    }
    if (!noted && said.outcome != Outcome::Silent) noted = std::move(said);
  }
  if (!decided && noted) report = *noted;
  if (settings.onPortDone) settings.onPortDone(report);
  return report;
}

}  // namespace engine
