#include "trace/trace_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "trace/json_lines.h"

namespace trace {

TraceOutput::TraceOutput(const std::string& filePath, std::vector<RecordSink*> moreSinks,
                         ClockAnchor anchor) {
  std::vector<RecordSink*> sinks;
  if (!filePath.empty()) {
    // Appended: a support engineer's file gathers every run until someone takes it away.
    errno = 0;
    file_.open(filePath, std::ios::out | std::ios::app | std::ios::binary);
    if (!file_) {
      throw std::runtime_error("cannot write the trace file \"" + filePath +
                               "\": " + (errno != 0 ? std::strerror(errno) : "unknown error"));
    }
    json_ = std::make_unique<StreamSink>(file_, toJsonLine);
    sinks.push_back(json_.get());
  }
  sinks.insert(sinks.end(), moreSinks.begin(), moreSinks.end());
  lineTrace_ = std::make_unique<LineTrace>(std::move(sinks), anchor);
}

std::unique_ptr<TraceOutput> traceFromEnvironment(const char* name, std::ostream& err) {
  const char* path = std::getenv(name);
  if (path == nullptr || *path == '\0') return nullptr;
  try {
    return std::make_unique<TraceOutput>(path);
  } catch (const std::runtime_error& error) {
    err << name << ": " << error.what() << '\n';
    return nullptr;
  }
}

}  // namespace trace
