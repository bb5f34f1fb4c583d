#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "trace/trace_record.h"

namespace trace {

// One record as one JSON object on one line (no line break at the end). The bytes go as
// upper-case hexadecimal pairs separated by spaces ("hex"), the texts as UTF-8.
std::string toJsonLine(const TraceRecord& record);

// The record of one line of a trace file; empty when the line is not one.
std::optional<TraceRecord> fromJsonLine(std::string_view line);

}  // namespace trace
