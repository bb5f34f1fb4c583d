#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/answer_judgement.h"
#include "engine/exchange_observer.h"
#include "link/register_link.h"
#include "platform/serial/port_open_failure.h"
#include "platform/system/sys_error.h"

namespace engine {

inline constexpr std::size_t kIdentityFieldCount = 11;

// One port's result. Texts are code page 1251, as the register sent them.
struct PortReport {
  std::string port;
  Outcome outcome = Outcome::Silent;
  Reason reason = Reason::Silent;
  int speed = 0;  // Found, Incorrect: the speed of the attempt that decided
  std::array<std::string, kIdentityFieldCount> fields;  // Found: model first; missing ones empty
  std::string errorCode;  // Incorrect: the code of the frame, where one came
  std::string
      message;  // Incorrect, PortUnusable: what the answer or the port did, or why it did not open
  platform::SysError sysError = platform::kSuccess;  // PortUnusable: the system's error number
  std::vector<platform::PortHolder>
      holders;  // PortUnusable, held by another process: who, where known
  // Found: false where the register answers at any line speed (a virtual port); then `speed`
  // says nothing of it, and registerSpeed is the speed its 28h answer reports, where it does.
  bool lineSpeedApplies = true;
  std::optional<int> registerSpeed;
};

struct SearchSettings {
  std::span<const int> speeds{reglink::kSearchSpeeds};  // tried in this order
  std::string password = reglink::kRegisterPassword;
  ExchangeObserver onExchange;
  // A register found at the first speed on a port with a driver is asked at the second as well:
  // answering there too, it shows a port whose line speed does not apply even where the driver
  // does not say so. Costs a second's silence for a real register at the first speed.
  bool askSecondSpeed = false;
  // Set on every link that scanPorts makes, shared by their threads (a trace); searchPort leaves
  // the caller's link as it is.
  reglink::LineObserver* lineObserver = nullptr;
  // Before each attempt (counted from 1), while no link is open. Returning false leaves the
  // port undecided.
  std::function<bool(const std::string& port, int attempt, int speed)> beforeAttempt;
  // After each attempt's open, whether the port opened or not.
  std::function<void(const std::string& port, int attempt, int speed, bool opened)> afterOpen;
  std::function<void(const PortReport& report)> onPortDone;
};

// Searches one port with the diagnostic command (80h), one speed after the other, each attempt
// on a link of its own that is closed again before the next. The first speed that brings a
// sound answer, an unsound one or a port failure decides; silence and answers to earlier
// requests pass to the next speed, and so do stray bytes (line noise), which decide only when
// no later speed does. On a port whose line speed does not apply (its driver says so, or
// `askSecondSpeed` finds the register at the second speed too) a found register is asked 28h
// for the speed it is set to. Empty when `beforeAttempt` ended the search.
std::optional<PortReport> searchPort(reglink::RegisterLink& link, const std::string& port,
                                     const SearchSettings& settings);

// The report of a port named by a by-id or by-path link that leads nowhere: the adapter is not
// plugged in. Nothing is opened; the port is absent, as one whose device is missing.
PortReport unpluggedAdapterReport(const std::string& alias);

}  // namespace engine
