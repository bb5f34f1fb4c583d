/*
 * Checks that toJsonLine and fromJsonLine are inverses for every trace event, and that
 * fromJsonLine refuses anything that is not a well-formed record. It also checks that a StreamSink
 * writing toJsonLine from several threads keeps each line intact. Records compare with ==, so a
 * round trip must keep every field, including raw bytes, the masked mark and non-ASCII text.
 */
#include "trace/json_lines.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "link/protocol.h"
#include "trace/stream_sink.h"

namespace trace {
namespace {

TraceRecord exchangeRecord() {
  TraceRecord record;
  record.time = "2026-12-12T12:00:01.000000Z";
  record.port = "ttyUSB0";
  record.speed = 115200;
  record.event = TraceEvent::Exchange;
  record.command = reglink::kGetRegisterParams;
  record.name = "Команда 28h: Получение параметров регистратора";
  record.outcome = "answer";
  record.end = "answered";
  record.code = "0000";
  // An empty field and raw control bytes must come back exactly as written.
  record.fields = {"115200", "1", "", "\x1B[31mred"};
  record.synCount = 3;
  return record;
}

TEST(JsonLines, EveryKindOfRecordReadsBackAsWritten) {
  TraceRecord open;
  open.time = "2026-12-12T12:00:00.000001Z";
  open.port = "pts/3";
  open.speed = 4800;
  TraceRecord sent = open;
  sent.event = TraceEvent::Sent;
  // Built with an explicit length so that the NUL byte stays in the string.
  sent.bytes = std::string("\x01\x2B\x00\xFF", 4);
  TraceRecord received = open;
  received.event = TraceEvent::Received;
  received.bytes = "\x16";
  TraceRecord masked = sent;
  masked.bytes = "\x01\x2B\x21\x80******;\x05";
  masked.masked = true;
  TraceRecord notice = open;
  notice.speed = 0;
  notice.event = TraceEvent::Notice;
  notice.text = "the line's settings could not be given back: Invalid argument";

  for (const TraceRecord& record : {open, sent, received, exchangeRecord(), masked, notice}) {
    const std::string line = toJsonLine(record);
    // One record per line, since a newline inside it would split the record when it is read back
    // line by line.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(fromJsonLine(line), record) << line;
  }
  // Bytes are written as space-separated upper-case hex pairs, and the masked key appears only
  // when it is true.
  EXPECT_EQ(nlohmann::json::parse(toJsonLine(sent))["hex"], "01 2B 00 FF");
  EXPECT_FALSE(nlohmann::json::parse(toJsonLine(sent)).contains("masked"));
  EXPECT_EQ(nlohmann::json::parse(toJsonLine(masked))["masked"], true);
}

TEST(JsonLines, WhatIsNoRecordIsRefused) {
  // Each of these is refused: text that is not a JSON object, an unknown event, a missing or
  // non-integer speed, numbers out of range (4294967296 is 2^32), a negative SYN count, malformed
  // hex, and records that lack the fields their event needs.
  const char* lines[] = {
      "", "not json", "[1, 2]",
      R"({"time":"t","port":"p","speed":1,"event":"opened"})",     // unknown event
      R"({"time":"t","port":"p","event":"open"})",                 // no speed
      R"({"time":"t","port":"p","speed":"fast","event":"open"})",  // speed not a number
      // numbers that are not whole or do not fit: once undefined behaviour on reading
      R"({"time":"t","port":"p","speed":9.4e99,"event":"open"})",
      R"({"time":"t","port":"p","speed":4800.5,"event":"open"})",
      R"({"time":"t","port":"p","speed":4294967296,"event":"open"})",
      R"({"time":"t","port":"p","speed":1,"event":"exchange","command":128,"name":"n",)"
      R"("outcome":"answer","end":"answered","code":"0000","fields":[],"syn":-1})",
      R"({"time":"t","port":"p","speed":1,"event":"exchange","command":1e10,"name":"n",)"
      R"("outcome":"answer","end":"answered","code":"0000","fields":[],"syn":0})",
      R"({"time":"t","port":"p","speed":1,"event":"sent","hex":"01 2"})",
      R"({"time":"t","port":"p","speed":1,"event":"sent","hex":"01,02"})",
      R"({"time":"t","port":"p","speed":1,"event":"received","hex":"GG"})",
      R"({"time":"t","port":"p","speed":1,"event":"exchange","command":128})",  // cut short
      R"({"time":"t","port":"p","speed":0,"event":"notice"})",                  // no text
  };
  for (const char* line : lines) EXPECT_FALSE(fromJsonLine(line)) << line;
}

TEST(JsonLines, LinesFromManyThreadsStayWhole) {
  std::ostringstream out;
  StreamSink sink(out, toJsonLine);
  {
    // The writers are joined when this block ends, so all 400 lines are in out before it is read.
    std::vector<std::jthread> writers;
    for (int n = 0; n < 4; ++n) {
      writers.emplace_back([&sink] {
        for (int i = 0; i < 100; ++i) sink.write(exchangeRecord());
      });
    }
  }
  std::istringstream in(out.str());
  std::size_t count = 0;
  for (std::string line; std::getline(in, line); ++count) {
    // Each line must parse to the same record, so any interleaving of two writes would break one
    // of them.
    ASSERT_EQ(fromJsonLine(line), exchangeRecord()) << line;
  }
  EXPECT_EQ(count, 400u);
}

}  // namespace
}  // namespace trace
