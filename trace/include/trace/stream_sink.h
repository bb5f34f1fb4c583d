#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <string>

#include "trace/trace_record.h"

namespace trace {

// Writes each record as one line made by `format`, whole, whatever thread writes it; flushed at
// once, so that a trace stays complete up to the moment the program ended.
class StreamSink : public RecordSink {
 public:
  using Format = std::function<std::string(const TraceRecord&)>;
  StreamSink(std::ostream& out, Format format) : out_(out), format_(std::move(format)) {}

  void write(const TraceRecord& record) override {
    const std::string line = format_(record) + '\n';
    const std::lock_guard lock(mutex_);
    out_ << line << std::flush;
  }

 private:
  std::mutex mutex_;
  std::ostream& out_;
  Format format_;
};

}  // namespace trace
