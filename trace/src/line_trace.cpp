#include "trace/line_trace.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "link/protocol.h"
#include "platform/text/cp1251.h"
#include "trace/password_mask.h"

namespace trace {

namespace {

// What the line brought, in the link's own verdict, so that a trace tells an echo or a frame cut
// short from silence, as the verdict on the port does.
std::string_view outcomeOf(std::uint8_t answer) {
  static constexpr std::string_view kNames[] = {
      /* ANSWER_FRAME */ "answer",
      /* ANSWER_BAD_CHECKSUM */ "bad checksum",
      /* ANSWER_NAK */ "rejected",
      /* ANSWER_OTHER_COMMAND */ "other command",
      /* ANSWER_LATE */ "late answer",
      /* ANSWER_ECHO */ "echo",
      /* ANSWER_CUT_SHORT */ "cut short",
      /* ANSWER_NOISE */ "no frame",
      /* ANSWER_SYN_ONLY */ "SYN only",
      /* ANSWER_NOTHING */ "no answer",
  };
  return answer < std::size(kNames) ? kNames[answer] : "no frame";
}

std::string_view endOf(std::uint8_t exchangeEnd) {
  switch (exchangeEnd) {
    case reglink::EXCHANGE_ANSWERED:
      return "answered";
    case reglink::EXCHANGE_SILENCE:
      return "silence";
    case reglink::EXCHANGE_NEVER_QUIET:
      return "never quiet";
    case reglink::EXCHANGE_KEEPALIVE_LIMIT:
      return "keep-alive limit";
    case reglink::EXCHANGE_WRITE_TIMEOUT:
      return "write time-out";
    case reglink::EXCHANGE_PORT_FAILED:
      return "port failed";
    case reglink::EXCHANGE_NOT_SENT:
      return "not sent";
    case reglink::EXCHANGE_TOO_SLOW:
      return "too slow";
  }
  return "unknown";
}

}  // namespace

std::string isoTime(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  const auto micros = floor<microseconds>(at);
  const auto day = floor<days>(micros);
  const year_month_day date{day};
  const hh_mm_ss time{micros - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%06dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

LineTrace::LineTrace(std::vector<RecordSink*> sinks, ClockAnchor anchor, PasswordInTrace password)
    : sinks_(std::move(sinks)), anchor_(anchor), password_(password) {}

LineTrace::LinkLine& LineTrace::line() { return lines_[std::this_thread::get_id()]; }

TraceRecord LineTrace::record(const LinkLine& line, TraceEvent event, Clock::time_point at) const {
  TraceRecord record;
  record.time =
      isoTime(anchor_.wall +
              std::chrono::duration_cast<std::chrono::system_clock::duration>(at - anchor_.steady));
  record.port = line.port;
  record.speed = line.speed;
  record.event = event;
  return record;
}

void LineTrace::write(const TraceRecord& record) {
  for (RecordSink* sink : sinks_) sink->write(record);
}

void LineTrace::flushRun(LinkLine& line) {
  if (line.run.bytes.empty()) return;
  if (masks()) line.run.masked = maskEcho(line.run.bytes, line.echo);
  write(line.run);
  line.run.bytes.clear();
}

void LineTrace::opened(const char* portName, int baud, Clock::time_point at) {
  const std::lock_guard lock(mutex_);
  LinkLine& link = line();
  flushRun(link);
  link.port = portName;
  link.speed = baud;
  write(record(link, TraceEvent::Open, at));
}

void LineTrace::sent(const std::uint8_t* bytes, std::size_t count, Clock::time_point at) {
  const std::lock_guard lock(mutex_);
  LinkLine& link = line();
  flushRun(link);
  TraceRecord sentBytes = record(link, TraceEvent::Sent, at);
  sentBytes.bytes.assign(reinterpret_cast<const char*>(bytes), count);
  if (masks()) {
    link.echo = echoPattern(sentBytes.bytes);
    link.password = requestPassword(sentBytes.bytes);
    sentBytes.masked = maskRequestPassword(sentBytes.bytes);
  }
  write(sentBytes);
}

void LineTrace::received(std::uint8_t byte, Clock::time_point at) {
  const std::lock_guard lock(mutex_);
  LinkLine& link = line();
  std::string& run = link.run.bytes;
  const bool sameKind = !run.empty() && (static_cast<std::uint8_t>(run.back()) == reglink::SYN) ==
                                            (byte == reglink::SYN);
  if (!sameKind || at - link.lastByteAt > kRunGap) {
    flushRun(link);
    link.run = record(link, TraceEvent::Received, at);
  } else if (run.size() >= kRunBytes) {
    // A request coming back is not cut between two records, or its password would escape.
    const std::size_t kept = masks() ? partialEchoAtEnd(run, link.echo) : 0;
    const std::string carried = run.substr(run.size() - kept);
    run.resize(run.size() - kept);
    flushRun(link);
    link.run = record(link, TraceEvent::Received, at);
    run = carried;
  }
  run.push_back(static_cast<char>(byte));
  link.lastByteAt = at;
}

void LineTrace::exchangeDone(const reglink::TCommandResult& result, Clock::time_point at) {
  using platform::cp1251::toUtf8;
  const std::lock_guard lock(mutex_);
  LinkLine& link = line();
  flushRun(link);
  TraceRecord exchange = record(link, TraceEvent::Exchange, at);
  exchange.command = result.Command;
  exchange.name = toUtf8(result.Name ? result.Name : "");
  exchange.outcome = outcomeOf(result.Answer);
  // A NAK carries no code; what ErrorCode holds then is not this answer's.
  if (!(result.Flags & (reglink::CR_NO_ANSWER | reglink::CR_REJECTED))) {
    exchange.code = toUtf8(result.ErrorCode);
    // An echo ends as an answer whose code is our own password (as much of it as fits).
    const std::size_t codeRoom = sizeof result.ErrorCode - 1;
    if (masks() && !link.password.empty() &&
        result.ErrorCode == link.password.substr(0, codeRoom)) {
      exchange.code.assign(exchange.code.size(), kMaskByte);
      exchange.masked = true;
    }
  }
  const int fieldCount = std::min<int>(result.FieldCount, std::size(result.Fields));
  for (int i = 0; i < fieldCount; ++i) {
    exchange.fields.push_back(toUtf8(result.Fields[i] ? result.Fields[i] : ""));
  }
  exchange.end = endOf(result.ExchangeEnd);
  exchange.synCount = result.SynCount;
  write(exchange);
}

void LineTrace::notice(const std::string& port, const std::string& text) {
  const std::lock_guard lock(mutex_);
  LinkLine& link = line();
  flushRun(link);  // the bytes that came before it stay before it
  // At close the thread's link is on that very device: the notice takes the link's name for it,
  // as its other records have, and the speed the line was left at.
  const bool ofThisLink =
      !link.port.empty() && (port == link.port || port.ends_with("/" + link.port));
  LinkLine about;
  about.port = ofThisLink ? link.port : port;
  about.speed = ofThisLink ? link.speed : 0;
  TraceRecord said = record(about, TraceEvent::Notice, Clock::now());
  said.text = text;
  write(said);
}

}  // namespace trace
