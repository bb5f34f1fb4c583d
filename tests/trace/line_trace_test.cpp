#include "trace/line_trace.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/command_names.h"
#include "link/protocol.h"
#include "platform/text/cp1251.h"

namespace trace {
namespace {

using namespace std::chrono;
using namespace std::string_literals;
using Clock = reglink::LineObserver::Clock;

struct RecordList : RecordSink {
  void write(const TraceRecord& record) override {
    const std::lock_guard lock(mutex);
    records.push_back(record);
  }
  std::mutex mutex;
  std::vector<TraceRecord> records;
};

// The link's clock starts at its own zero; the wall clock of that moment is 12:00 on a fixed day.
const Clock::time_point kStart{};
const ClockAnchor kAnchor{kStart, sys_days{year{2026} / 12 / 12} + hours{12}};

// Holds each thread until all have reached the same step. Not std::barrier: under MinGW's threads
// in Wine its wait now and then never returns. A step that is not reached in time fails the test.
class Steps {
 public:
  explicit Steps(int threads) : threads_(threads) {}
  void arriveAndWait() {
    std::unique_lock lock(mutex_);
    const int step = step_;
    if (++arrived_ == threads_) {
      arrived_ = 0;
      ++step_;
      next_.notify_all();
      return;
    }
    EXPECT_TRUE(next_.wait_for(lock, seconds{10}, [&] { return step_ != step; }));
  }

 private:
  const int threads_;
  std::mutex mutex_;
  std::condition_variable next_;
  int arrived_ = 0;
  int step_ = 0;
};

void send(LineTrace& trace, std::string_view bytes, Clock::time_point at) {
  trace.sent(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), at);
}

void receive(LineTrace& trace, std::string_view bytes, Clock::time_point at,
             milliseconds apart = milliseconds{1}) {
  for (char byte : bytes) {
    trace.received(static_cast<std::uint8_t>(byte), at);
    at += apart;
  }
}

// An 80h answer as the link leaves it: the texts point into the test's own buffers.
struct DiagnosticAnswer {
  DiagnosticAnswer() {
    result.Command = reglink::kDiagnosticInfo;
    result.Name = reglink::CommandName(reglink::kDiagnosticInfo);
    std::snprintf(result.ErrorCode, sizeof result.ErrorCode, "0000");
    result.FieldCount = 2;
    result.Fields[0] = model.c_str();
    result.Fields[1] = "2.14";
    result.ExchangeEnd = reglink::EXCHANGE_ANSWERED;
    result.SynCount = 2;
  }
  std::string model = platform::cp1251::fromUtf8("ФП-Мини\x1B[2J");
  reglink::TCommandResult result{};
};

TEST(LineTrace, RecordsAnExchangeWithSynBeatsAndTheAnswerDecoded) {
  RecordList list;
  LineTrace trace({&list}, kAnchor);
  DiagnosticAnswer answer;

  trace.opened("pts/3", 9600, kStart);
  send(trace, "\x01\x2B\x21\x80", kStart + milliseconds{2});
  receive(trace, "\x16", kStart + milliseconds{300});
  receive(trace, "\x16", kStart + milliseconds{800});
  receive(trace, "\x06\x02\x03", kStart + milliseconds{900});
  trace.exchangeDone(answer.result, kStart + milliseconds{1000});

  ASSERT_EQ(list.records.size(), 6u);
  const auto expect = [&](std::size_t i, TraceEvent event, const char* time, std::string bytes) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.records[i].event, event);
    EXPECT_EQ(list.records[i].time, time);
    EXPECT_EQ(list.records[i].port, "pts/3");
    EXPECT_EQ(list.records[i].speed, 9600);
    EXPECT_EQ(list.records[i].bytes, bytes);
  };
  expect(0, TraceEvent::Open, "2026-12-12T12:00:00.000000Z", "");
  expect(1, TraceEvent::Sent, "2026-12-12T12:00:00.002000Z", "\x01\x2B\x21\x80");
  expect(2, TraceEvent::Received, "2026-12-12T12:00:00.300000Z", "\x16");
  expect(3, TraceEvent::Received, "2026-12-12T12:00:00.800000Z", "\x16");
  expect(4, TraceEvent::Received, "2026-12-12T12:00:00.900000Z", "\x06\x02\x03");
  expect(5, TraceEvent::Exchange, "2026-12-12T12:00:01.000000Z", "");
  const TraceRecord& exchange = list.records[5];
  EXPECT_EQ(exchange.command, reglink::kDiagnosticInfo);
  EXPECT_EQ(exchange.name,
            platform::cp1251::toUtf8(reglink::CommandName(reglink::kDiagnosticInfo)));
  EXPECT_EQ(exchange.outcome, "answer");
  EXPECT_EQ(exchange.end, "answered");
  EXPECT_EQ(exchange.code, "0000");
  EXPECT_EQ(exchange.fields, (std::vector<std::string>{"ФП-Мини\x1B[2J", "2.14"}));
  EXPECT_EQ(exchange.synCount, 2u);
}

