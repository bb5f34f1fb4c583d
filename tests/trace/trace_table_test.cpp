/*
 * Checks how trace records become text: tableRow turns one record into a fixed-column row, and
 * printTable reads a file of JSON lines into rows under a header. printTable counts records and
 * bad lines, reports only the first few bad lines, adds a date line whenever the UTC day changes
 * and passes every line after the header through a caller's filter. The last test checks that
 * TraceOutput appends to its file on each run and throws with the system's reason when the file
 * cannot be opened.
 */
#include "trace/trace_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "trace/json_lines.h"
#include "trace/trace_output.h"

namespace trace {
namespace {

// Every record built here shares port pts/3 and speed 9600, so the expected rows differ only in
// time and event; tests then overwrite single fields such as speed or name.
TraceRecord at(const char* time, TraceEvent event, std::string bytes = {}) {
  TraceRecord record;
  record.time = time;
  record.port = "pts/3";
  record.speed = 9600;
  record.event = event;
  record.bytes = std::move(bytes);
  return record;
}

TEST(TraceTable, RowsShowTimePortSpeedAndWhatHappened) {
  TraceRecord exchange = at("2026-12-12T12:00:01.000000Z", TraceEvent::Exchange);
  exchange.name = "Команда 80h: Получение диагностической информации";
  exchange.outcome = "answer";
  exchange.end = "answered";
  exchange.code = "0000";
  exchange.fields = {"ФП-Мини\x1B", "2.14"};
  exchange.synCount = 2;
  TraceRecord silent = at("2026-12-12T12:00:02.000000Z", TraceEvent::Exchange);
  silent.name = "Команда 80h: Получение диагностической информации";
  silent.outcome = "no answer";
  silent.end = "silence";
  // The bytes already hold the masked text, and the expected row shows them as 2A 2A 3B. The
  // masked flag only adds the "(password masked)" note to the row.
  TraceRecord masked = at("2026-12-12T12:00:00.002500Z", TraceEvent::Sent, "\x01\x2B\x21\x80**;");
  masked.masked = true;
  TraceRecord notice = at("2026-12-12T12:00:03.000000Z", TraceEvent::Notice);
  // A speed of 0 leaves the speed column blank, as the notice row below shows.
  notice.speed = 0;
  notice.text = "our lock file could not be removed: Read-only file system";

  // Each case pairs a record with its exact row. The time is cut to milliseconds, so 00.002500
  // shows as .002. The exchange row joins outcome, end, code and SYN count after the name, and the
  // fields follow with "; " between them.
  const struct {
    TraceRecord record;
    const char* row;
  } cases[] = {
      {at("2026-12-12T12:00:00.000000Z", TraceEvent::Open), "12:00:00.000  pts/3       9600  open"},
      {at("2026-12-12T12:00:00.002500Z", TraceEvent::Sent, "\x01\x2B"),
       "12:00:00.002  pts/3       9600  ->    01 2B"},
      {at("2026-12-12T12:00:00.300000Z", TraceEvent::Received, "\x16"),
       "12:00:00.300  pts/3       9600  <-    16  (SYN)"},
      {at("2026-12-12T12:00:00.300000Z", TraceEvent::Received, "\x16\x16\x16"),
       "12:00:00.300  pts/3       9600  <-    16 16 16  (3 SYN)"},
      {at("2026-12-12T12:00:00.300000Z", TraceEvent::Received, "\x15"),
       "12:00:00.300  pts/3       9600  <-    15  (NAK)"},
      {exchange,
       "12:00:01.000  pts/3       9600  ==    Команда 80h: Получение диагностической информации"
       " | answer, code 0000, 2 SYN | ФП-Мини\x1B; 2.14"},
      {silent,
       "12:00:02.000  pts/3       9600  ==    Команда 80h: Получение диагностической информации"
       " | no answer, silence"},
      {masked, "12:00:00.002  pts/3       9600  ->    01 2B 21 80 2A 2A 3B  (password masked)"},
      {notice,
       "12:00:03.000  pts/3             !!    our lock file could not be removed: Read-only file"
       " system"},
  };
  // Rows are compared whole, so any change of column width or spacing breaks every case.
  for (const auto& c : cases) EXPECT_EQ(tableRow(c.record), c.row);
}

TEST(TraceTable, AFileReadsAsATableWithADateLinePerDay) {
  std::stringstream file;
  file << toJsonLine(at("2026-12-12T23:59:59.900000Z", TraceEvent::Open)) << '\n'
       << "{\"broken\n"
       << '\n'
       << toJsonLine(at("2026-12-13T00:00:00.100000Z", TraceEvent::Sent, "\x01")) << '\n';
  std::ostringstream out;
  std::ostringstream err;

  // The filter sees every line: here it marks them.
  const TableSummary summary =
      printTable(file, out, err, [](std::string_view line) { return "|" + std::string(line); });

  EXPECT_EQ(summary.records, 2u);
  EXPECT_EQ(summary.badLines, 1u);
  EXPECT_EQ(err.str(), "line 2 is not a trace record\n");
  // The header is written without the filter's mark, while the date lines and rows carry it.
  EXPECT_EQ(out.str(),
            "TIME (UTC)    PORT       SPEED  DATA\n"
            "|-- 2026-12-12\n"
            "|23:59:59.900  pts/3       9600  open\n"
            "|-- 2026-12-13\n"
            "|00:00:00.100  pts/3       9600  ->    01\n");
}

// A line longer than any record (a log of one line, /dev/zero through a pipe) is passed over
// without being kept; the records after it still show. Only the first few bad lines are named.
TEST(TraceTable, LinesLongerThanAnyRecordAndManyBadLinesCostNoMemory) {
  std::stringstream file;
  // The lines are one over the limit, exactly at the limit (not too long but still not a record),
  // three short bad lines, zero bytes three times the limit, and a final record with no line
  // break. That makes 1 + 1 + 3 + 1 = 6 bad lines.
  file << std::string(kLongestTraceLine + 1, 'x') << '\n'
       << std::string(kLongestTraceLine, 'y') << '\n'
       << "bad\nbad\nbad\n"
       << std::string(3 * kLongestTraceLine, '\0') << '\n'
       << toJsonLine(at("2026-12-12T12:00:00.000000Z", TraceEvent::Open));  // no line break
  std::ostringstream out;
  std::ostringstream err;

  // The last argument, 2, caps how many bad lines are named on err. The other four are only
  // counted.
  const TableSummary summary = printTable(
      file, out, err, [](std::string_view line) { return std::string(line); }, 2);

  EXPECT_EQ(summary.records, 1u);
  EXPECT_EQ(summary.badLines, 6u);
  EXPECT_EQ(err.str(),
            "line 1 is longer than any trace record\n"
            "line 2 is not a trace record\n");
  // Only the record's row is searched for, so the header and date line do not matter here.
  EXPECT_NE(out.str().find("12:00:00.000  pts/3       9600  open\n"), std::string::npos)
      << out.str();
}

TEST(TraceOutput, AppendsToItsFileAndNamesAFileItCannotOpen) {
  // The random number keeps parallel or repeated runs from sharing a file, and the removal below
  // clears any file left over from an earlier run.
  const auto path = std::filesystem::temp_directory_path() /
                    ("speedconf-trace-test-" + std::to_string(std::random_device{}()) + ".jsonl");
  std::filesystem::remove(path);
  // Each pass builds and destroys its own TraceOutput. Finding two lines afterwards shows that the
  // second run appended rather than truncating the file.
  for (int run = 0; run < 2; ++run) {
    TraceSettings settings;
    settings.filePath = path.string();
    TraceOutput output(settings);
    output.observer().opened("pts/3", 9600, reglink::LineObserver::Clock::now());
  }
  std::size_t lines = 0;
  {
    std::ifstream in(path);  // closed before the removal: Windows refuses to remove an open file
    for (std::string line; std::getline(in, line); ++lines) EXPECT_TRUE(fromJsonLine(line)) << line;
  }
  EXPECT_EQ(lines, 2u);
  std::filesystem::remove(path);

  try {
    TraceSettings settings;
    settings.filePath = "/nonexistent-folder/trace.jsonl";
    TraceOutput output(settings);
    // Reaching this line means the constructor did not throw.
    ADD_FAILURE() << "a file in a missing folder opened";
  } catch (const std::runtime_error& error) {
    // The reason is the system's own words, which differ between systems.
    const std::string said = error.what();
    const std::string start = "cannot write the trace file \"/nonexistent-folder/trace.jsonl\": ";
    // Requiring text after the prefix checks that a reason was given without depending on its
    // wording.
    EXPECT_TRUE(said.starts_with(start) && said.size() > start.size()) << said;
  }
}

}  // namespace
}  // namespace trace
