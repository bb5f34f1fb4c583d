#pragma once

#include <string>
#include <vector>

#include "engine/outcome_catalogue.h"
#include "link/register_link.h"
#include "platform/serial/port_open_failure.h"

namespace engine {

// Why the link's last open failed, as the user is told it, and who holds the port where
// another process does (or uses it as a terminal).
struct OpenFailure {
  Reason reason = Reason::OpenFailed;  // or SpeedRefused, LineSetupFailed: it opened, but
  platform::SysError error = platform::kSuccess;
  std::vector<platform::PortHolder> holders;
  std::string text;  // one line: "not a serial port", "held by 1234 (minicom)",
                     // "in use as a terminal by 812 (bash)"
};

// `baud`: the speed that OpenLink was asked for.
OpenFailure openFailureOf(const reglink::RegisterLink& link, int baud);

// A port named by a link that leads nowhere: udev removes an adapter's by-id and by-path names
// with the adapter, so it is absent, and its cable is what to check.
OpenFailure unpluggedAdapter();

}  // namespace engine
