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
  TrySpeed,     // the port takes the new speed: set, read back and set back, nothing on the line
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
  std::string errorCode;         // the register's error code, where its answer carried one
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
  int to = 0;         // the new speed, once read
  bool ok = false;    // the register accepted its new settings
  bool sent = false;  // a 27h went out
  // Whether the register answered at its new speed; empty when no check was asked for or no 27h
  // went out.
  std::optional<bool> verified;
  // Where the register answered soundly last. After a 27h: where the check found it, at the new
  // speed or the old one, empty when at neither or no check ran. Without a 27h: the speed at
  // which it answered 28h, empty when it did not.
  std::optional<int> answersAt;
  // False on a port whose line speed does not apply (a virtual port, by its driver): there the
  // register answers at any speed, answersAt stays empty, and the register's own word counts:
  // registerSpeed is the speed its last sound 28h answer reported (after a 27h, the check's).
  bool lineSpeedApplies = true;
  std::optional<int> registerSpeed;
  std::vector<StepReport> steps;      // every step that ran, in order
  const StepReport* failure() const;  // the step that failed (Verify too), or null
};

struct SpeedChangeCallbacks {
  ExchangeObserver onExchange;
  std::function<void(const StepReport& step)> onStep;  // as each step ends
};

// Reprograms the register on `request.port` to the new line speed: it reads the register's
// parameters with 28h and writes them back with 27h and the new speed, then (unless the request
// says not to) asks 80h at the new speed. On a port whose line speed does not apply, 28h's speed
// field is the register's present speed, and the check asks 28h for the new one. A step runs only
// when every step before it succeeded, and the link is closed on every way out once it opened. 27h
// is sent only after a sound 28h answer whose fields all read completely as their numbers, and only
// once the port has shown that it takes the new speed. A register that took its new speed but does
// not answer at it fails only the Verify step: `ok` stays true. The window's words (code page 1251)
// for where the check after 27h found the register.
std::string windowAnswersAtText(int speed);

SpeedChangeReport changeSpeed(reglink::RegisterLink& link, const SpeedChangeRequest& request,
                              const SpeedChangeCallbacks& callbacks = {});

// The report of a change on a port named by a by-id or by-path link that leads nowhere (the
// adapter is not plugged in): its Open step failed with the port absent, and nothing ran after.
SpeedChangeReport unpluggedAdapterChange(const SpeedChangeRequest& request);

}  // namespace engine
