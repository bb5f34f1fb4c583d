#include "trace_replay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <tuple>

#include "trace/json_lines.h"
#include "trace/line_trace.h"
#include "trace/password_mask.h"
#include "trace/trace_table.h"

namespace regression {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr char kSoh = 0x01;

// "2026-12-12T21:38:13.123456Z" as a point on the UTC time line.
std::optional<microseconds> timeOf(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micro = 0;
  char zone = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%6d%c", &year, &month, &day, &hour,
                  &minute, &second, &micro, &zone) != 8 ||
      zone != 'Z') {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date}.time_since_epoch() + std::chrono::hours{hour} +
         std::chrono::minutes{minute} + std::chrono::seconds{second} + microseconds{micro};
}

// Delays on the fake device's clock, whole milliseconds: the nearest one to what the line did.
milliseconds roundedMilliseconds(microseconds delay) {
  return std::chrono::round<milliseconds>(delay < microseconds{0} ? microseconds{0} : delay);
}

std::string lineError(std::size_t number, const std::string& what) {
  return "trace line " + std::to_string(number) + ": " + what;
}

// The trace keeps bytes that followed each other within trace::kRunGap as one record, with the
// time of the first. Where the next record came soon enough for the bytes to have trickled in
// until then (a device streaming, a slow frame), they arrive spread over that time; otherwise
// at the line's byte rate, as a register sends a frame. So a line that never went quiet does not
// go quiet in the replay, and one that did stays so.
void scheduleAnswer(platform::fake::FakeSerialDevice& device,
                    const std::vector<AnswerPiece>& answer, int speed) {
  for (std::size_t i = 0; i < answer.size(); ++i) {
    const AnswerPiece& piece = answer[i];
    const auto count = static_cast<std::int64_t>(piece.bytes.size());
    const bool trickled =
        i + 1 < answer.size() && answer[i + 1].after - piece.after <= count * trace::kRunGap;
    for (std::int64_t k = 0; k < count; ++k) {
      const milliseconds offset =
          trickled ? (answer[i + 1].after - piece.after) * k / count
                   : milliseconds{k * 10'000 / std::max(speed, 1)};  // 10 bits a byte
      device.arrive(std::string_view(piece.bytes).substr(static_cast<std::size_t>(k), 1),
                    piece.after + offset);
    }
  }
}

}  // namespace

RecordedLine readRecordedLine(std::istream& trace) {
  RecordedLine line;
  // When each port's latest request went out, and its latest record.
  std::map<std::string, microseconds> requestTimes;
  std::map<std::string, microseconds> latest;
  std::size_t number = 0;
  for (std::string text; std::getline(trace, text);) {
    ++number;
    if (text.empty()) continue;
    const std::optional<trace::TraceRecord> record = trace::fromJsonLine(text);
    if (!record) throw std::runtime_error(lineError(number, "not a trace record"));
    if (record->event == trace::TraceEvent::Notice) continue;  // nothing the line carried
    const std::optional<microseconds> at = timeOf(record->time);
    // A file that holds two runs (the trace is appended to) would replay neither faithfully.
    const auto [previous, first] = latest.try_emplace(record->port, at.value_or(microseconds{0}));
    if (!at || (!first && *at < previous->second)) {
      throw std::runtime_error(lineError(number, "a time out of order: one run per trace file"));
    }
    previous->second = *at;
    if (std::find(line.ports.begin(), line.ports.end(), record->port) == line.ports.end()) {
      line.ports.push_back(record->port);
    }
    std::vector<RecordedRequest>& requests = line.requests[record->port];
    microseconds& requestAt = requestTimes[record->port];
    if (record->event == trace::TraceEvent::Sent) {
      if (!line.firstSequence && record->bytes.size() > 2 && record->bytes[0] == kSoh) {
        line.firstSequence = static_cast<std::uint8_t>(record->bytes[2]);
      }
      requests.push_back({record->speed, record->bytes, record->masked, {}, false});
      requestAt = *at;
    } else if (record->event == trace::TraceEvent::Received) {
      if (requests.empty()) {
        throw std::runtime_error(lineError(number, "bytes received before any request"));
      }
      requests.back().answer.push_back({roundedMilliseconds(*at - requestAt), record->bytes});
      requests.back().masksEcho = requests.back().masksEcho || record->masked;
    } else if (record->event == trace::TraceEvent::Exchange) {
      line.exchanges[record->port].push_back(*record);
    }
  }
  return line;
}

