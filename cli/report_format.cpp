#include "cli/report_format.h"

#include <algorithm>

#include "cli/terminal_text.h"
#include "engine/identity_labels.h"
#include "engine/line_speed.h"
#include "platform/serial/port_open_failure.h"
#include "platform/text/cp1251.h"

namespace cli {

using engine::kIdentityLabels;
using engine::kSpeedLabel;
using engine::Outcome;
using engine::PortReport;
using platform::cp1251::toUtf8;

namespace {

// A multi-line register message on one line of a table.
std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  text.erase(
      std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
      text.end());
  return text;
}

// A register's text (code page 1251) for the terminal, on one line.
std::string shown(const std::string& text) { return terminalText(toUtf8(oneLine(text))); }

// A message for JSON, on one line as well: scripts and the fleet's CSV take a line per value.
std::string jsonMessage(const std::string& text) { return toUtf8(oneLine(text)); }

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Why the port did not open, as scripts read it (in place of the engine's "open_failed"), and
// who holds it where the system tells.
void addOpenFailure(nlohmann::json& json, platform::SysError error,
                    const std::vector<platform::PortHolder>& holders) {
  json["reason"] = platform::portOpenReasonName(platform::portOpenReason(error));
  if (holders.empty()) return;
  auto& list = json["holders"] = nlohmann::json::array();
  for (const auto& holder : holders) list.push_back({{"pid", holder.pid}, {"name", holder.name}});
}

// The code of the frame, where one came, then what it means.
std::string problemText(const PortReport& report) {
  std::string text = report.errorCode.empty() ? "" : shown(report.errorCode) + " ";
  return text + shown(report.message);
}

}  // namespace

std::string_view reasonName(engine::Reason reason) { return engine::reasonEntry(reason).name; }

std::string portText(std::string_view port) { return terminalText(port); }

nlohmann::json portJson(const PortReport& report) {
  nlohmann::json json{{"port", report.port}, {"outcome", outcomeName(report.outcome)}};
  if (report.outcome == Outcome::Found) {
    json["speed"] = report.speed;
    if (!report.lineSpeedApplies) {
      // The speed the search used says nothing there; the register's own, where 28h told it.
      json["speed"] = nullptr;
      json["line_speed_applies"] = false;
      json["register_speed"] =
          report.registerSpeed ? nlohmann::json(*report.registerSpeed) : nlohmann::json();
    }
    auto& fields = json["fields"] = nlohmann::json::array();
    for (const auto& field : report.fields) fields.push_back(toUtf8(field));
  } else if (report.outcome == Outcome::Incorrect) {
    json["speed"] = report.speed;
    json["reason"] = reasonName(report.reason);
    json["error_code"] = toUtf8(report.errorCode);
    json["message"] = jsonMessage(report.message);
  } else if (report.outcome == Outcome::PortUnusable) {
    if (report.speed != 0) json["speed"] = report.speed;  // a speed the port refused
    json["reason"] = reasonName(report.reason);
    if (report.reason == engine::Reason::OpenFailed) {
      addOpenFailure(json, report.sysError, report.holders);
    }
    if (!report.message.empty()) json["message"] = jsonMessage(report.message);
  }
  return json;
}

nlohmann::json scanJson(const std::vector<PortReport>& reports) {
  auto ports = nlohmann::json::array();
  for (const auto& report : reports) ports.push_back(portJson(report));
  return {{"ports", std::move(ports)}};
}

nlohmann::json speedChangeJson(const engine::SpeedChangeReport& report, int to) {
  nlohmann::json json{{"port", report.port},
                      {"speed", report.speed},
                      {"to", to},
                      {"ok", report.ok},
                      {"sent", report.sent}};
  if (report.verified) json["verified"] = *report.verified;
  // Where the register answered last: after a 27h where the check found it, else where it just
  // answered 28h; null for nowhere.
  json["answers_at"] = report.answersAt ? nlohmann::json(*report.answersAt) : nlohmann::json();
  if (!report.lineSpeedApplies) {
    json["line_speed_applies"] = false;
    json["register_speed"] =
        report.registerSpeed ? nlohmann::json(*report.registerSpeed) : nlohmann::json();
  }
  json["error_code"] = nlohmann::json();
  json["error_text"] = nlohmann::json();
  if (const engine::StepReport* failure = report.failure()) {
    if (!failure->errorCode.empty()) {
      json["error_code"] = toUtf8(failure->errorCode);
      json["error_text"] = jsonMessage(failure->detail);
    }
    json["reason"] = reasonName(failure->reason);
    json["message"] = jsonMessage(failure->message);
    if (!failure->detail.empty()) json["detail"] = jsonMessage(failure->detail);
    if (failure->reason == engine::Reason::OpenFailed) {
      addOpenFailure(json, failure->sysError, failure->holders);
    }
  }
  return json;
}

std::string dumpJson(const nlohmann::json& json) {
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string scanText(const std::vector<PortReport>& reports) {
  std::vector<std::string> ports;
  std::size_t portWidth = 4;
  for (const auto& report : reports) {
    portWidth = std::max(portWidth, ports.emplace_back(portText(report.port)).size());
  }
  std::string text = padded("PORT", portWidth + 2) + "OUTCOME    SPEED   REGISTER\n";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const PortReport& report = reports[i];
    std::string line =
        padded(ports[i], portWidth + 2) + padded(std::string(outcomeName(report.outcome)), 11);
    const bool answered = report.outcome == Outcome::Found || report.outcome == Outcome::Incorrect;
    line += padded(!answered                 ? ""
                   : report.lineSpeedApplies ? std::to_string(report.speed)
                                             : "-",
                   8);
    if (report.outcome == Outcome::Found) line += shown(report.fields[0]);
    if (!report.lineSpeedApplies) line += " (" + engine::lineSpeedNote(report.registerSpeed) + ")";
    if (report.outcome != Outcome::Found) line += problemText(report);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + '\n';
  }
  return text;
}

std::string infoText(const PortReport& report) {
  // Labels are padded by characters, not bytes: in code page 1251 one byte is one character.
  std::size_t width = 0;
  for (const char* label : kIdentityLabels) width = std::max(width, std::string_view(label).size());
  const auto line = [width](const char* label, const std::string& value) {
    return toUtf8(padded(label, width + 1)) + value + '\n';
  };
  const std::string speed = report.lineSpeedApplies
                                ? std::to_string(report.speed)
                                : "- (" + engine::lineSpeedNote(report.registerSpeed) + ")";
  std::string text = line(kIdentityLabels[0], portText(report.port)) + line(kSpeedLabel, speed);
  for (std::size_t i = 0; i < engine::kIdentityFieldCount; ++i) {
    text += line(kIdentityLabels[i + 1], shown(report.fields[i]));
  }
  return text;
}

std::string attemptFailureText(const PortReport& report, int speed) {
  const std::string port = portText(report.port) + ": ";
  switch (report.outcome) {
    case Outcome::PortUnusable:
      return port + shown(report.message) + '\n';
    case Outcome::Incorrect:
      return port + "the register answered incorrectly at " + std::to_string(speed) +
             " baud: " + problemText(report) + '\n';
    case Outcome::Silent:
    case Outcome::Found:
      break;
  }
  // The usual slip is a wrong speed: say where to look instead.
  return port + "no answer at " + std::to_string(speed) +
         " baud (a scan of the port tries all six speeds)\n";
}

std::string speedChangeText(const engine::SpeedChangeReport& report, int to) {
  std::string text = portText(report.port) + ": " + std::to_string(report.speed) + " -> " +
                     std::to_string(to) + " ";
  const engine::StepReport* failure = report.failure();
  if (failure && failure->step == engine::SpeedChangeStep::Verify) {
    text += "set, but the register does not answer at " + std::to_string(to) +
            " baud: " + shown(failure->detail);
  } else if (failure) {
    text += shown(failure->message);
    if (!failure->detail.empty()) text += " (" + shown(failure->detail) + ")";
  } else {
    text += "done";
  }
  if (!report.lineSpeedApplies) text += " (" + engine::lineSpeedNote(report.registerSpeed) + ")";
  // After a 27h that went wrong, where the register is now is what the user needs next.
  const bool checked =
      !report.steps.empty() && report.steps.back().step == engine::SpeedChangeStep::Verify;
  if (!report.ok && checked && report.lineSpeedApplies) {
    text += report.answersAt
                ? "; the register answers at " + std::to_string(*report.answersAt) + " baud"
                : "; the register answers at neither " + std::to_string(to) + " nor " +
                      std::to_string(report.speed) + " baud";
  }
  return text + '\n';
}

}  // namespace cli
