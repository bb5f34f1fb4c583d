// The built speedconf-cli against simulated registers on pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/frames.h"
#include "sim/sim.h"
#include "testsupport/pty_master.h"
#include "testsupport/simulated_registers.h"

namespace {

using testsupport::registerAt;

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads `file` to its end; closes it unless it is a pipe (pclose does that).
std::string readAll(FILE* file, bool close = true) {
  std::string text;
  if (!file) return text;
  std::array<char, 4096> buffer;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
    text.append(buffer.data(), n);
  }
  if (close) std::fclose(file);
  return text;
}

// Runs the tool through the shell, after `shellFirst` (limits, traps); the arguments here never
// need quoting.
CliRun runCli(const std::vector<std::string>& args, const std::string& shellFirst = "") {
  const auto errFile = std::filesystem::temp_directory_path() /
                       ("speedconf-cli-test-" + std::to_string(::getpid()) + ".err");
  std::string command = shellFirst + SPEEDCONF_CLI_PATH;
  for (const auto& arg : args) command += " '" + arg + "'";
  command += " 2>" + errFile.string();
  CliRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  run.out = readAll(pipe, false);
  const int wait = ::pclose(pipe);
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  run.err = readAll(std::fopen(errFile.c_str(), "r"));
  std::filesystem::remove(errFile);
  return run;
}

std::size_t countLines(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    count += text.substr(start, end - start).find(part) != std::string::npos;
    start = end + 1;
  }
  return count;
}

// The name the system gives this process, as holders of a port are named.
std::string ownCommandName() {
  std::string name = readAll(std::fopen("/proc/self/comm", "r"));
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

TEST(CommandLine, ScanSortsAMixedSetInTheOrderGiven) {
  sim::SimulatedRegister found(registerAt(19200, "MODEL-19"));
  sim::RegisterConfig wrongPassword = registerAt(4800, "MODEL-48");
  wrongPassword.password = "111111";
  sim::SimulatedRegister incorrect(wrongPassword);
  sim::BusyPort busy;
  sim::SilentPort silent;

  const CliRun run = runCli({"scan", "--json", silent.portName(), "/dev/" + found.portName(),
                             busy.portName(), incorrect.portName()});

  ASSERT_EQ(run.status, 0) << run.err;
  const auto ports = nlohmann::json::parse(run.out).at("ports");
  ASSERT_EQ(ports.size(), 4u);
  EXPECT_EQ(ports[0], (nlohmann::json{{"port", silent.portName()}, {"outcome", "silent"}}));
  EXPECT_EQ(ports[1]["port"], found.portName());
  EXPECT_EQ(ports[1]["outcome"], "found");
  EXPECT_EQ(ports[1]["speed"], 19200);
  ASSERT_EQ(ports[1]["fields"].size(), 11u);
  EXPECT_EQ(ports[1]["fields"][0], "MODEL-19");
  // The simulator holds its busy port in this test process.
  const std::string holder = std::to_string(::getpid()) + " (" + ownCommandName() + ")";
  EXPECT_EQ(ports[2],
            (nlohmann::json{{"port", busy.portName()},
                            {"outcome", "busy"},
                            {"reason", "busy"},
                            {"message", "held by " + holder},
                            {"holders", {{{"pid", ::getpid()}, {"name", ownCommandName()}}}}}));
  EXPECT_EQ(ports[3], (nlohmann::json{{"port", incorrect.portName()},
                                      {"outcome", "incorrect"},
                                      {"speed", 4800},
                                      {"reason", "error_code"},
                                      {"error_code", "0006"},
                                      {"message", "Invalid password!"}}));
}

TEST(CommandLine, ScanWithoutAFindExitsOneAndStillReportsEveryPort) {
  sim::RegisterConfig wrongPassword = registerAt(4800, "MODEL-48");
  wrongPassword.password = "111111";
  sim::SimulatedRegister incorrect(wrongPassword);
  sim::BusyPort busy;

  const CliRun run = runCli({"scan", busy.portName(), incorrect.portName()});

  EXPECT_EQ(run.status, 1) << run.err;  // a refusal and a busy port are no find
  EXPECT_EQ(countLines(run.out, busy.portName() + "  busy"), 1u) << run.out;
  EXPECT_EQ(countLines(run.out, "incorrect  4800    0006 Invalid password!"), 1u) << run.out;
}

// Why a port did not open, in JSON and on one line; naming something that is no serial port is
// bad input.
TEST(CommandLine, APortThatDoesNotOpenSaysWhy) {
  sim::BusyPort busy;
  const std::string holder = std::to_string(::getpid()) + " (" + ownCommandName() + ")";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string reason;
    std::string line;  // on standard error without --json
  };
  const std::vector<Case> cases = {
      {{"info", "null", "--speed", "9600"},
       2,
       "not_serial_port",
       "speedconf-cli: null: not a serial port"},
      {{"info", "ttyNoSuchPort", "--speed", "9600"},
       1,
       "absent",
       "speedconf-cli: ttyNoSuchPort: no such port (unplugged, or a wrong name)"},
      {{"info", busy.portName(), "--speed", "9600"},
       1,
       "busy",
       "speedconf-cli: " + busy.portName() + ": held by " + holder},
      {{"set-speed", "null", "--speed", "9600", "--to", "19200"},
       2,
       "not_serial_port",
       "null: 9600 -> 19200 Ошибка программы (not a serial port)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const CliRun text = runCli(c.args);
    EXPECT_EQ(text.status, c.status) << text.err;
    EXPECT_EQ(text.err, c.line + "\n");

    std::vector<std::string> jsonArgs = c.args;
    jsonArgs.push_back("--json");
    const CliRun json = runCli(jsonArgs);
    EXPECT_EQ(json.status, c.status) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out)["reason"], c.reason) << json.out;
  }
}

