// regsim: starts simulated registers on pseudo-terminals (or one on an existing terminal
// device), prints each port name on its own line and serves until SIGINT or SIGTERM.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "platform/text/cp1251.h"
#include "sim/sim.h"

namespace {

// Maps each --fault value to a Fault; the transformer below matches these keys ignoring case.
const std::map<std::string, sim::Fault> kFaults = {
    {"none", sim::Fault::None},
    {"silent", sim::Fault::Silent},
    {"nak", sim::Fault::Nak},
    {"bad-checksum", sim::Fault::BadChecksum},
    {"error-code", sim::Fault::ErrorCode},
    {"syn", sim::Fault::SynBeforeAnswer},
    {"garbage", sim::Fault::GarbageBeforeFrame},
    {"slow", sim::Fault::SlowAnswer},
    {"vanish", sim::Fault::VanishMidAnswer},
    {"keeps-old-speed", sim::Fault::KeepsOldSpeed},
    {"vanish-after-answer", sim::Fault::VanishAfterAnswer},
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Simulated fiscal registers on pseudo-terminals"};
  sim::RegisterConfig config;
  std::string model;
  sim::Fault fault = sim::Fault::None;
  // Each of count, busy and silent is checked to lie in 0..64; lineSpeed 0 means a register that
  // answers at any speed.
  int count = 1, busy = 0, silentPorts = 0, lineSpeed = 0;
  bool demo = false;
  std::string device, logPath;
  app.add_option("--speed", config.speed, "line speed the register answers at")
      ->capture_default_str();
  app.add_option("--model", model, "model name (UTF-8)");
  app.add_option("--fault", fault, "misbehaviour")
      ->transform(CLI::CheckedTransformer(kFaults, CLI::ignore_case));
  app.add_option("--error-code", config.errorCode, "result code for --fault error-code")
      ->capture_default_str();
  app.add_option("--password", config.password, "the register's access password")
      ->capture_default_str();
  app.add_option("--count", count, "number of such registers")
      ->check(CLI::Range(0, 64))
      ->capture_default_str();
  app.add_option("--busy", busy, "also start this many busy ports")->check(CLI::Range(0, 64));
  app.add_option("--silent", silentPorts, "also start this many silent ports")
      ->check(CLI::Range(0, 64));
  // The option pointer is kept so that --device can exclude it.
  auto* demoFlag = app.add_flag("--demo", demo, "start the demonstration set instead");
  app.add_option("--device", device,
                 "serve one register on this existing terminal device (a USB gadget's port), "
                 "answering at any line speed")
      ->excludes(demoFlag);
  // Passed only to the register on --device, and refused without --device.
  app.add_option("--line-speed", lineSpeed,
                 "with --device: the one speed of a USB adapter that takes no other, at which "
                 "alone the register hears the tool (default: any, a register that is USB itself)")
      ->needs("--device");
  app.add_option("--log", logPath, "append each request's command to this file as it arrives");
  // Returns from main on a parse error or --help, before any port is started.
  CLI11_PARSE(app, argc, argv);
  // The register keeps its identity texts in code page 1251, so the UTF-8 model name is converted
  // before it replaces field 0.
  if (!model.empty()) config.identity[0] = platform::cp1251::fromUtf8(model);
  config.fault = fault;
  if (!logPath.empty()) {
    // Line-buffered, so a reader sees each request as soon as the register heard it.
    FILE* log = std::fopen(logPath.c_str(), "a");
    if (log == nullptr) {
      std::perror(("regsim: " + logPath).c_str());
      return 1;
    }
    std::setvbuf(log, nullptr, _IOLBF, 0);
    // The command is written as two hex digits and "h": 0x28 is written as "28h".
    config.onRequest = [log](std::uint8_t command) { std::fprintf(log, "%02Xh\n", command); };
  }

  // Blocked before any serving thread starts, so only sigwait below takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    std::unique_ptr<sim::DemoSet> demoSet;
    std::vector<std::unique_ptr<sim::SimulatedRegister>> registers;
    std::vector<std::unique_ptr<sim::BusyPort>> busyPorts;
    std::vector<std::unique_ptr<sim::SilentPort>> silent;
    std::vector<std::string> names;
    // The modes are exclusive: --demo ignores --count, --busy and --silent, and --device runs only
    // its one register.
    if (demo) {
      demoSet = std::make_unique<sim::DemoSet>();
      names = demoSet->portNames();
    } else if (!device.empty()) {
      names.push_back(
          registers
              .emplace_back(std::make_unique<sim::SimulatedRegister>(config, device, lineSpeed))
              ->portName());
    } else {
      for (int i = 0; i < count; ++i)
        names.push_back(
            registers.emplace_back(std::make_unique<sim::SimulatedRegister>(config))->portName());
      for (int i = 0; i < busy; ++i)
        names.push_back(busyPorts.emplace_back(std::make_unique<sim::BusyPort>())->portName());
      for (int i = 0; i < silentPorts; ++i)
        names.push_back(silent.emplace_back(std::make_unique<sim::SilentPort>())->portName());
    }
    // Names are printed only after every port has started, one per line, and flushed so that a
    // reader on a pipe gets them right away.
    for (const auto& name : names) std::cout << name << '\n';
    std::cout.flush();
    int signal = 0;
    // When the try block is left, the objects are destroyed in reverse order of declaration:
    // silent, busy, registers, then the demo set.
    sigwait(&stopSignals, &signal);
  } catch (const std::exception& error) {
    std::cerr << "regsim: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