// A notice from below the link follows the bytes that came before it. At close it is of the
// thread's own link: named as the link names the port, at the speed the line was left at.
TEST(LineTrace, ANoticeComesAfterTheBytesBeforeItUnderTheLinksName) {
  RecordList list;
  LineTrace trace({&list}, {Clock::now(), std::chrono::system_clock::now()});
  trace.opened("pts/3", 9600, Clock::now());
  receive(trace, "\x16", Clock::now());
  trace.notice("/dev/pts/3", "the line's settings could not be given back: Invalid argument");
  trace.notice("/dev/pts/4", "cleared the exclusive flag left by process 12");

  ASSERT_EQ(list.records.size(), 4u);
  EXPECT_EQ(list.records[1].event, TraceEvent::Received);
  const struct {
    const char* port;
    int speed;
    const char* text;
  } said[] = {{"pts/3", 9600, "the line's settings could not be given back: Invalid argument"},
              {"/dev/pts/4", 0, "cleared the exclusive flag left by process 12"}};
  for (std::size_t i = 0; i < std::size(said); ++i) {
    const TraceRecord& notice = list.records[2 + i];
    EXPECT_EQ(notice.event, TraceEvent::Notice);
    EXPECT_EQ(notice.port, said[i].port);
    EXPECT_EQ(notice.speed, said[i].speed);
    EXPECT_EQ(notice.text, said[i].text);
  }
}