// udev removes an adapter's by-id and by-path links when it is unplugged: such a name that
// leads nowhere is an absent port, however long, not bad usage, and a scan goes on to the rest.
TEST(CommandLine, AnUnpluggedAdapterNamedByItsLinkIsAbsent) {
  sim::SimulatedRegister reg(registerAt(9600, "MODEL-96"));
  const std::string byId = "/dev/serial/by-id/usb-Gone_Adapter_A1B2C3D4-if00-port0";
  const std::string byPath = "serial/by-path/pci-0000:00:14.0-usb-0:9:1.0-port0";
  const std::string absent = "no such port (unplugged, or a wrong name): check the adapter's cable";

  const CliRun scan = runCli({"scan", byPath, reg.portName()});
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(countLines(scan.out, byPath + "  busy"), 1u) << scan.out;
  EXPECT_EQ(countLines(scan.out, absent), 1u) << scan.out;
  EXPECT_EQ(countLines(scan.out, " found "), 1u) << scan.out;
  const CliRun scanJson = runCli({"--json", "scan", reg.portName(), byId});
  const auto ports = nlohmann::json::parse(scanJson.out).at("ports");
  ASSERT_EQ(ports.size(), 2u) << scanJson.out;
  EXPECT_EQ(ports[0]["outcome"], "found");
  EXPECT_EQ(ports[1],
            (nlohmann::json{
                {"port", byId}, {"outcome", "busy"}, {"reason", "absent"}, {"message", absent}}));

  struct Case {
    std::vector<std::string> args;
    std::string line;  // on standard error without --json
  };
  const std::vector<Case> cases = {
      {{"info", byId, "--speed", "9600"}, "speedconf-cli: " + byId + ": " + absent},
      {{"set-speed", byPath, "--speed", "9600", "--to", "19200"},
       byPath + ": 9600 -> 19200 Ошибка программы (" + absent + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const CliRun text = runCli(c.args);
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, c.line + "\n");
    std::vector<std::string> jsonArgs = c.args;
    jsonArgs.push_back("--json");
    const CliRun json = runCli(jsonArgs);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(nlohmann::json::parse(json.out)["reason"], "absent") << json.out;
  }
  EXPECT_EQ(reg.currentSpeed(), 9600);
}

TEST(CommandLine, ParallelScanReportsTheRegisterBesideALineThatNeverGoesQuiet) {
  sim::StreamingPort streaming;
  sim::SimulatedRegister reg(registerAt(9600, "MODEL-96"));

  const CliRun run = runCli({"scan", "--json", streaming.portName(), reg.portName()});

  ASSERT_EQ(run.status, 0) << run.err;
  const auto ports = nlohmann::json::parse(run.out).at("ports");
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0]["port"], streaming.portName());
  EXPECT_EQ(ports[0]["outcome"], "incorrect");
  EXPECT_EQ(ports[0]["message"], "The line never went quiet!");
  EXPECT_EQ(ports[1]["outcome"], "found");
  EXPECT_EQ(ports[1]["speed"], 9600);
  EXPECT_EQ(ports[1]["fields"][0], "MODEL-96");
}

