#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/answer_judgement.h"
#include "engine/exchange_observer.h"
#include "link/register_link.h"
#include "platform/port_open_failure.h"
#include "platform/sys_error.h"

namespace engine {

// The steps of a speed change, in the order they run.
enum class SpeedChangeStep {
  Open,         // the link at the register's speed now
  ReadParams,   // 28h: the register's parameters
  Readings,     // the new speed and the parameters read as numbers
  WriteParams,  // 27h: the parameters back, with the new speed
  Close,        // the link closed again; runs whenever the link opened
  Verify,       // after a successful 27h: 80h at the new speed, on a link of its own
};

struct StepReport {
  SpeedChangeStep step = SpeedChangeStep::Open;
  bool ok = true;
  Reason reason = Reason::None;
  platform::SysError sysError = platform::kSuccess;  // Open: why the port did not open
  std::vector<platform::PortHolder> holders;         // Open, held by another process: who
  std::string message;           // the window's message for the failure (code page 1251)
  bool conversionError = false;  // the message is the conversion error of the speed typed
  std::string detail;            // what exactly went wrong (code page 1251), for the command line
};

struct SpeedChangeRequest {
  std::string port;
  int speed = 0;         // the register's speed now: the link opens at it
  std::string newSpeed;  // as typed; read strictly as a whole decimal number
  std::string password = reglink::kRegisterPassword;
  bool verify = true;  // after the change, check that the register answers at its new speed
};

struct SpeedChangeReport {
  std::string port;
  int speed = 0;
  int to = 0;       // the new speed, once read
  bool ok = false;  // the register accepted its new settings
  // Whether the register answered at its new speed; empty when no check was asked for. A check
  // that never ran because the change failed is false.
  std::optional<bool> verified;
  std::vector<StepReport> steps;      // every step that ran, in order
  const StepReport* failure() const;  // the step that failed (Verify too), or null
};

struct SpeedChangeCallbacks {
  ExchangeObserver onExchange;
  std::function<void(const StepReport& step)> onStep;  // as each step ends
};

// Reprograms the register on `request.port` to the new line speed: it reads the register's
// parameters with 28h and writes them back with 27h and the new speed, then (unless the request
// says not to) asks 80h at the new speed. A step runs only when every step before it succeeded,
// and the link is closed on every way out once it opened. 27h is sent only after a sound 28h
// answer whose fields all read completely as their numbers. A register that took its new speed
// but does not answer at it fails only the Verify step: `ok` stays true.
SpeedChangeReport changeSpeed(reglink::RegisterLink& link, const SpeedChangeRequest& request,
                              const SpeedChangeCallbacks& callbacks = {});

}  // namespace engine
