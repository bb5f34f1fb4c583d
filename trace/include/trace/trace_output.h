#pragma once

#include <memory>
#include <string>
#include <vector>

#include "trace/file_sink.h"
#include "trace/line_trace.h"

namespace trace {

struct TraceSettings {
  std::string filePath;                // empty: no file
  std::vector<RecordSink*> moreSinks;  // the caller's own (a terminal); they outlive the trace
  PasswordInTrace password = PasswordInTrace::Masked;
  TraceFailureNotice onWriteFailure;  // may be empty
  ClockAnchor anchor;
};

// A trace ready to observe links: records appended to a file as JSON Lines, and given to the
// caller's own sinks as well (a terminal), either or both.
class TraceOutput {
 public:
  // Only a regular file is written (a new one readable by its owner only); throws
  // std::runtime_error, naming the file and the reason, when it cannot be opened for appending.
  explicit TraceOutput(TraceSettings settings);

  reglink::LineObserver& observer() { return *lineTrace_; }
  void notice(const std::string& port, const std::string& text) { lineTrace_->notice(port, text); }

  // Why the file stopped taking records, or empty when none was lost.
  std::string writeFailure() const { return file_ ? file_->failure() : std::string(); }

 private:
  std::unique_ptr<FileSink> file_;
  std::unique_ptr<LineTrace> lineTrace_;
};

// The trace file named by the environment variable `name`, or null when it is unset or empty. A
// file that cannot be opened is told to `notice` and leaves the program without a trace; a write
// that fails later is told to it as well.
std::unique_ptr<TraceOutput> traceFromEnvironment(const char* name, PasswordInTrace password,
                                                  const TraceFailureNotice& notice);

}  // namespace trace
