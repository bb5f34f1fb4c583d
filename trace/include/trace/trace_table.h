#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "trace/trace_record.h"

namespace trace {

// Bytes as upper-case hexadecimal pairs separated by spaces: "01 2B 21".
std::string hexBytes(std::string_view bytes);

// One record as one line of a table, without its line break:
//   21:38:13.123  pts/3     9600  ->    01 2B 21 80 ...
// with "open" when the port opened, "->" sent, "<-" received and "==" the exchange decoded. Texts
// stay as the register sent them, control characters included: whoever shows the row on a
// terminal escapes it first.
std::string tableRow(const TraceRecord& record);

// What a line of the table goes through before it is written (a terminal's escaping).
using LineFilter = std::function<std::string(std::string_view)>;

struct TableSummary {
  std::size_t records = 0;
  std::size_t badLines = 0;
};

// The longest line read as a possible record; a longer one is passed over without being kept.
// Records are far shorter: an exchange with every field full of escaped bytes stays within it.
inline constexpr std::size_t kLongestTraceLine = 64 * 1024;

// A trace file as a table: a header, a line with the date (UTC) before the first record of each
// day, a row per record, each line through `shown`. A line that is no trace record is passed over
// and, among the first `badLinesNamed` of them, named on `err`. Memory stays the same whatever
// the size of the file or of a line in it.
TableSummary printTable(std::istream& in, std::ostream& out, std::ostream& err,
                        const LineFilter& shown, std::size_t badLinesNamed = SIZE_MAX);

}  // namespace trace
