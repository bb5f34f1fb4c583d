#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trace {

enum class TraceEvent {
  Open,      // the link opened its port at `speed`
  Sent,      // bytes the link wrote
  Received,  // bytes that arrived together (see LineTrace)
  Exchange,  // an exchange ended: the command and what the answer carried
  Notice,    // what the system could not undo on a port, or did to it unasked (`text`)
};

// One line of a trace. Texts are UTF-8; the line's bytes are kept as they were.
struct TraceRecord {
  std::string time;  // UTC, ISO 8601 with microseconds: "2026-12-12T21:38:13.123456Z"
  std::string port;
  int speed = 0;
  TraceEvent event = TraceEvent::Open;
  std::string bytes;  // Sent, Received

  // Exchange
  int command = 0;
  std::string name;  // the command's display name
  std::string code;  // the answer's result code, "0000" for success; empty without an answer
  std::vector<std::string> fields;
  // What the line brought: "answer", "bad checksum", "rejected", "other command", "late answer",
  // "echo", "cut short", "no frame", "SYN only" or "no answer".
  std::string outcome;
  std::string end;  // how the wait ended: "answered", "silence", "never quiet", ...
  std::uint32_t synCount = 0;

  // Notice: one line for a person, such as "the line's settings could not be given back: ..."
  std::string text;

  // The register's password was replaced by '*' in the bytes or the code (see PasswordInTrace).
  bool masked = false;

  bool operator==(const TraceRecord&) const = default;
};

// Takes finished records; called from any thread that runs a link.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void write(const TraceRecord& record) = 0;
};

}  // namespace trace
