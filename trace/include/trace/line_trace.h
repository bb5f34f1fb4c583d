#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "link/line_observer.h"
#include "trace/trace_record.h"

namespace trace {

// Where the link's steady clock meets the wall clock, so that line times read as times of day.
struct ClockAnchor {
  reglink::LineObserver::Clock::time_point steady = reglink::LineObserver::Clock::now();
  std::chrono::system_clock::time_point wall = std::chrono::system_clock::now();
};

// Received bytes of one kind (SYN, or anything else) form one record while they follow each other
// within kRunGap, up to kRunBytes: SYN keep-alive shows each of its beats with its time, while a
// frame or a flood does not cost a line per byte.
inline constexpr std::chrono::milliseconds kRunGap{50};
inline constexpr std::size_t kRunBytes = 64;

// Traces go to a support desk, so the register's password is masked in them: in each request
// (its first field), and where the request comes back (an echo), each such record marked. A lab
// with its own registers may keep it.
enum class PasswordInTrace { Masked, Kept };

// Turns what links see on their lines into trace records for the sinks. One LineTrace serves any
// number of links at once, each on its own thread (a parallel scan): a thread's link is known
// from its last `opened`.
class LineTrace : public reglink::LineObserver {
 public:
  explicit LineTrace(std::vector<RecordSink*> sinks, ClockAnchor anchor = {},
                     PasswordInTrace password = PasswordInTrace::Masked);

  void opened(const char* portName, int baud, Clock::time_point at) override;
  void sent(const std::uint8_t* bytes, std::size_t count, Clock::time_point at) override;
  void received(std::uint8_t byte, Clock::time_point at) override;
  void exchangeDone(const reglink::TCommandResult& result, Clock::time_point at) override;

  // A notice about `port` (its device's path) from below the link, such as settings that could
  // not be given back at close. It is named as the thread's link names it, with its speed, where
  // it is that link's device; otherwise by its path, with no speed (0). Any thread.
  void notice(const std::string& port, const std::string& text);

 private:
  struct LinkLine {
    std::string port;
    int speed = 0;
    TraceRecord run;  // received bytes not yet written
    Clock::time_point lastByteAt;
    std::string echo;      // the last request's CMD, password and ';', masked where it comes back
    std::string password;  // the last request's password
  };

  LinkLine& line();  // the calling thread's; mutex_ held
  TraceRecord record(const LinkLine& line, TraceEvent event, Clock::time_point at) const;
  void flushRun(LinkLine& line);
  bool masks() const { return password_ == PasswordInTrace::Masked; }
  void write(const TraceRecord& record);

  std::vector<RecordSink*> sinks_;
  ClockAnchor anchor_;
  PasswordInTrace password_;
  std::mutex mutex_;
  std::map<std::thread::id, LinkLine> lines_;
};

// UTC ISO 8601 with microseconds, as trace records carry it.
std::string isoTime(std::chrono::system_clock::time_point at);

}  // namespace trace
