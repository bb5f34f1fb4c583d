#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/system/regular_file.h"
#include "trace/trace_record.h"

namespace trace {

// Told once, from the thread whose record it was, that the trace file stopped taking records.
using TraceFailureNotice = std::function<void(const std::string& message)>;

// "cannot write the trace file \"PATH\": REASON", as every failure of a trace file reads.
std::string cannotWriteTraceFile(const std::string& path, const std::string& reason);

// Appends each record to a trace file as a JSON line, flushed at once. The first write that fails
// (a full disk) ends the file's trace: a file with holes would mislead more than one that stops.
class FileSink : public RecordSink {
 public:
  FileSink(platform::FilePointer file, std::string path, TraceFailureNotice onFailure);
  void write(const TraceRecord& record) override;
  // "cannot write the trace file ...: No space left on device (the trace ends there)", or empty
  // while every record went in.
  std::string failure() const;

 private:
  mutable std::mutex mutex_;
  platform::FilePointer file_;
  std::string path_;
  TraceFailureNotice onFailure_;
  std::string failure_;
};

}  // namespace trace
