#include "trace_show.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <sstream>

#include "cli/command_line.h"
#include "cli/terminal_text.h"
#include "command_errors.h"
#include "platform/system/regular_file.h"
#include "trace/file_read_buffer.h"
#include "trace/trace_table.h"

namespace cli {

// A trace file ("-": standard input) as a table, escaped for the terminal; a line that is no
// record is named and passed over, as a file cut off by a crash ends in half a line. Only a
// regular file is read: a FIFO would wait for a writer and a device never ends.
int showTrace(const std::string& path, std::ostream& out, std::ostream& err) {
  const auto unreadable = [&path](const std::string& reason) {
    return UsageError("cannot read the trace file \"" + path + "\": " + reason);
  };
  platform::FilePointer opened;
  std::FILE* file = stdin;
  if (path != "-") {
    platform::SysError error = platform::kSuccess;
    opened = platform::openRegularFile(path, platform::FileAccess::Read, error);
    if (!opened) throw unreadable(platform::systemErrorText(error));
    file = opened.get();
  }
  trace::FileReadBuffer buffer(file);
  std::istream in(&buffer);
  // A file that is no trace at all would have every line named: the first few tell enough.
  constexpr std::size_t kNotesShown = 5;
  std::ostringstream notes;
  const trace::TableSummary summary = trace::printTable(in, out, notes, terminalText, kNotesShown);
  if (std::ferror(file)) throw unreadable(std::strerror(errno));
  std::istringstream noteLines(notes.str());
  for (std::string note; std::getline(noteLines, note);) {
    err << "speedconf-cli: " << terminalText(path) << ": " << note << '\n';
  }
  if (summary.badLines > kNotesShown) {
    err << "speedconf-cli: " << terminalText(path) << ": " << summary.badLines - kNotesShown
        << " more lines are not trace records\n";
  }
  return summary.records == 0 && summary.badLines > 0 ? kExitUsage : kExitDone;
}

}  // namespace cli