// More ports than the descriptors allow at once: the others wait their turn, and each port keeps
// its place. A low soft limit alone is raised to the hard one at start-up, and nobody waits.
TEST(CommandLine, PortsBeyondTheOpenFilesLimitWaitAndKeepTheirPlace) {
  std::vector<std::unique_ptr<sim::SimulatedRegister>> registers;
  sim::BusyPort busy;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    if (i == 5) names.push_back(busy.portName());
    const auto& reg = registers.emplace_back(
        std::make_unique<sim::SimulatedRegister>(registerAt(4800, "MODEL-" + std::to_string(i))));
    names.push_back(reg->portName());
  }
  std::vector<std::string> args = {"scan", "--json"};
  args.insert(args.end(), names.begin(), names.end());
  // 40 descriptors leave room for a few of the 13 ports at a time.
  const struct {
    const char* limit;
    bool waits;
  } cases[] = {{"ulimit -n 40 && ", true}, {"ulimit -Sn 40 && ", false}};

  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const CliRun run = runCli(args, c.limit);

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countLines(run.err, "ports at a time; the others wait their turn"), c.waits ? 1u : 0u)
        << run.err;
    const auto ports = nlohmann::json::parse(run.out).at("ports");
    ASSERT_EQ(ports.size(), names.size());
    for (std::size_t i = 0, model = 0; i < names.size(); ++i) {
      EXPECT_EQ(ports[i]["port"], names[i]);
      if (names[i] == busy.portName()) {
        EXPECT_EQ(ports[i]["outcome"], "busy");
        continue;
      }
      EXPECT_EQ(ports[i]["outcome"], "found") << ports[i];
      EXPECT_EQ(ports[i]["fields"][0], "MODEL-" + std::to_string(model++));
    }
  }
}

