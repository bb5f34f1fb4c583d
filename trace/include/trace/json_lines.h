#pragma once

#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "trace/trace_record.h"

namespace trace {

// One record as one JSON object on one line (no line break at the end). The bytes go as
// upper-case hexadecimal pairs separated by spaces ("hex"), the texts as UTF-8.
std::string toJsonLine(const TraceRecord& record);

// The record of one line of a trace file; empty when the line is not one.
std::optional<TraceRecord> fromJsonLine(std::string_view line);

// Writes each record as one line, whole, whatever thread writes it; flushed at once, so that a
// trace stays complete up to the moment the program ended.
class JsonLinesSink : public RecordSink {
 public:
  explicit JsonLinesSink(std::ostream& out) : out_(out) {}
  void write(const TraceRecord& record) override;

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace trace
