#include "engine/port_search.h"

#include "engine/line_speed.h"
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

const reglink::TCommandResult& ask(reglink::RegisterLink& link, const std::string& port,
                                   const SearchSettings& settings, bool params) {
  return observedExchange(port, settings.onExchange, [&] {
    int status = 0;
    return params ? link.GetRegisterParams(settings.password.c_str(), &status)
                  : link.GetDiagnosticInfo(settings.password.c_str(), &status);
  });
}

// On a virtual port the register answers at the first speed tried, whatever it is set to. A port
// whose driver does not say so may show it by a sound answer at the second speed too; one with no
// driver at all (a pseudo-terminal) is no such port.
void noteLineSpeed(reglink::RegisterLink& link, PortReport& report,
                   const SearchSettings& settings) {
  const std::span<const int> speeds = settings.speeds;
  if (speeds.empty() || report.speed != speeds[0]) return;
  const std::optional<bool> applies = lineSpeedAppliesOn(report.port);
  if (!applies) return;
  const bool knownVirtual = !*applies;
  if (!knownVirtual && (!settings.askSecondSpeed || speeds.size() < 2)) return;
  const int speed = knownVirtual ? report.speed : speeds[1];
  if (link.OpenLink(report.port.c_str(), speed) == -1) return;
  if (knownVirtual || judgeAnswer(ask(link, report.port, settings, false)).sound()) {
    report.lineSpeedApplies = false;
    report.registerSpeed = reportedSpeed(ask(link, report.port, settings, true));
  }
  link.CloseLink();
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
      said = answered(port, speed, ask(link, port, settings, false));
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
  if (report.outcome == Outcome::Found) noteLineSpeed(link, report, settings);
  if (settings.onPortDone) settings.onPortDone(report);
  return report;
}

}  // namespace engine