TEST(CommandLine, SpeedChangeRoundTrip) {
  sim::SimulatedRegister reg(registerAt(9600, "MODEL-96"));

  const CliRun change =
      runCli({"set-speed", reg.portName(), "--speed", "9600", "--to", "38400", "--json"});
  ASSERT_EQ(change.status, 0) << change.err;
  EXPECT_EQ(nlohmann::json::parse(change.out), (nlohmann::json{{"port", reg.portName()},
                                                               {"speed", 9600},
                                                               {"to", 38400},
                                                               {"ok", true},
                                                               {"sent", true},
                                                               {"verified", true},
                                                               {"answers_at", 38400},
                                                               {"error_code", nullptr},
                                                               {"error_text", nullptr}}));
  EXPECT_EQ(reg.currentSpeed(), 38400);

  const CliRun info = runCli({"info", reg.portName(), "--speed", "38400"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Модель:"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("MODEL-96"), std::string::npos) << info.out;
}

// After the 27h the register is asked at its new speed: one that took it but does not answer
// there fails the command, although its settings changed.
TEST(CommandLine, SetSpeedChecksThatTheRegisterAnswersAtItsNewSpeed) {
  const struct {
    const char* name;
    sim::Fault fault;
    bool noVerify;
    int status;
    std::optional<bool> verified;
    int speedAfter;
  } cases[] = {
      {"switches", sim::Fault::None, false, 0, true, 38400},
      {"keeps its old speed", sim::Fault::KeepsOldSpeed, false, 1, false, 9600},
      {"vanishes after 27h", sim::Fault::VanishAfterAnswer, false, 1, false, 38400},
      {"keeps its old speed, unchecked", sim::Fault::KeepsOldSpeed, true, 0, std::nullopt, 9600},
  };
  for (const auto& c : cases) {
    sim::RegisterConfig config = registerAt(9600, "MODEL-96");
    config.fault = c.fault;
    config.faultCommand = sim::kSetParams;
    sim::SimulatedRegister reg(config);
    std::vector<std::string> args = {"set-speed", reg.portName(), "--speed", "9600",
                                     "--to",      "38400",        "--json"};
    if (c.noVerify) args.push_back("--no-verify");

    const CliRun run = runCli(args);

    EXPECT_EQ(run.status, c.status) << c.name << '\n' << run.err;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["ok"], true) << c.name << ' ' << json;  // the register took the settings
    EXPECT_EQ(json.contains("verified"), c.verified.has_value()) << c.name << ' ' << json;
    if (c.verified) {
      EXPECT_EQ(json["verified"], *c.verified) << c.name << ' ' << json;
    }
    EXPECT_EQ(reg.currentSpeed(), c.speedAfter) << c.name;
  }

  sim::RegisterConfig config = registerAt(9600, "MODEL-96");
  config.fault = sim::Fault::KeepsOldSpeed;
  sim::SimulatedRegister reg(config);
  const CliRun text = runCli({"set-speed", reg.portName(), "--speed", "9600", "--to", "38400"});
  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(text.out.empty()) << text.out;
  EXPECT_EQ(text.err.rfind(reg.portName() +
                               ": 9600 -> 38400 set, but the register does not answer at 38400 "
                               "baud: the register answers at 9600 baud (last ",
                           0),
            0u)
      << text.err;
}

struct RefusalCase {
  sim::Fault fault;
  int faultCommand;
  std::size_t requests;  // 28h alone, or 28h, 27h and 80h at the new speed and at the old
  const char* message;
};

TEST(CommandLine, SpeedChangeThatIsRefusedFailsWithTheWindowsMessage) {
  const RefusalCase cases[] = {
      {sim::Fault::Nak, sim::kGetParams, 1, "Ошибка чтения параметров регистратора!"},
      {sim::Fault::BadChecksum, sim::kGetParams, 1, "Ошибка чтения параметров регистратора!"},
      {sim::Fault::ErrorCode, sim::kGetParams, 1, "Ошибка чтения параметров регистратора!"},
      {sim::Fault::Silent, sim::kGetParams, 1,
       "Таймаут устройства! Ошибка чтения параметров регистратора!"},
      // A NAK alone after a good 28h is a refusal, not the earlier answer's success.
      {sim::Fault::Nak, sim::kSetParams, 4, "Ошибка установки параментров регистратора"},
      {sim::Fault::ErrorCode, sim::kSetParams, 4, "Ошибка установки параментров регистратора"},
  };
  for (const auto& c : cases) {
    sim::RegisterConfig config = registerAt(9600, "MODEL-96");
    config.fault = c.fault;
    config.faultCommand = c.faultCommand;
    config.errorCode = "0007";
    sim::SimulatedRegister reg(config);

    const CliRun run =
        runCli({"set-speed", reg.portName(), "--speed", "9600", "--to", "38400", "--trace"});

    const std::string shown = std::to_string(static_cast<int>(c.fault)) + " on " +
                              std::to_string(c.faultCommand) + ":\n" + run.err;
    EXPECT_EQ(run.status, 1) << shown;
    EXPECT_EQ(countLines(run.err, " ->    01 "), c.requests) << shown;
    EXPECT_EQ(countLines(run.err, c.message), 1u) << shown;
    EXPECT_EQ(reg.currentSpeed(), 9600) << shown;
  }
}

// The environment of a run on a driver that takes `speed` only. An instrumented tool would refuse
// a library preloaded ahead of its sanitizer's.
std::string onlySpeedDriver(int speed) {
  return std::string("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 ") +
         "LD_PRELOAD=" + SPEEDCONF_ONLY_SPEED_SHIM +
         " SPEEDCONF_SHIM_SPEED=" + std::to_string(speed) + " ";
}

// A port whose driver takes one speed only: the register is never moved to a speed the port
// cannot reach, whether the driver refuses the speed or answers success and keeps its own.
TEST(CommandLine, SetSpeedSendsNo27hWhereThePortDoesNotTakeTheNewSpeed) {
  for (const char* keeps : {"", "SPEEDCONF_SHIM_KEEPS=1 "}) {
    SCOPED_TRACE(keeps);
    sim::SimulatedRegister reg(registerAt(38400, "MODEL-384"));
    const std::string driver = onlySpeedDriver(38400) + keeps;
    const std::vector<std::string> args = {"set-speed", reg.portName(), "--speed",
                                           "38400",     "--to",         "19200"};
    std::vector<std::string> jsonArgs = args;
    jsonArgs.insert(jsonArgs.end(), {"--json", "--trace"});

    const CliRun json = runCli(jsonArgs, driver);
    const CliRun text = runCli(args, driver);

    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_EQ(countLines(json.err, " ->    01 "), 1u) << json.err;  // 28h alone
    const auto report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["reason"], "target_speed_refused") << report;
    EXPECT_EQ(report["sent"], false) << report;
    EXPECT_EQ(report["answers_at"], 38400) << report;
    EXPECT_FALSE(report.contains("verified")) << report;
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(countLines(text.err, "the port does not take 19200 baud: nothing was sent"), 1u)
        << text.err;
    EXPECT_EQ(reg.currentSpeed(), 38400);
  }
}

