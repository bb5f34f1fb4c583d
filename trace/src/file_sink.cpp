/*
 * Appends each trace record to an open file as one JSON line, flushed at once, under a mutex that
 * failure() shares. The first write or flush that fails is kept as the failure text; after that
 * every record is dropped, and onFailure_ hears of it that single time.
 */
#include "trace/file_sink.h"

#include <cerrno>
#include <cstring>

#include "trace/json_lines.h"

namespace trace {

std::string cannotWriteTraceFile(const std::string& path, const std::string& reason) {
  return "cannot write the trace file \"" + path + "\": " + reason;
}

FileSink::FileSink(platform::FilePointer file, std::string path, TraceFailureNotice onFailure)
    : file_(std::move(file)), path_(std::move(path)), onFailure_(std::move(onFailure)) {}

void FileSink::write(const TraceRecord& record) {
  const std::string line = toJsonLine(record) + '\n';
  const std::lock_guard lock(mutex_);
  if (!failure_.empty()) return;
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), file_.get()) == line.size() &&
      std::fflush(file_.get()) == 0) {
    return;
  }
  failure_ = cannotWriteTraceFile(path_, errno != 0 ? std::strerror(errno) : "unknown error") +
             " (the trace ends there)";
  if (onFailure_) onFailure_(failure_);
}

std::string FileSink::failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

}  // namespace trace
