#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/port_search.h"
#include "engine/speed_change.h"

namespace cli {

// Everything here turns code page 1251 texts into UTF-8: this is the terminal's and JSON's edge.
// Text for the terminal never carries a control byte (terminal_text.h); JSON escapes its own.

using engine::outcomeName;  // "found", "incorrect", "busy", "silent"
// Why, for scripts: "rejected", "checksum", "error_code", "incomplete_frame", "no_frame",
// "syn_only", "echo", "never_quiet", "open_failed", ...
std::string_view reasonName(engine::Reason reason);

// {"port":..., "outcome":..., and per outcome "speed", "fields" or "reason", "error_code",
// "message"; a busy port has its "reason" and, where known, its "message". For a port that did
// not open, "reason" says why ("absent", "permission_denied", "busy", "not_serial_port",
// "out_of_resources", "other") and "holders" ([{"pid":..., "name":...}]) who holds it, where
// known}.
nlohmann::json portJson(const engine::PortReport& report);
// {"ports":[portJson...]} in the order given.
nlohmann::json scanJson(const std::vector<engine::PortReport>& reports);
// {"port":..., "speed":..., "to":..., "ok":..., "verified" where the new speed was checked, and
// "reason", "message" (with "detail") on failure, and "holders" as in portJson; a register that
// does not answer at its new speed is "ok" (it took the settings) but not "verified", with the
// message of that check}.
nlohmann::json speedChangeJson(const engine::SpeedChangeReport& report, int to);
// One line of JSON; a byte that is not UTF-8 (say, in a port name typed by the user) becomes
// U+FFFD.
std::string dumpJson(const nlohmann::json& json);

// A table with a line per port: port, outcome, speed, then the model or what went wrong.
std::string scanText(const std::vector<engine::PortReport>& reports);
// The eleven identity fields of a found register under the window's labels, with port and speed.
std::string infoText(const engine::PortReport& report);
// Why a register was not shown: "pts/3: no answer at 9600 baud", and so on.
std::string attemptFailureText(const engine::PortReport& report, int speed);
// "pts/3: 9600 -> 38400 done", or the failure message; for a register that took its new speed
// but does not answer at it, "... set, but the register does not answer at 38400 baud: why".
std::string speedChangeText(const engine::SpeedChangeReport& report, int to);
// A port name as the terminal may show it.
std::string portText(std::string_view port);

}  // namespace cli