// A driver that will not take back the settings the line had before (here the pseudo-terminal's
// 38400, on a driver of 9600 only): the user hears of it on standard error, and the trace holds it
// beside the bytes, under the port's name and the speed the line was left at.
TEST(CommandLine, SettingsNotGivenBackAreSaidAndTraced) {
  sim::SimulatedRegister reg(registerAt(9600, "MODEL-96"));
  const auto file = std::filesystem::temp_directory_path() /
                    ("speedconf-cli-notice-" + std::to_string(::getpid()) + ".jsonl");
  std::filesystem::remove(file);

  const CliRun info =
      runCli({"info", reg.portName(), "--speed", "9600", "--trace-file", file.string()},
             onlySpeedDriver(9600));

  EXPECT_EQ(info.status, 0) << info.err;
  const std::string said = "the line's settings could not be given back: ";
  EXPECT_EQ(countLines(info.err, said), 1u) << info.err;
  std::vector<nlohmann::json> notices;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto record = nlohmann::json::parse(line);
    if (record["event"] == "notice") notices.push_back(record);
  }
  std::filesystem::remove(file);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]["port"], reg.portName());
  EXPECT_EQ(notices[0]["speed"], 9600);
  EXPECT_EQ(notices[0]["text"].get<std::string>().rfind(said, 0), 0u) << notices[0];
}

// A register answers 28h after the first run gave up; the second run, right after it, must not
// take that late answer for its own and go on to 27h.
TEST(CommandLine, ALateAnswerToAnEarlierRunIsNotTheNextRunsAnswer) {
  sim::RegisterConfig config = registerAt(9600, "MODEL-96");
  config.fault = sim::Fault::SlowAnswer;
  config.faultCommand = sim::kGetParams;
  config.slowDelay = std::chrono::milliseconds(1700);
  sim::SimulatedRegister reg(config);
  const std::vector<std::string> args = {"set-speed", reg.portName(), "--speed",     "9600",
                                         "--to",      "38400",        "--no-verify", "--trace"};

  const CliRun first = runCli(args);
  const CliRun second = runCli(args);

  EXPECT_EQ(first.status, 1) << first.err;
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_EQ(countLines(second.err, " ->    01 "), 1u) << second.err;  // 28h alone, no 27h
  EXPECT_EQ(countLines(second.err, "Таймаут устройства! Ошибка чтения параметров регистратора!"),
            1u)
      << second.err;
  EXPECT_EQ(reg.currentSpeed(), 9600);
}

TEST(CommandLine, DemoListsAndScansOnlyItsOwnPorts) {
  const CliRun scan = runCli({"--demo", "scan"});
  EXPECT_EQ(scan.status, 0) << scan.err;
  for (const char* outcome : {" found ", " incorrect ", " busy", " silent"}) {
    EXPECT_NE(scan.out.find(outcome), std::string::npos) << outcome << '\n' << scan.out;
  }

  const CliRun ports = runCli({"--demo", "ports", "--json"});
  EXPECT_EQ(ports.status, 0) << ports.err;
  const auto names = nlohmann::json::parse(ports.out).at("ports");
  EXPECT_FALSE(names.empty());
  for (const auto& name : names) EXPECT_TRUE(name.get<std::string>().starts_with("pts/")) << name;

  const CliRun other = runCli({"--demo", "scan", "pts/999999"});
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(countLines(other.err, "not a demo port"), 1u) << other.err;
}