std::vector<std::string> exchangeDepartures(const RecordedLine& recorded,
                                            const RecordedLine& replayed) {
  const auto decoded = [](const trace::TraceRecord& r) {
    return std::tie(r.command, r.outcome, r.end, r.code, r.fields, r.synCount);
  };
  const auto describe = [](const trace::TraceRecord& r) {
    return r.name + ": " + r.outcome + ", " + r.end + ", code \"" + r.code + "\", " +
           std::to_string(r.fields.size()) + " fields, " + std::to_string(r.synCount) + " SYN";
  };
  std::vector<std::string> departures;
  for (const auto& [port, was] : recorded.exchanges) {
    static const std::vector<trace::TraceRecord> kNone;
    const auto& is = replayed.exchanges.count(port) ? replayed.exchanges.at(port) : kNone;
    for (std::size_t i = 0; i < std::max(was.size(), is.size()); ++i) {
      if (i < was.size() && i < is.size() && decoded(was[i]) == decoded(is[i])) continue;
      departures.push_back(port + ": exchange " + std::to_string(i + 1) + " decoded as " +
                           (i < is.size() ? describe(is[i]) : "nothing") + "; the trace has " +
                           (i < was.size() ? describe(was[i]) : "nothing"));
      break;
    }
  }
  return departures;
}

ReplayPorts::ReplayPorts(const RecordedLine& line) {
  for (const auto& portRequests : line.requests) {
    const std::string& port = portRequests.first;  // named, so the answering closure can keep it
    platform::fake::FakeSerialDevice& device =
        ports_.add(std::string(platform::deviceNamePrefix()) + port);
    playback_[port].requests = &portRequests.second;
    device.respond([this, port, &device](std::string_view written) {
      return answerTo(port, device, written);
    });
  }
}

std::string ReplayPorts::answerTo(const std::string& port, platform::fake::FakeSerialDevice& device,
                                  std::string_view written) {
  PortPlayback& playback = playback_.at(port);
  const std::vector<RecordedRequest>& requests = *playback.requests;
  if (playback.next >= requests.size()) {
    if (playback.next == requests.size()) {
      playback.departures.push_back(
          port + ": a request the trace does not hold: " + trace::hexBytes(written));
      ++playback.next;  // told once; the line stays silent from here on
    }
    return {};
  }
  const RecordedRequest& recorded = requests[playback.next];
  std::string compared(written);
  if (recorded.masked) trace::maskRequestPassword(compared);
  const int speed = static_cast<int>(device.lineSettings().baudRate);
  if (compared != recorded.bytes || speed != recorded.speed) {
    playback.departures.push_back(
        port + ": request " + std::to_string(playback.next + 1) + " went out as " +
        trace::hexBytes(compared) + " at " + std::to_string(speed) + ", the trace has " +
        trace::hexBytes(recorded.bytes) + " at " + std::to_string(recorded.speed));
    playback.next = requests.size() + 1;
    return {};
  }
  ++playback.next;
  std::vector<AnswerPiece> answer = recorded.answer;
  if (recorded.masksEcho) {
    // The register sent our request back with its password: give it back as it came.
    const std::string pattern = trace::echoPattern(written);
    std::string maskedPattern = pattern;
    trace::maskEcho(maskedPattern, pattern);
    for (AnswerPiece& piece : answer) {
      for (std::size_t at = piece.bytes.find(maskedPattern);
           at != std::string::npos && !pattern.empty();
           at = piece.bytes.find(maskedPattern, at + pattern.size())) {
        piece.bytes.replace(at, pattern.size(), pattern);
      }
    }
  }
  scheduleAnswer(device, answer, speed);
  return {};
}

std::unique_ptr<platform::SerialDevice> ReplayPorts::open(std::string_view deviceName,
                                                          platform::SysError& error) {
  const std::lock_guard lock(mutex_);
  return ports_.open(deviceName, error);
}

std::vector<platform::PortHolder> ReplayPorts::holders(std::string_view deviceName) {
  const std::lock_guard lock(mutex_);
  return ports_.holders(deviceName);
}

std::vector<std::string> ReplayPorts::departures() const {
  std::vector<std::string> all;
  for (const auto& [port, playback] : playback_) {
    all.insert(all.end(), playback.departures.begin(), playback.departures.end());
    if (playback.next < playback.requests->size()) {
      all.push_back(port + ": " + std::to_string(playback.requests->size() - playback.next) +
                    " recorded requests were never sent");
    }
  }
  return all;
}

}  // namespace regression
