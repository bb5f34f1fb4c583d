#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "trace/line_trace.h"
#include "trace/stream_sink.h"

namespace trace {

// A trace ready to observe links: records appended to a file as JSON Lines, and given to the
// caller's own sinks as well (a terminal), either or both.
class TraceOutput {
 public:
  // `filePath` empty: no file. Throws std::runtime_error, naming the file and the reason, when
  // the file cannot be opened for appending. `moreSinks` must outlive the trace.
  explicit TraceOutput(const std::string& filePath, std::vector<RecordSink*> moreSinks = {},
                       ClockAnchor anchor = {});

  reglink::LineObserver& observer() { return *lineTrace_; }

 private:
  std::ofstream file_;
  std::unique_ptr<StreamSink> json_;
  std::unique_ptr<LineTrace> lineTrace_;
};

// The trace file named by the environment variable `name`, or null when it is unset or empty.
// A file that cannot be opened is reported on `err` and leaves the program without a trace.
std::unique_ptr<TraceOutput> traceFromEnvironment(const char* name, std::ostream& err);

}  // namespace trace