// The trace of a scan: the file holds every attempt's bytes and exchanges, the terminal shows the
// same with SYN beats and times, and `trace show` reads the file back as a table.
TEST(CommandLine, ATraceHoldsEveryExchangeOfAScan) {
  sim::RegisterConfig config = registerAt(9600, "MODEL-96");
  config.fault = sim::Fault::SynBeforeAnswer;
  config.synPeriod = std::chrono::milliseconds{200};
  config.synDuration = std::chrono::milliseconds{500};
  sim::SimulatedRegister reg(config);
  const auto file = std::filesystem::temp_directory_path() /
                    ("speedconf-cli-trace-" + std::to_string(::getpid()) + ".jsonl");
  std::filesystem::remove(file);

  const CliRun scan = runCli({"scan", reg.portName(), "--trace", "--trace-file", file.string()});
  ASSERT_EQ(scan.status, 0) << scan.err;

  std::vector<nlohmann::json> records;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) records.push_back(nlohmann::json::parse(line));
  std::vector<int> openedAt;
  std::vector<nlohmann::json> exchanges;
  std::string answerHex;
  std::size_t synBeats = 0;
  std::string lastSent;
  for (const auto& record : records) {
    EXPECT_EQ(record["port"], reg.portName()) << record;
    const std::string event = record["event"];
    if (event == "open") openedAt.push_back(record["speed"]);
    if (event == "sent") lastSent = record["hex"];
    if (event == "received" && record["speed"] == 9600) {
      if (record["hex"] == "16")
        ++synBeats;
      else
        answerHex += record["hex"].get<std::string>() + " ";
    }
    if (event == "exchange") {
      exchanges.push_back(record);
      // 01 LEN SEQ CMD: the request of this very exchange went out before it.
      EXPECT_EQ(lastSent.substr(0, 3) + lastSent.substr(9, 2), "01 80") << record;
      lastSent.clear();
    }
  }
  EXPECT_EQ(openedAt, (std::vector<int>{4800, 9600}));
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_EQ(exchanges[0]["outcome"], "no answer");
  EXPECT_EQ(exchanges[1]["outcome"], "answer");
  EXPECT_EQ(exchanges[1]["code"], "0000");
  EXPECT_EQ(exchanges[1]["fields"][0], "MODEL-96");
  EXPECT_GE(exchanges[1]["syn"], 2);
  EXPECT_GE(synBeats, 2u);
  EXPECT_NE(answerHex.find("4D 4F 44 45 4C 2D 39 36"), std::string::npos) << answerHex;  // MODEL-96

  // The terminal: a row per record, each with its time of day.
  EXPECT_EQ(countLines(scan.err, ""), records.size()) << scan.err;
  EXPECT_GE(countLines(scan.err, "<-    16  (SYN)"), 2u) << scan.err;
  std::istringstream rows(scan.err);
  for (std::string row; std::getline(rows, row);) {
    EXPECT_EQ(row.substr(2, 1) + row.substr(5, 1) + row.substr(8, 1), "::.") << row;
  }

  const CliRun show = runCli({"trace", "show", file.string()});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_EQ(countLines(show.out, "open"), 2u) << show.out;
  EXPECT_EQ(countLines(show.out, "| answer, code 0000"), 1u) << show.out;
  EXPECT_EQ(countLines(show.out, "MODEL-96"), 1u) << show.out;
  std::filesystem::remove(file);
}

TEST(CommandLine, BadUsageIsExitTwoWithOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"scan", "--bogus"},
      {"frobnicate"},
      {"info", "pts/999999"},
      {"set-speed", "pts/999999", "--speed", "9600", "--to", "fast"},
      {"set-speed", "pts/999999", "--speed", "9600", "--to", "0"},
      {"set-speed", "pts/999999", "--speed", "9600", "--to", "38401"},
      {"set-speed", "pts/999999", "--speed", "9600", "--to", "19200", "--check-wait", "0"},
      {"trace"},
      {"trace", "list"},
      {"set-speed", "../etc/passwd", "--speed", "9600", "--to", "19200"},
      {"scan", "/tmp/ttyS0"},
      {"scan", "pts/999999", "/dev/pts/999999"},
      {"--password", "12;34", "scan", "pts/999999"},
      {"--trace-file", "/nonexistent-folder/trace.jsonl", "scan", "pts/999999"},
      {"trace", "show", "/nonexistent-folder/trace.jsonl"},
  };
  for (const auto& args : cases) {
    const CliRun run = runCli(args);
    std::string shown;
    for (const auto& arg : args) shown += arg + ' ';
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(countLines(run.err, ""), 1u) << shown << '\n' << run.err;
    EXPECT_TRUE(run.out.empty()) << shown;
  }
}

