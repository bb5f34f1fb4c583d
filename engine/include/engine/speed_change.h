#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/answer_judgement.h"
#include "engine/exchange_observer.h"
#include "link/register_link.h"
#include "platform/serial/port_open_failure.h"
#include "platform/system/sys_error.h"

namespace engine {

// The steps of a speed change, in the order they run.
enum class SpeedChangeStep {
  Open,         // the link at the register's speed now
  ReadParams,   // 28h: the register's parameters
  Readings,     // the new speed and the parameters read as numbers
  WriteParams,  // 27h: the parameters back, with the new speed
  Close,        // the link closed again; runs whenever the link opened
  Verify,       // after any 27h: 80h at the new speed, then the old, each on a link of its own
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

// A register that restarts its line after 27h answers again within about 3 s; this leaves room.
inline constexpr std::chrono::milliseconds kDefaultCheckWait{5000};

struct SpeedChangeRequest {
  std::string port;
  int speed = 0;         // the register's speed now: the link opens at it
  std::string newSpeed;  // as typed; read strictly as a whole decimal number
  std::string password = reglink::kRegisterPassword;
  bool verify = true;  // after a 27h, ask where the register answers: its new speed or its old
  // How long the check may ask: a register may restart its line after 27h, which takes seconds.
  std::chrono::milliseconds checkWait = kDefaultCheckWait;
};

struct SpeedChangeReport {
  std::string port;
  int speed = 0;
  int to = 0;       // the new speed, once read
  bool ok = false;  // the register accepted its new settings
  // Whether the register answered at its new speed; empty when no check was asked for. A check
  // that never ran because the change failed is false.
  std::optional<bool> verified;
  // Where the register answered soundly when asked after the 27h, at the new speed or the old
  // one; empty when it answered at neither or no check ran (see verified).
  std::optional<int> answersAt;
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
// The window's words (code page 1251) for where the check after 27h found the register.
std::string windowAnswersAtText(int speed);

SpeedChangeReport changeSpeed(reglink::RegisterLink& link, const SpeedChangeRequest& request,
                              const SpeedChangeCallbacks& callbacks = {});

// The report of a change on a port named by a by-id or by-path link that leads nowhere (the
// adapter is not plugged in): its Open step failed with the port absent, and nothing ran after.
SpeedChangeReport unpluggedAdapterChange(const SpeedChangeRequest& request);

}  // namespace engine
