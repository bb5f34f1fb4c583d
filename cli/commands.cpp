#include "commands.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "cli/command_line.h"
#include "cli/port_argument.h"
#include "cli/port_identity_format.h"
#include "cli/report_format.h"
#include "cli/scan_progress.h"
#include "cli/terminal_text.h"
#include "command_errors.h"
#include "engine/port_scan.h"
#include "engine/send_rules.h"
#include "engine/speed_change.h"
#include "platform/serial/line_notice.h"
#include "platform/serial/memory_port_device_class.h"
#include "platform/serial/port_device_class.h"
#include "platform/serial/port_open_failure.h"
#include "platform/system/open_files.h"
#include "trace/trace_table.h"

namespace cli {

namespace {

// A port named that is no serial port, or is the system console, is bad input, as a malformed
// name is.
bool isNotASerialPort(engine::Reason reason, platform::SysError error) {
  if (reason != engine::Reason::OpenFailed) return false;
  const platform::PortOpenReason why = platform::portOpenReason(error);
  return why == platform::PortOpenReason::NotSerialPort ||
         why == platform::PortOpenReason::SystemConsole;
}

bool notASerialPort(const engine::PortReport& report) {
  return isNotASerialPort(report.reason, report.sysError);
}

}  // namespace

void Commands::checkPassword() const {
  const std::string problem = engine::passwordProblem(options_.password);
  if (!problem.empty()) throw UsageError("--password " + problem);
}

// Runs `job` with the machine's ports class; in demo mode with one of only the demo's ports, so
// that they take the same path.
template <typename Job>
auto Commands::withPortClass(Job job) const {
  if (!demo_) return job();
  platform::MemoryPortDeviceClass demoClass(demo_->portNames());
  const platform::ScopedPortDeviceClass scoped(demoClass);
  return job();
}

std::vector<std::string> Commands::listedPorts() const {
  return withPortClass([] { return platform::listSerialPortNames(); });
}

std::optional<std::string> Commands::portName(const std::string& argument) const {
  // A name that stays with the device (/dev/serial/by-id/...) leads to the one the link opens.
  const std::optional<std::string> linked = platform::portDeviceClass().portNameOf(argument);
  // udev takes the link away with the adapter: the port is absent, whatever its name's length.
  if (!linked && isAdapterAlias(argument, platform::deviceNamePrefix())) return std::nullopt;
  const std::string given = linked.value_or(argument);
  std::string error;
  std::optional<std::string> name =
      portNameFromArgument(given, platform::deviceNamePrefix(), error);
  if (!name) throw UsageError(error);
  if (demo_) {
    const auto demoPorts = demo_->portNames();
    if (std::find(demoPorts.begin(), demoPorts.end(), *name) == demoPorts.end()) {
      throw UsageError("not a demo port: \"" + argument + "\" (--demo uses only its own ports)");
    }
  }
  return *name;
}

// --trace shows the table rows on standard error, escaped like every text there; --trace-file
// appends the records to the file.
void Commands::startTrace() {
  if (!options_.trace && options_.traceFile.empty()) return;
  std::vector<trace::RecordSink*> sinks;
  if (options_.trace) {
    terminalTrace_.emplace(err_, [](const trace::TraceRecord& record) {
      return terminalText(trace::tableRow(record));
    });
    sinks.push_back(&*terminalTrace_);
  }
  trace::TraceSettings settings;
  settings.filePath = options_.traceFile;
  settings.moreSinks = std::move(sinks);
  settings.password =
      options_.tracePassword ? trace::PasswordInTrace::Kept : trace::PasswordInTrace::Masked;
  try {
    trace_.emplace(std::move(settings));
  } catch (const std::runtime_error& e) {
    throw UsageError(e.what());
  }
  // What a close could not undo belongs in the trace beside the bytes, not only on the terminal.
  platform::setLineNoticeSink(
      [this](const std::string& port, const std::string& text) { trace_->notice(port, text); });
}

Commands::~Commands() {
  if (trace_) platform::setLineNoticeSink({});
}

int Commands::withTraceChecked(int status) {
  const std::string failure = trace_ ? trace_->writeFailure() : std::string();
  if (failure.empty()) return status;
  err_ << "speedconf-cli: " << terminalText(failure) << '\n';
  return status == kExitDone ? kExitNothingFound : status;
}

int Commands::ports(bool identities) {
  if (identities) {
    const auto ports = withPortClass([] {
      std::vector<platform::PortIdentity> found;
      for (const std::string& name : platform::listSerialPortNames()) {
        found.push_back(platform::portDeviceClass().identify(name));
      }
      return found;
    });
    if (options_.json) {
      nlohmann::json list = nlohmann::json::array();
      for (const auto& port : ports) list.push_back(portIdentityJson(port));
      out_ << dumpJson({{"ports", list}}) << '\n';
    } else {
      out_ << portIdentityText(ports);
    }
    return ports.empty() ? kExitNothingFound : kExitDone;
  }
  const std::vector<std::string> names = listedPorts();
  if (options_.json) {
    out_ << dumpJson({{"ports", names}}) << '\n';
  } else {
    for (const auto& name : names) out_ << portText(name) << '\n';
  }
  return names.empty() ? kExitNothingFound : kExitDone;
}

int Commands::scan(const std::vector<std::string>& arguments, bool sequential) {
  std::vector<std::string> names;  // the ports to search
  // A report a port in the order given; an adapter whose link leads nowhere has its own at once.
  std::vector<engine::PortReport> reports;
  std::vector<std::size_t> searched;  // where each port searched has its report
  for (const auto& argument : arguments) {
    const std::optional<std::string> name = portName(argument);
    if (!name) {
      reports.push_back(engine::unpluggedAdapterReport(argument));
      continue;
    }
    // A second link on the same port would only find it held by the first.
    if (std::count(names.begin(), names.end(), *name) > 0) {
      throw UsageError("port given twice: \"" + argument + "\"");
    }
    searched.push_back(reports.size());
    reports.emplace_back();
    names.push_back(*name);
  }
  if (arguments.empty()) {
    names = listedPorts();
    for (std::size_t i = 0; i < names.size(); ++i) searched.push_back(i);
    reports.resize(names.size());
  }
  if (reports.empty()) {
    err_ << "speedconf-cli: no serial ports to scan\n";
    // A script reads a till without ports (an adapter unplugged) from the JSON like any other.
    if (options_.json) out_ << dumpJson(scanJson({})) << '\n';
    return kExitNothingFound;
  }

  engine::SearchSettings settings;
  settings.password = options_.password;
  settings.lineObserver = lineObserver();
  settings.askSecondSpeed = true;
  std::optional<ScanProgress> progress;
  if (errIsTerminal_ && !options_.trace) {
    progress.emplace(err_, names.size(), settings.speeds.size());
    settings.beforeAttempt = [&](const std::string& port, int attempt, int speed) {
      progress->attempt(port, attempt, speed);
      return true;
    };
    settings.onPortDone = [&](const engine::PortReport&) { progress->portDone(); };
  }
  const std::size_t atOnce = sequential ? 1 : engine::portsAtOnce(platform::freeDescriptors());
  if (!sequential && atOnce < names.size()) {
    err_ << "speedconf-cli: the open files limit (" << platform::openFileLimit().soft << ") allows "
         << atOnce << " of the " << names.size()
         << " ports at a time; the others wait their turn\n";
  }
  std::vector<engine::PortReport> found = engine::scanPorts(ports_, names, settings, atOnce);
  for (std::size_t i = 0; i < found.size(); ++i) reports[searched[i]] = std::move(found[i]);
  if (progress) progress->finish();

  out_ << (options_.json ? dumpJson(scanJson(reports)) + '\n' : scanText(reports));
  if (std::any_of(reports.begin(), reports.end(), notASerialPort)) return kExitUsage;
  // Only a register found counts: a busy port or an unsound answer is not a find.
  const bool anyFound = std::any_of(reports.begin(), reports.end(), [](const auto& report) {
    return report.outcome == engine::Outcome::Found;
  });
  return anyFound ? kExitDone : kExitNothingFound;
}

int Commands::info(const std::string& argument, int speed) {
  engine::SearchSettings settings;
  const int speeds[] = {speed};
  settings.speeds = speeds;
  settings.password = options_.password;
  reglink::RegisterLink link(ports_);
  link.setLineObserver(lineObserver());
  const std::optional<std::string> name = portName(argument);
  // Without a stop in its settings a search always ends with a report.
  const engine::PortReport report =
      name ? *engine::searchPort(link, *name, settings) : engine::unpluggedAdapterReport(argument);

  if (options_.json) {
    out_ << dumpJson(portJson(report)) << '\n';
  } else if (report.outcome == engine::Outcome::Found) {
    out_ << infoText(report);
  } else {
    err_ << "speedconf-cli: " << attemptFailureText(report, speed);
  }
  if (notASerialPort(report)) return kExitUsage;
  return report.outcome == engine::Outcome::Found ? kExitDone : kExitNothingFound;
}

int Commands::setSpeed(const std::string& argument, int speed, int to, bool verify,
                       std::chrono::seconds checkWait) {
  reglink::RegisterLink link(ports_);
  link.setLineObserver(lineObserver());
  const std::optional<std::string> name = portName(argument);
  const engine::SpeedChangeRequest request{name.value_or(argument), speed,  std::to_string(to),
                                           options_.password,       verify, checkWait};
  const engine::SpeedChangeReport report =
      name ? engine::changeSpeed(link, request) : engine::unpluggedAdapterChange(request);
  // A register that took its new speed but does not answer at it is a failure as well: the till
  // cannot reach it as it stands.
  const bool done = report.ok && report.verified != false;
  if (options_.json) {
    out_ << dumpJson(speedChangeJson(report, to)) << '\n';
  } else {
    (done ? out_ : err_) << speedChangeText(report, to);
  }
  const engine::StepReport* failure = report.failure();
  if (failure && isNotASerialPort(failure->reason, failure->sysError)) return kExitUsage;
  return done ? kExitDone : kExitNothingFound;
}

}  // namespace cli
