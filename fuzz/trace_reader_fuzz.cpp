// Any file a user hands to `trace show`, read as the command reads it (a C file through
// FileReadBuffer, each row through the terminal's escaping): no overrun, no undefined behaviour,
// every line counted once as a record or as a line that is none, and nothing of a control
// character reaching the terminal. Seeded with the stored traces of tests/regression.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "cli/terminal_text.h"
#include "trace/file_read_buffer.h"
#include "trace/trace_table.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Lines as std::getline counts them: a last line without its line break counts too.
std::size_t lineCount(const std::uint8_t* data, std::size_t size) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  return lines + (size > 0 && data[size - 1] != '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file =
      size > 0 ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : std::tmpfile();
  if (!file) std::abort();
  trace::FileReadBuffer buffer(file);
  std::istream in(&buffer);
  std::ostringstream out, err;
  const trace::TableSummary summary = trace::printTable(in, out, err, cli::terminalText, 5);
  check(!std::ferror(file));
  std::fclose(file);

  check(summary.records + summary.badLines <= lineCount(data, size));
  for (const char c : out.str() + err.str()) {
    const auto byte = static_cast<unsigned char>(c);
    check(byte == '\n' || (byte >= 0x20 && byte != 0x7F));
  }
  return 0;
}
