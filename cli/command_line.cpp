#include "cli/command_line.h"

// GCC 12 sees a null dereference inside CLI11's own string splitting, which is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/demo_registers.h"
#include "cli/port_argument.h"
#include "cli/port_identity_format.h"
#include "cli/report_format.h"
#include "cli/scan_progress.h"
#include "cli/terminal_text.h"
#include "engine/number_reading.h"
#include "engine/port_scan.h"
#include "engine/send_rules.h"
#include "engine/speed_change.h"
#include "link/reglink.h"
#include "link/run_sequence.h"
#include "platform/serial/memory_port_device_class.h"
#include "platform/serial/port_device_class.h"
#include "platform/serial/port_open_failure.h"
#include "platform/serial/serial_device.h"
#include "platform/system/open_files.h"
#include "platform/system/regular_file.h"
#include "speedconf/version.h"
#include "trace/file_read_buffer.h"
#include "trace/stream_sink.h"
#include "trace/trace_output.h"
#include "trace/trace_table.h"

namespace cli {

namespace {

// Bad usage or input found after parsing: a one-line message and exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A port that is not there (an adapter unplugged): a one-line message and exit status 1.
struct AbsentPort : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct GlobalOptions {
  bool json = false;
  bool trace = false;
  std::string traceFile;
  bool tracePassword = false;
  bool demo = false;
  std::string password = reglink::kRegisterPassword;
};

// A port named that is no serial port is bad input, as a malformed name is.
bool isNotASerialPort(engine::Reason reason, platform::SysError error) {
  return reason == engine::Reason::OpenFailed &&
         platform::portOpenReason(error) == platform::PortOpenReason::NotSerialPort;
}

bool notASerialPort(const engine::PortReport& report) {
  return isNotASerialPort(report.reason, report.sysError);
}

// Everything one run needs besides its command's own arguments.
class Run {
 public:
  Run(const GlobalOptions& options, std::ostream& out, std::ostream& err, bool errIsTerminal)
      : options_(options), out_(out), err_(err), errIsTerminal_(errIsTerminal) {
    checkPassword();
    startTrace();
    if (options_.demo) demo_ = startDemoRegisters();
  }

  int ports(bool identities);
  int scan(const std::vector<std::string>& arguments, bool sequential);
  int info(const std::string& argument, int speed);
  int setSpeed(const std::string& argument, int speed, int to, bool verify,
               std::chrono::seconds checkWait);
  // A command's exit status, not 0 when the trace file lost records (told once, here).
  int withTraceChecked(int status);

 private:
  void checkPassword() const;
  template <typename Job>
  auto withPortClass(Job job) const;
  std::vector<std::string> listedPorts() const;
  std::string portName(const std::string& argument) const;
  void startTrace();
  reglink::LineObserver* lineObserver() { return trace_ ? &trace_->observer() : nullptr; }