// A slip is answered with what would have been right.
TEST(CommandLine, BadUsageSaysWhatIsAccepted) {
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"scna", "pts/999999"},
       "speedconf-cli: unknown command \"scna\" (one of ports, scan, info, set-speed, trace) "
       "(see --help)\n"},
      {{"--json"},
       "speedconf-cli: a command is required: ports, scan, info, set-speed, trace (see --help)\n"},
      {{"trace"}, "speedconf-cli: a command is required: show (see --help)\n"},
      {{"trace", "show", "/nonexistent-folder/trace.jsonl"},
       "speedconf-cli: cannot read the trace file \"/nonexistent-folder/trace.jsonl\": No such "
       "file or directory\n"},
      {{"trace", "show", "/"}, "speedconf-cli: cannot read the trace file \"/\": Is a directory\n"},
      {{"set-speed", "pts/999999", "--speed", "9600", "--to", "38401"},
       "speedconf-cli: --to: not one of the speeds a search tries (4800, 9600, 19200, 38400, "
       "57600, 115200): \"38401\" (see --help)\n"},
      {{"set-speed", "pts/999999", "--speed", "9600", "--to", "19200", "--check-wait", "abc"},
       "speedconf-cli: --check-wait: not a whole number of seconds from 1 to 120: \"abc\" (see "
       "--help)\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = runCli(c.args);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_EQ(run.err, c.says);
  }
}

// A file that is no trace (a log, a binary) is named a few lines at a time, not line by line.
TEST(CommandLine, TraceShowOfAFileThatIsNoTraceNamesAFewLines) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("speedconf-cli-not-a-trace-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "one\ntwo\nthree\nfour\nfive\nsix\nseven\n";
  const CliRun show = runCli({"trace", "show", file.string()});
  std::filesystem::remove(file);
  EXPECT_EQ(show.status, 2);
  const std::string prefix = "speedconf-cli: " + file.string() + ": ";
  EXPECT_EQ(show.err,
            prefix + "line 1 is not a trace record\n" + prefix + "line 2 is not a trace record\n" +
                prefix + "line 3 is not a trace record\n" + prefix +
                "line 4 is not a trace record\n" + prefix + "line 5 is not a trace record\n" +
                prefix + "2 more lines are not trace records\n");
}

// What a trace may be pointed at besides a file: refused at once (a FIFO without a reader or a
// device would hang the tool, take a terminal, or swallow every line), nothing written into it.
TEST(CommandLine, TracesAreRegularFilesOnly) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("speedconf-cli-trace-targets-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (dir / "link").string();
  std::filesystem::create_symlink("/dev/null", link);
  testsupport::PtyMaster terminal;
  const std::string notAFile = "\": Not a regular file\n";
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--trace-file", fifo, "--demo", "ports"},
       "cannot write the trace file \"" + fifo + notAFile},
      {{"--trace-file", "/dev/full", "--demo", "ports"},
       "cannot write the trace file \"/dev/full" + notAFile},
      {{"--trace-file", terminal.devicePath(), "--demo", "ports"},
       "cannot write the trace file \"" + terminal.devicePath() + notAFile},
      // Another user may have put the link where the file goes (a shared /tmp).
      {{"--trace-file", link, "--demo", "ports"},
       "cannot write the trace file \"" + link +
           "\": A symbolic link: not followed for a file of ours\n"},
      {{"--trace-file", dir.string(), "--demo", "ports"},
       "cannot write the trace file \"" + dir.string() + "\": Is a directory\n"},
      {{"trace", "show", fifo}, "cannot read the trace file \"" + fifo + notAFile},
      {{"trace", "show", "/dev/zero"}, "cannot read the trace file \"/dev/zero" + notAFile},
      {{"trace", "show", terminal.devicePath()},
       "cannot read the trace file \"" + terminal.devicePath() + notAFile},
  };
  for (const auto& c : cases) {
    const CliRun run = runCli(c.args);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_EQ(run.err, "speedconf-cli: " + c.says);
  }
  EXPECT_EQ(terminal.receive(1, std::chrono::milliseconds(50)), "");

  // A new trace file is its owner's alone.
  const auto file = dir / "trace.jsonl";
  const CliRun scan = runCli({"--demo", "scan", "--trace-file", file.string()}, "umask 0; ");
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::remove_all(dir);
}

// A trace file that stops taking lines (here the file-size limit, as a full disk) is said once and
// the run fails, although its registers were found.
TEST(CommandLine, ALostTraceIsToldOnceAndFailsTheRun) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("speedconf-cli-full-trace-" + std::to_string(::getpid()) + ".jsonl");
  std::filesystem::remove(file);
  const CliRun scan =
      runCli({"--demo", "scan", "--trace-file", file.string()}, "trap '' XFSZ; ulimit -f 1; ");
  std::filesystem::remove(file);
  EXPECT_EQ(scan.status, 1) << scan.err;
  EXPECT_EQ(countLines(scan.out, " found "), 2u) << scan.out;
  EXPECT_EQ(scan.err, "speedconf-cli: cannot write the trace file \"" + file.string() +
                          "\": File too large (the trace ends there)\n");
}

