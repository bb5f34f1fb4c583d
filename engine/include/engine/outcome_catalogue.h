#pragma once

#include <string_view>

#include "platform/serial/port_open_failure.h"

namespace engine {

// How a port ends up after the search.
enum class Outcome {
  Found,         // a register answered soundly: its identity fields are known
  Incorrect,     // something answered, but not soundly: `reason` says how
  PortUnusable,  // the port could not be opened or used: `reason` and `sysError` say why
  Silent,        // nothing answered at any speed tried
};

// Why there is no sound answer, or what stood in its way.
enum class Reason {
  None,                // a sound answer: our request's own frame, checksum right, code "0000"
  Silent,              // nothing came back
  LateAnswer,          // only an answer to an earlier request came (another SEQ): never credited
  ErrorCode,           // a sound frame whose code reports an error
  Rejected,            // the register answered NAK
  BadChecksum,         // a complete frame whose checksum is wrong
  OtherCommand,        // a complete frame with our SEQ that answers another command
  IncompleteFrame,     // a frame began and never completed
  NoFrame,             // bytes came, but no frame among them
  SynOnly,             // only SYN keep-alive came, never the answer
  Echo,                // our own request came back (a loop-back plug, a modem echo)
  NeverQuiet,          // bytes kept coming past the link's bound
  SlowAnswer,          // our answer frame was still coming, its bytes far apart, at that bound
  WriteTimeout,        // the port would not send the request (output held off)
  PortFailed,          // the port failed under the exchange (unplugged, gone)
  NotSent,             // the request could not be framed
  OpenFailed,          // the port could not be opened
  SpeedRefused,        // the port refused the speed, or stayed at another one
  LineSetupFailed,     // the port opened, but refused its line set-up (time-outs, queues)
  UnreadableNumber,    // a field, or the speed typed, does not read as its number
  SpeedMismatch,       // the 28h speed field reads, but not as the speed the line is at
  KeptOldSpeed,        // after 27h the register answers at its old speed, not the new one
  TargetSpeedRefused,  // the port does not take the new speed, so no 27h went out
};

// Everything the front ends and the search know of one reason, in one row.
struct ReasonEntry {
  Reason reason;
  std::string_view name;        // for scripts: JSON "reason"
  std::string_view text;        // one line of English for the command line
  std::string_view windowText;  // the window's words, code page 1251
  Outcome outcome;              // what an attempt with this reason makes of the port
  bool decides;  // false: the search goes on to the next speed, and the reason stands only when
                 // no later speed decides (a silent port, noise at a wrong speed)
};
const ReasonEntry& reasonEntry(Reason reason);

// The same for why a port did not open: the window's words (code page 1251). The names and the
// English texts are the platform's (portOpenReasonName, portOpenFailureText).
std::string_view windowOpenFailureText(platform::PortOpenReason reason);

std::string_view outcomeName(Outcome outcome);  // "found", "incorrect", "busy", "silent"

}  // namespace engine
