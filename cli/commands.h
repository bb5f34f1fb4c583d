#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/demo_registers.h"
#include "link/reglink.h"
#include "platform/serial/serial_device.h"
#include "trace/stream_sink.h"
#include "trace/trace_output.h"

namespace cli {

// The options that come before or after any command.
struct GlobalOptions {
  bool json = false;
  bool trace = false;
  std::string traceFile;
  bool tracePassword = false;
  bool demo = false;
  std::string password = reglink::kRegisterPassword;
};

// Everything one run needs besides its command's own arguments.
class Commands {
 public:
  // The links open their ports through `ports`: the system's, or a test's replay of a line.
  Commands(const GlobalOptions& options, platform::SerialPorts& ports, std::ostream& out,
           std::ostream& err, bool errIsTerminal)
      : options_(options), ports_(ports), out_(out), err_(err), errIsTerminal_(errIsTerminal) {
    checkPassword();
    startTrace();
    if (options_.demo) demo_ = startDemoRegisters();
  }
  ~Commands();
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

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
  // The name the link opens; none for an adapter whose by-id or by-path link leads nowhere.
  std::optional<std::string> portName(const std::string& argument) const;
  void startTrace();
  reglink::LineObserver* lineObserver() { return trace_ ? &trace_->observer() : nullptr; }

  const GlobalOptions& options_;
  platform::SerialPorts& ports_;
  std::ostream& out_;
  std::ostream& err_;
  bool errIsTerminal_;
  std::optional<trace::StreamSink> terminalTrace_;
  std::optional<trace::TraceOutput> trace_;
  std::unique_ptr<DemoRegisters> demo_;
};

}  // namespace cli