// A report that never reaches standard output (a full disk) is no clean run for a script: every
// command says so once and exits 4; standard error that takes nothing fails the run as well.
TEST(CommandLine, LostOutputIsToldOnceAndNeverExitsZero) {
  sim::SimulatedRegister reg(registerAt(9600, "MODEL-96"));
  const std::vector<std::vector<std::string>> commands = {
      {"--demo", "ports", "--json"},
      {"--json", "scan", reg.portName()},
      {"info", reg.portName(), "--speed", "9600"},
      {"set-speed", reg.portName(), "--speed", "9600", "--to", "19200", "--no-verify"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[1]);
    const CliRun run = runCli(args, "exec >/dev/full; ");
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err,
              "speedconf-cli: cannot write standard output: No space left on device (the report "
              "is lost)\n");
  }
  EXPECT_EQ(reg.currentSpeed(), 19200);

  const std::string errorLost = "sh -c 'exec \"$0\" \"$@\" 2>/dev/full' ";
  const CliRun usage = runCli({"--bogus"}, errorLost);
  EXPECT_EQ(usage.status, 4);
  const CliRun quiet = runCli({"--demo", "ports"}, errorLost);
  EXPECT_EQ(quiet.status, 0) << "nothing went to standard error";
}

// The most memory the tool held at once, in kB, running `args` with its output thrown away.
long peakMemoryOf(const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(SPEEDCONF_CLI_PATH)};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, SPEEDCONF_CLI_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return -1;
  return usage.ru_maxrss;
}

// One line of 32 MB before a record: passed over as it streams by, memory stays as small as for
// a file of one record.
TEST(CommandLine, TraceShowReadsAHugeLineInLittleMemory) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("speedconf-cli-huge-line-" + std::to_string(::getpid()) + ".jsonl");
  const std::string record =
      R"({"time":"2026-12-12T12:00:00.000000Z","port":"pts/3","speed":9600,"event":"open"})";
  std::ofstream(file, std::ios::binary) << record << '\n';
  const long small = peakMemoryOf({"trace", "show", file.string()});
  {
    std::ofstream out(file, std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 32; ++i) out << block;
    out << '\n' << record << '\n';
  }
  const long huge = peakMemoryOf({"trace", "show", file.string()});
  EXPECT_GT(small, 0);
  EXPECT_LT(huge, small + 8 * 1024) << "kB, against " << small << " kB for one record";

  // From the file, and from standard input as "-".
  for (const bool piped : {false, true}) {
    const CliRun show = piped ? runCli({"trace", "show", "-"}, "cat " + file.string() + " | ")
                              : runCli({"trace", "show", file.string()});
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(countLines(show.out, "pts/3       9600  open"), 1u) << show.out;
    EXPECT_EQ(show.err, "speedconf-cli: " + (piped ? "-" : file.string()) +
                            ": line 1 is longer than any trace record\n");
  }
  std::filesystem::remove(file);
}

// The password goes to the register in every request; a trace for the support desk carries it
// masked, a lab's trace with --trace-password as it went.
TEST(CommandLine, TheTraceMasksThePasswordUnlessAskedToKeepIt) {
  sim::SimulatedRegister reg(registerAt(9600, "MODEL-96"));
  const std::string passwordHex = "35 33 38 31 36 34";  // 538164
  const auto file = std::filesystem::temp_directory_path() /
                    ("speedconf-cli-password-" + std::to_string(::getpid()) + ".jsonl");
  for (const bool keep : {false, true}) {
    std::filesystem::remove(file);
    std::vector<std::string> args = {"info",         reg.portName(), "--speed", "9600",
                                     "--trace-file", file.string(),  "--trace"};
    if (keep) args.push_back("--trace-password");
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t requests = 0;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      const auto record = nlohmann::json::parse(line);
      if (record["event"] != "sent") continue;
      ++requests;
      const std::string hex = record["hex"];
      EXPECT_EQ(hex.find(passwordHex) != std::string::npos, keep) << hex;
      EXPECT_EQ(record.value("masked", false), !keep) << line;
    }
    EXPECT_EQ(requests, 1u);
    EXPECT_EQ(countLines(run.err, passwordHex), keep ? 1u : 0u) << run.err;
    EXPECT_EQ(countLines(run.err, "(password masked)"), keep ? 0u : 1u) << run.err;
  }
  std::filesystem::remove(file);
}

}  // namespace
