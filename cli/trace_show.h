#pragma once

#include <ostream>
#include <string>

namespace cli {

// `trace show`: the trace file at `path` ("-": standard input) as a table on `out`, lines that
// are no record named on `err`. Returns the exit status; throws UsageError for a file it cannot
// read.
int showTrace(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace cli
