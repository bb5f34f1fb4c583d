/*
 * Builds the trace a run writes to: an optional file opened for appending, then any further sinks,
 * all handed to one LineTrace. A file that cannot be opened stops construction with a
 * runtime_error naming the path and the reason. traceFromEnvironment turns that error into a
 * notice and no trace.
 */
#include "trace/trace_output.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace trace {

TraceOutput::TraceOutput(TraceSettings settings) {
  std::vector<RecordSink*> sinks;
  if (!settings.filePath.empty()) {
    // Appended: a support engineer's file gathers every run until someone takes it away.
    platform::SysError error = platform::kSuccess;
    platform::FilePointer file =
        platform::openRegularFile(settings.filePath, platform::FileAccess::Append, error);
    if (!file) {
      throw std::runtime_error(
          cannotWriteTraceFile(settings.filePath, platform::systemErrorText(error)));
    }
    file_ = std::make_unique<FileSink>(std::move(file), settings.filePath,
                                       std::move(settings.onWriteFailure));
    sinks.push_back(file_.get());
  }
  // The file sink, when there is one, comes first, so each record reaches the file before the
  // other sinks.
  sinks.insert(sinks.end(), settings.moreSinks.begin(), settings.moreSinks.end());
  lineTrace_ = std::make_unique<LineTrace>(std::move(sinks), settings.anchor, settings.password);
}

std::unique_ptr<TraceOutput> traceFromEnvironment(const char* name, PasswordInTrace password,
                                                  const TraceFailureNotice& notice) {
  const char* path = std::getenv(name);
  // An unset or empty variable means no trace and no notice.
  if (path == nullptr || *path == '\0') return nullptr;
  TraceSettings settings;
  settings.filePath = path;
  settings.password = password;
  settings.onWriteFailure = notice;
  try {
    return std::make_unique<TraceOutput>(std::move(settings));
  } catch (const std::runtime_error& error) {
    notice(std::string(name) + ": " + error.what());
    return nullptr;
  }
}

}  // namespace trace