  const GlobalOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  bool errIsTerminal_;
  std::optional<trace::StreamSink> terminalTrace_;
  std::optional<trace::TraceOutput> trace_;
  std::unique_ptr<DemoRegisters> demo_;
};

void Run::checkPassword() const {
  const std::string problem = engine::passwordProblem(options_.password);
  if (!problem.empty()) throw UsageError("--password " + problem);
}

// Runs `job` with the machine's ports class; in demo mode with one of only the demo's ports, so
// that they take the same path.
template <typename Job>
auto Run::withPortClass(Job job) const {
  if (!demo_) return job();
  platform::MemoryPortDeviceClass demoClass(demo_->portNames());
  const platform::ScopedPortDeviceClass scoped(demoClass);
  return job();
}

std::vector<std::string> Run::listedPorts() const {
  return withPortClass([] { return platform::listSerialPortNames(); });
}

std::string Run::portName(const std::string& argument) const {
  // A name that stays with the device (/dev/serial/by-id/...) leads to the one the link opens.
  const std::optional<std::string> linked = platform::portDeviceClass().portNameOf(argument);
  // udev takes the link away with the adapter: the port is absent, whatever its name's length.
  if (!linked && isAdapterAlias(argument, platform::deviceNamePrefix())) {
    throw AbsentPort(argument + ": " + platform::portOpenFailureText(platform::kErrorNotFound) +
                     ": check the adapter's cable");
  }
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
void Run::startTrace() {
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
}

int Run::withTraceChecked(int status) {
  const std::string failure = trace_ ? trace_->writeFailure() : std::string();
  if (failure.empty()) return status;
  err_ << "speedconf-cli: " << terminalText(failure) << '\n';
  return status == kExitDone ? kExitNothingFound : status;
}

int Run::ports(bool identities) {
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

int Run::scan(const std::vector<std::string>& arguments, bool sequential) {
  std::vector<std::string> names;
  for (const auto& argument : arguments) {
    names.push_back(portName(argument));
    // A second link on the same port would only find it held by the first.
    if (std::count(names.begin(), names.end(), names.back()) > 1) {
      throw UsageError("port given twice: \"" + argument + "\"");
    }
  }
  if (names.empty()) names = listedPorts();
  if (names.empty()) {
    err_ << "speedconf-cli: no serial ports to scan\n";
    // A script reads a till without ports (an adapter unplugged) from the JSON like any other.
    if (options_.json) out_ << dumpJson(scanJson({})) << '\n';
    return kExitNothingFound;
  }

  engine::SearchSettings settings;
  settings.password = options_.password;
  settings.lineObserver = lineObserver();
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
  const std::vector<engine::PortReport> reports =
      engine::scanPorts(platform::systemSerialPorts(), names, settings, atOnce);
  if (progress) progress->finish();

  out_ << (options_.json ? dumpJson(scanJson(reports)) + '\n' : scanText(reports));
  if (std::any_of(reports.begin(), reports.end(), notASerialPort)) return kExitUsage;
  // Only a register found counts: a busy port or an unsound answer is not a find.
  const bool found = std::any_of(reports.begin(), reports.end(), [](const auto& report) {
    return report.outcome == engine::Outcome::Found;
  });
  return found ? kExitDone : kExitNothingFound;
}

int Run::info(const std::string& argument, int speed) {
  engine::SearchSettings settings;
  const int speeds[] = {speed};
  settings.speeds = speeds;
  settings.password = options_.password;
  reglink::RegisterLink link(platform::systemSerialPorts());
  link.setLineObserver(lineObserver());
  // Without a stop in its settings a search always ends with a report.
  const engine::PortReport report = *engine::searchPort(link, portName(argument), settings);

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

int Run::setSpeed(const std::string& argument, int speed, int to, bool verify,
                  std::chrono::seconds checkWait) {
  reglink::RegisterLink link(platform::systemSerialPorts());
  link.setLineObserver(lineObserver());
  engine::SpeedChangeRequest request{portName(argument), speed,  std::to_string(to),
                                     options_.password,  verify, checkWait};
  const engine::SpeedChangeReport report = engine::changeSpeed(link, request);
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

// A trace file ("-": standard input) as a table, escaped for the terminal; a line that is no
// record is named and passed over, as a file cut off by a crash ends in half a line. Only a
// regular file is read: a FIFO would wait for a writer and a device never ends.
int showTrace(const std::string& path, std::ostream& out, std::ostream& err) {
  const auto unreadable = [&path](const std::string& reason) {
    return UsageError("cannot read the trace file \"" + path + "\": " + reason);
  };
  platform::FilePointer opened;
  std::FILE* file = stdin;
  if (path != "-") {
    platform::SysError error = platform::kSuccess;
    opened = platform::openRegularFile(path, platform::FileAccess::Read, error);
    if (!opened) throw unreadable(platform::systemErrorText(error));
    file = opened.get();
  }
  trace::FileReadBuffer buffer(file);
  std::istream in(&buffer);
  // A file that is no trace at all would have every line named: the first few tell enough.
  constexpr std::size_t kNotesShown = 5;
  std::ostringstream notes;
  const trace::TableSummary summary = trace::printTable(in, out, notes, terminalText, kNotesShown);
  if (std::ferror(file)) throw unreadable(std::strerror(errno));
  std::istringstream noteLines(notes.str());
  for (std::string note; std::getline(noteLines, note);) {
    err << "speedconf-cli: " << terminalText(path) << ": " << note << '\n';
  }
  if (summary.badLines > kNotesShown) {
    err << "speedconf-cli: " << terminalText(path) << ": " << summary.badLines - kNotesShown
        << " more lines are not trace records\n";
  }
  return summary.records == 0 && summary.badLines > 0 ? kExitUsage : kExitDone;
}

// A line speed as the user types it: a whole decimal number above zero. A register found at an
// unusual speed can still be reached and brought back.
const CLI::Validator kSpeed(
    [](std::string& text) -> std::string {
      const std::optional<std::int32_t> speed = engine::readDecimal(text);
      if (!speed) return "not a whole number: \"" + text + "\"";
      if (*speed <= 0) return "not a line speed: " + text;
      return {};
    },
    "BAUD");

// A new speed is one of the six a search tries: a slip such as 38401 would leave the register
// where no search looks for it.
const CLI::Validator kSearchSpeed(
    [](std::string& text) -> std::string {
      const std::optional<std::int32_t> speed = engine::readDecimal(text);
      if (speed && engine::isLineSpeed(*speed)) return {};
      return "not one of the speeds a search tries (" + engine::lineSpeedList() + "): \"" + text +
             "\"";
    },
    "BAUD");

// The command given last, when it still wants one of its own (the program, or "trace").
CLI::App* commandAwaitingCommand(CLI::App& app) {
  const std::vector<CLI::App*> given = app.get_subcommands();
  if (!given.empty()) return commandAwaitingCommand(*given.front());
  return app.get_subcommands([](CLI::App*) { return true; }).empty() ? nullptr : &app;
}

// "ports, scan, ...": the commands a user may type there.
std::string commandChoice(CLI::App& app) {
  std::string names;
  for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    names += (names.empty() ? "" : ", ") + command->get_name();
  }
  return names;
}

// A parse error as one line, without CLI11's hint lines.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  reglink::startRun();  // before any link: no late answer of an earlier run passes as ours
  CLI::App app{
      "speedconf-cli: finds fiscal registers on serial ports, shows what they are and "
      "changes their line speed.",
      "speedconf-cli"};
  app.fallthrough();  // the global options may also follow the command
  // At most one command; a missing or unknown one is told below in the user's terms.
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", std::string("speedconf-cli ") + speedconf::kVersion,
                       "Print the version and exit");
  GlobalOptions options;
  app.add_flag("--json", options.json, "Print results as JSON (UTF-8)");
  app.add_flag("--trace", options.trace,
               "Every byte on the line (SYN too) and each exchange, with times, on standard error");
  app.add_option("--trace-file", options.traceFile,
                 "Append the same to FILE as JSON Lines, for support (read it with: trace show)")
      ->type_name("FILE");
  app.add_flag("--trace-password", options.tracePassword,
               "Keep the register's password in the trace (masked by default), for a lab");
  app.add_flag("--demo", options.demo, "Use only built-in simulated registers, no real port");
  app.add_option("--password", options.password, "The register's access password")
      ->capture_default_str();

  auto* ports = app.add_subcommand("ports", "List the machine's serial ports");
  bool portsLong = false;
  ports->add_flag("--long,-l", portsLong,
                  "Also what each port is: by-id name, driver, USB vendor:product, maker, product, "
                  "serial number");

  auto* scan = app.add_subcommand("scan", "Search ports for registers at the six line speeds");
  std::vector<std::string> scanPorts;
  bool sequential = false;
  scan->add_option("PORT", scanPorts,
                   "Ports to search, as ttyUSB0, /dev/ttyUSB0 or /dev/serial/by-id/... (default: "
                   "every listed port)");
  scan->add_flag("--sequential", sequential, "Search one port after the other");

  auto* info = app.add_subcommand("info", "Show what the register on a port is");
  std::string infoPort;
  int infoSpeed = 0;
  info->add_option("PORT", infoPort, "The register's port (a name, or /dev/serial/by-id/...)")
      ->required();
  info->add_option("--speed", infoSpeed, "The register's line speed")->required()->check(kSpeed);

  auto* setSpeed = app.add_subcommand("set-speed", "Change the line speed of a register");
  std::string setPort;
  int setFrom = 0;
  int setTo = 0;
  setSpeed->add_option("PORT", setPort, "The register's port (a name, or /dev/serial/by-id/...)")
      ->required();
  setSpeed->add_option("--speed", setFrom, "The register's line speed now")
      ->required()
      ->check(kSpeed);
  setSpeed->add_option("--to", setTo, "The new line speed, one of the six a search tries")
      ->required()
      ->check(kSearchSpeed);
  bool noVerify = false;
  setSpeed->add_flag("--no-verify", noVerify,
                     "Do not check that the register answers at its new speed afterwards");
  // A register that restarts its line after the change may need longer than the default.
  int checkWaitSeconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::seconds>(engine::kDefaultCheckWait).count());
  setSpeed
      ->add_option("--check-wait", checkWaitSeconds,
                   "How long, in seconds, the check after the change asks where the register "
                   "answers")
      ->capture_default_str()
      ->check(CLI::Range(1, 120));

  auto* traceCommand = app.add_subcommand("trace", "Read a trace file");
  traceCommand->require_subcommand(0, 1);
  auto* traceShow = traceCommand->add_subcommand("show", "Print a trace file as a readable table");
  std::string traceShowFile;
  traceShow
      ->add_option("FILE", traceShowFile,
                   "A file written with --trace-file, or - to read standard input")
      ->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    const std::vector<std::string> extra = app.remaining(true);
    CLI::App* waiting = commandAwaitingCommand(app);
    const bool unknownCommand = waiting && !extra.empty() && !extra.front().starts_with('-');
    err << "speedconf-cli: "
        << terminalText(unknownCommand ? "unknown command \"" + extra.front() + "\" (one of " +
                                             commandChoice(*waiting) + ")"
                                       : firstLine(e.what()))
        << " (see --help)\n";
    return kExitUsage;
  }
  if (CLI::App* waiting = commandAwaitingCommand(app)) {
    err << "speedconf-cli: a command is required: " << commandChoice(*waiting) << " (see --help)\n";
    return kExitUsage;
  }

  try {
    if (app.got_subcommand(traceCommand)) return showTrace(traceShowFile, out, err);
    Run run(options, out, err, errIsTerminal);
    return run.withTraceChecked([&] {
      if (app.got_subcommand(ports)) return run.ports(portsLong);
      if (app.got_subcommand(scan)) return run.scan(scanPorts, sequential);
      if (app.got_subcommand(info)) return run.info(infoPort, infoSpeed);
      return run.setSpeed(setPort, setFrom, setTo, !noVerify,
                          std::chrono::seconds(checkWaitSeconds));
    }());
  } catch (const UsageError& e) {
    err << "speedconf-cli: " << terminalText(e.what()) << '\n';
    return kExitUsage;
  } catch (const AbsentPort& e) {
    err << "speedconf-cli: " << terminalText(e.what()) << '\n';
    return kExitNothingFound;
  } catch (const std::exception& e) {
    err << "speedconf-cli: internal error: " << terminalText(firstLine(e.what())) << '\n';
    return kExitInternalError;
  } catch (...) {
    err << "speedconf-cli: internal error\n";
    return kExitInternalError;
  }
}

}  // namespace cli
