#include "cli/command_line.h"

// GCC 12 sees a null dereference inside CLI11's own string splitting, which is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/demo_registers.h"
#include "cli/terminal_text.h"
#include "command_errors.h"
#include "commands.h"
#include "engine/number_reading.h"
#include "engine/send_rules.h"
#include "engine/speed_change.h"
#include "output_check.h"
#include "speedconf/version.h"
#include "trace_show.h"

namespace cli {

namespace {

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

// How long the check after a speed change may ask: whole seconds, as the user types them.
constexpr int kLongestCheckWaitSeconds = 120;
const CLI::Validator kCheckWaitSeconds(
    [](std::string& text) -> std::string {
      const std::optional<std::int32_t> seconds = engine::readDecimal(text);
      if (seconds && *seconds >= 1 && *seconds <= kLongestCheckWaitSeconds) return {};
      return "not a whole number of seconds from 1 to " + std::to_string(kLongestCheckWaitSeconds) +
             ": \"" + text + "\"";
    },
    "SECONDS");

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

// The command's own exit status, before its output is checked.
int runCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool errIsTerminal, platform::SerialPorts& serialPorts) {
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
  auto* demo =
      app.add_flag("--demo", options.demo, "Use only built-in simulated registers, no real port");
  // A build without the simulator does not offer it; given all the same, it is bad usage.
  if (!demoRegistersAvailable()) demo->group("");
  app.add_option("--password", options.password, "The register's access password")
      ->capture_default_str();

  auto* ports = app.add_subcommand("ports", "List the machine's serial ports");
  bool portsLong = false;
  ports->add_flag("--long,-l", portsLong,
                  "Also what each port is: by-id name, driver, USB vendor:product, maker, product, "
                  "serial number (Windows: name, hardware id, driver service), and whether its "
                  "line speed applies");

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
  setSpeed
      ->add_option("--speed", setFrom,
                   "The register's line speed now (on a virtual port, any: the register's "
                   "own word counts)")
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
      ->check(kCheckWaitSeconds);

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
    Commands run(options, serialPorts, out, err, errIsTerminal);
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
  } catch (const std::exception& e) {
    err << "speedconf-cli: internal error: " << terminalText(firstLine(e.what())) << '\n';
    return kExitInternalError;
  } catch (...) {
    err << "speedconf-cli: internal error\n";
    return kExitInternalError;
  }
}

}  // namespace

int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  return runCommandLine(argc, argv, out, err, errIsTerminal, platform::systemSerialPorts());
}

int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool errIsTerminal, platform::SerialPorts& serialPorts) {
  return withOutputChecked(runCommand(argc, argv, out, err, errIsTerminal, serialPorts), out, err);
}

}  // namespace cli
