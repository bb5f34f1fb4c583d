#pragma once

#include <string>
#include <vector>

#include "link/register_link.h"
#include "platform/port_open_failure.h"

namespace engine {

// Why the link's last open failed, as the user is told it, and who holds the port where
// another process does (or uses it as a terminal).
struct OpenFailure {
  platform::SysError error = platform::kSuccess;
  std::vector<platform::PortHolder> holders;
  std::string text;  // one line: "not a serial port", "held by 1234 (minicom)",
                     // "in use as a terminal by 812 (bash)"
};

inline OpenFailure openFailureOf(const reglink::RegisterLink& link) {
  OpenFailure failure;
  failure.error = link.openError();
  const platform::PortOpenReason reason = platform::portOpenReason(failure.error);
  // A terminal names the sessions that use it.
  if (reason == platform::PortOpenReason::Busy ||
      reason == platform::PortOpenReason::NotSerialPort) {
    failure.holders = link.openHolders();
  }
  failure.text = platform::portOpenFailureText(failure.error, failure.holders);
  return failure;
}

}  // namespace engine
