#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "trace/trace_record.h"

namespace trace {

// Bytes as upper-case hexadecimal pairs separated by spaces: "01 2B 21".
std::string hexBytes(std::string_view bytes);

// UTF-8 text safe for a terminal: control characters (C0, DEL and C1) appear as \xNN or \uNNNN,
// so that a register's bytes can neither move the cursor nor change colours.
std::string printable(std::string_view utf8);

// One record as one line of a table, without its line break:
//   21:38:13.123  pts/3     9600  ->    01 2B 21 80 ...
// with "open" when the port opened, "->" sent, "<-" received and "==" the exchange decoded.
std::string tableRow(const TraceRecord& record);

struct TableSummary {
  std::size_t records = 0;
  std::size_t badLines = 0;
};

// A trace file as a table: a header, a line with the date (UTC) before the first record of each
// day, a row per record. A line that is no trace record is named on `err` and passed over.
TableSummary printTable(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace trace
