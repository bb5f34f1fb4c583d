/*
 * Reads a trace file of JSON lines and prints it as an aligned table, one row per record. Each
 * line is read into a fixed buffer, parsed by fromJsonLine and formatted by tableRow. Bad or
 * overlong lines are counted and, up to a limit, named on err; they do not stop the run. Every
 * line written to out except the header, date lines included, passes through the caller's filter.
 */
#include "trace/trace_table.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "link/protocol.h"
#include "trace/json_lines.h"

namespace trace {

namespace {

std::string padded(std::string text, std::size_t width) {
  // The text is never cut: a text wider than its column pushes the rest of the row to the right.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// "21:38:13.123" of "2026-12-12T21:38:13.123456Z"; a time of another form stays as it is.
std::string timeOfDay(const std::string& isoTime) {
  return isoTime.size() >= 23 && isoTime[10] == 'T' ? isoTime.substr(11, 12) : isoTime;
}

std::string receivedNote(const std::string& bytes) {
  if (std::all_of(bytes.begin(), bytes.end(),
                  [](char c) { return static_cast<std::uint8_t>(c) == reglink::SYN; })) {
    return bytes.size() == 1 ? "  (SYN)" : "  (" + std::to_string(bytes.size()) + " SYN)";
  }
  if (bytes.size() == 1 && static_cast<std::uint8_t>(bytes[0]) == reglink::NAK) return "  (NAK)";
  return {};
}

std::string exchangeText(const TraceRecord& record) {
  std::string text = record.name + " | " + record.outcome;
  if (!record.code.empty()) text += ", code " + record.code;
  // An answered exchange says nothing of its end; any other end is named.
  if (record.end != "answered") text += ", " + record.end;
  if (record.synCount > 0) text += ", " + std::to_string(record.synCount) + " SYN";
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    text += (i == 0 ? " | " : "; ") + record.fields[i];
  }
  return text;
}

}  // namespace

std::string hexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

std::string tableRow(const TraceRecord& record) {
  // A notice about no link's line has no speed.
  const std::string speed = record.speed == 0 ? std::string() : std::to_string(record.speed);
  std::string row = padded(timeOfDay(record.time), 14) + padded(record.port, 10) +
                    std::string(speed.size() < 6 ? 6 - speed.size() : 0, ' ') + speed + "  ";
  const std::string masked = record.masked ? "  (password masked)" : "";
  switch (record.event) {
    case TraceEvent::Open:
      return row + "open";
    case TraceEvent::Sent:
      return row + "->    " + hexBytes(record.bytes) + masked;
    case TraceEvent::Received:
      return row + "<-    " + hexBytes(record.bytes) + receivedNote(record.bytes) + masked;
    case TraceEvent::Exchange:
      return row + "==    " + exchangeText(record) + masked;
    case TraceEvent::Notice:
      return row + "!!    " + record.text;
  }
  return row;
}

TableSummary printTable(std::istream& in, std::ostream& out, std::ostream& err,
                        const LineFilter& shown, std::size_t badLinesNamed) {
  TableSummary summary;
  out << padded("TIME (UTC)", 14) << padded("PORT", 10) << " SPEED  DATA\n";
  const auto badLine = [&](std::size_t number, const char* why) {
    // Every bad line is counted, but only the first badLinesNamed are named; the default names
    // them all.
    if (summary.badLines++ < badLinesNamed) err << "line " << number << why << '\n';
  };
  std::string date;
  // The buffer holds one byte more than the longest line, for getline's terminator, so a line of
  // exactly kLongestTraceLine characters still fits. The same buffer serves every line.
  std::vector<char> line(kLongestTraceLine + 1);
  for (std::size_t number = 1;; ++number) {
    in.getline(line.data(), static_cast<std::streamsize>(line.size()));
    auto length = static_cast<std::size_t>(in.gcount());
    if (in.fail() && !in.eof()) {  // longer than the buffer: skipped to its end, unread
      in.clear();
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      badLine(number, " is longer than any trace record");
      continue;
    }
    // gcount counts the line break that getline took; a last line without one has nothing to drop.
    if (!in.eof()) --length;  // the line break
    // Empty lines are skipped without counting as bad, though they keep their place in the
    // numbering.
    if (length == 0) {
      if (in.eof()) break;
      continue;
    }
    const std::optional<TraceRecord> record = fromJsonLine(std::string_view(line.data(), length));
    if (!record) {
      badLine(number, " is not a trace record");
    } else {
      const std::string recordDate = record->time.substr(0, 10);
      // A date line comes whenever the date differs from the one before, so the first record
      // always gets one.
      if (recordDate != date) {
        date = recordDate;
        out << shown("-- " + date) << '\n';
      }
      out << shown(tableRow(*record)) << '\n';
      ++summary.records;
    }
    if (in.eof()) break;
  }
  return summary;
}

}  // namespace trace