TEST(LineTrace, ReceivedBytesFormRunsByKindGapAndSize) {
  struct Case {
    const char* name;
    std::string bytes;
    milliseconds apart;
    std::vector<std::size_t> runs;  // bytes per record
  };
  const std::string flood(kRunBytes + 10, 'x');
  const Case cases[] = {
      {"a frame in one piece", "\x06\x02\x30\x03", milliseconds{1}, {4}},
      {"SYN train then the frame", "\x16\x16\x16\x06\x02", milliseconds{1}, {3, 2}},
      {"a frame, SYN, the rest", "\x02\x30\x16\x31\x03", milliseconds{1}, {2, 1, 2}},
      {"bytes further apart than the gap", "abc", kRunGap + milliseconds{1}, {1, 1, 1}},
      {"bytes just within the gap", "abc", kRunGap, {3}},
      {"a flood", flood, milliseconds{0}, {kRunBytes, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordList list;
    LineTrace trace({&list}, kAnchor);
    trace.opened("ttyS1", 4800, kStart);
    receive(trace, c.bytes, kStart, c.apart);
    trace.exchangeDone(reglink::TCommandResult{}, kStart + seconds{2});

    std::vector<std::size_t> runs;
    std::string joined;
    for (const TraceRecord& record : list.records) {
      if (record.event != TraceEvent::Received) continue;
      runs.push_back(record.bytes.size());
      joined += record.bytes;
    }
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(joined, c.bytes);
  }
}

TEST(LineTrace, NoCodeIsClaimedForARejectedOrUnansweredExchange) {
  for (const std::uint32_t flag : {reglink::CR_NO_ANSWER, reglink::CR_REJECTED}) {
    RecordList list;
    LineTrace trace({&list}, kAnchor);
    DiagnosticAnswer answer;  // ErrorCode still holds an earlier "0000"
    answer.result.Flags = flag;
    answer.result.Answer =
        flag == reglink::CR_NO_ANSWER ? reglink::ANSWER_NOTHING : reglink::ANSWER_NAK;
    answer.result.FieldCount = 0;
    trace.opened("ttyS1", 4800, kStart);
    trace.exchangeDone(answer.result, kStart);
    ASSERT_EQ(list.records.size(), 2u);
    EXPECT_EQ(list.records[1].code, "");
    EXPECT_EQ(list.records[1].outcome, flag == reglink::CR_NO_ANSWER ? "no answer" : "rejected");
  }
}

// The password leaves the link in every request (its first field) and comes back in an echo (a
// loop-back plug), where it may straddle the records of a long run and ends up as the code of
// the "answer". Masked in each place by default, each such record marked; kept when asked.
TEST(LineTrace, ThePasswordIsMaskedWhereverItShowsUnlessKept) {
  const std::string request =
      "\x01\x37\x21\x27"
      "538164;115200;1;"
      "\x05"
      "0123\x03";
  const std::string maskedRequest =
      "\x01\x37\x21\x27"
      "******;115200;1;"
      "\x05"
      "0123\x03";
  // The echo starts so that the password is cut by the end of the first run of kRunBytes.
  const std::string before(kRunBytes - 6, 'x');
  for (const PasswordInTrace password : {PasswordInTrace::Masked, PasswordInTrace::Kept}) {
    const bool masked = password == PasswordInTrace::Masked;
    SCOPED_TRACE(masked ? "masked" : "kept");
    RecordList list;
    LineTrace trace({&list}, kAnchor, password);
    trace.opened("pts/3", 9600, kStart);
    send(trace, request.substr(0, 7), kStart);  // a write cut short within the password
    send(trace, request, kStart);
    receive(trace, before + request, kStart, milliseconds{0});
    reglink::TCommandResult echo{};
    echo.Flags = reglink::CR_BAD_CHECKSUM;
    echo.Answer = reglink::ANSWER_ECHO;
    std::snprintf(echo.ErrorCode, sizeof echo.ErrorCode, "538164");
    trace.exchangeDone(echo, kStart);

    std::vector<TraceRecord>& records = list.records;
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[1].bytes, masked ? "\x01\x37\x21\x27***" : request.substr(0, 7));
    EXPECT_EQ(records[2].bytes, masked ? maskedRequest : request);
    EXPECT_EQ(records[3].bytes + records[4].bytes, before + (masked ? maskedRequest : request));
    EXPECT_EQ(records[5].code, masked ? "******" : "538164");
    EXPECT_EQ(records[5].outcome, "echo");
    for (std::size_t i = 1; i < records.size(); ++i) {
      EXPECT_EQ(records[i].masked, masked && i != 3) << i;  // the run before the echo: none
    }
  }
}

// A parallel scan: links on several threads share one trace, and every record names the port of
// the thread's own link, although every link opened before any of them sent.
TEST(LineTrace, LinksOnSeveralThreadsKeepTheirOwnPort) {
  constexpr int kLinks = 4;
  RecordList list;
  LineTrace trace({&list}, kAnchor);
  Steps step(kLinks);
  std::vector<std::jthread> links;
  for (int n = 0; n < kLinks; ++n) {
    links.emplace_back([&trace, &step, n] {
      const std::string port = "pts/" + std::to_string(n);
      trace.opened(port.c_str(), 9600, kStart);
      step.arriveAndWait();
      send(trace, port, kStart);
      step.arriveAndWait();
      receive(trace, port, kStart);
      step.arriveAndWait();
      trace.exchangeDone(reglink::TCommandResult{}, kStart);
    });
  }
  links.clear();

  ASSERT_EQ(list.records.size(), kLinks * 4u);
  for (const TraceRecord& record : list.records) {
    if (record.event == TraceEvent::Sent || record.event == TraceEvent::Received) {
      EXPECT_EQ(record.bytes, record.port);
    }
  }
}

}  // namespace
}  // namespace trace
