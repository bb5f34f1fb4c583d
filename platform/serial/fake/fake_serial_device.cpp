/*
 * Simulates a serial port on a virtual millisecond clock. Scripted answers, unasked arrivals and
 * an endless stream feed a time-ordered input, and read() moves now_ to the next arrival or its
 * time-out instead of sleeping. Every SerialDevice call first passes through use(), which counts
 * it and returns any injected, closed or disconnect error before state changes. Written bytes go
 * through matchWritten(), which collects them until they equal the front expectation and then
 * schedules its answer. Bytes leave the input only through takeByte(), which merges the queue with
 * the stream.
 */
#include "platform/serial/fake/fake_serial_device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace platform::fake {

namespace {

// A real port would block here for ever; a test hanging on it would say nothing.
[[noreturn]] void waitsForEver(const char* what) {
  std::fprintf(stderr, "FakeSerialDevice: %s\n", what);
  std::abort();
}

}  // namespace

FakeSerialDevice::FakeSerialDevice() = default;

// Only the front expectation is compared with what is written, so a later request is not
// recognized until earlier ones are met.
void FakeSerialDevice::expect(std::string_view request, std::vector<Piece> answer) {
  expectations_.push_back({std::string(request), std::move(answer)});
}

// A one-piece answer: expect("AT", "OK", 30 ms) schedules "OK" 30 ms after the write that
// completes "AT".
void FakeSerialDevice::expect(std::string_view request, std::string_view answer, Clock delay) {
  expect(request, std::vector<Piece>{{delay, std::string(answer)}});
}

void FakeSerialDevice::arrive(std::string_view bytes, Clock after) {
  schedule({{after, std::string(bytes)}});
}

// Calling it again replaces a running stream and restarts its pattern at the first byte, due at
// now_ + after.
void FakeSerialDevice::stream(std::string_view pattern, Clock period, Clock after) {
  streamPattern_ = pattern;
  streamPos_ = 0;
  streamPeriod_ = std::max(period, Clock{1});  // a stream at no interval would stop the clock
  streamNext_ = now_ + after;
}

// Failures are checked in the order added; the first whose use number matches wins.
void FakeSerialDevice::failAt(Call call, int use, SysError error, bool fromThenOn) {
  failures_.push_back({call, use, error, fromThenOn});
}

// The flag stays set: use() then fails every call but Close with this error, unless an injected
// failure matches first.
void FakeSerialDevice::disconnect(SysError error) {
  disconnected_ = true;
  disconnectError_ = error;
}

// Stream bytes are counted without being taken: with streamNext_ 10, period 5 and now_ 22, (22 -
// 10) / 5 + 1 = 3 bytes, due at 10, 15 and 20.
std::size_t FakeSerialDevice::inputQueued() const {
  auto queued = static_cast<std::size_t>(
      std::count_if(input_.begin() + static_cast<std::ptrdiff_t>(head_), input_.end(),
                    [this](const Arrival& a) { return a.at <= now_; }));
  if (!streamPattern_.empty() && streamNext_ <= now_) {
    queued += static_cast<std::size_t>((now_ - streamNext_) / streamPeriod_) + 1;
  }
  return queued;
}

// The stream wins only when strictly earlier, as in takeByte(), so on a tie the scripted byte is
// reported and taken first.
std::optional<FakeSerialDevice::Clock> FakeSerialDevice::nextArrival() const {
  std::optional<Clock> next;
  if (head_ < input_.size()) next = input_[head_].at;
  if (!streamPattern_.empty() && (!next || streamNext_ < *next)) next = streamNext_;
  return next;
}

// Needs a due byte (byteReady()). Once the last queued byte is read, the vector is cleared and
// head_ reset so its storage is reused.
char FakeSerialDevice::takeByte() {
  if (!streamPattern_.empty() && (head_ == input_.size() || streamNext_ < input_[head_].at)) {
    const char byte = streamPattern_[streamPos_];
    streamPos_ = (streamPos_ + 1) % streamPattern_.size();
    streamNext_ += streamPeriod_;
    return byte;
  }
  const char byte = input_[head_++].byte;
  if (head_ == input_.size()) {
    input_.clear();
    head_ = 0;
  }
  return byte;
}

// The count rises even when the call fails, so the n-th use counts attempts. Injected failures
// come before the closed and disconnected states.
SysError FakeSerialDevice::use(Call call) {
  const int n = ++uses_[static_cast<std::size_t>(call)];
  for (const Failure& f : failures_) {
    if (f.call == call && (n == f.use || (f.fromThenOn && n > f.use))) return f.error;
  }
  if (closed_) return kErrorBadHandle;
  if (disconnected_ && call != Call::Close) return disconnectError_;
  return kSuccess;
}

// Each piece's delay adds to the previous piece's time: {10 ms, "A"} then {5 ms, "B"} at now_ 100
// arrive at 110 and 115. upper_bound places a byte after any already queued for the same time,
// keeping equal-time bytes in scheduling order.
void FakeSerialDevice::schedule(const std::vector<Piece>& answer) {
  Clock at = now_;
  for (const Piece& piece : answer) {
    at += piece.after;
    for (char byte : piece.bytes) {
      // Keep the queue ordered by arrival; pieces scheduled later may interleave earlier ones.
      auto pos = std::upper_bound(input_.begin() + static_cast<std::ptrdiff_t>(head_), input_.end(),
                                  at, [](Clock t, const Arrival& a) { return t < a.at; });
      input_.insert(pos, Arrival{at, byte});
    }
  }
}

// While the bytes are still a prefix of the request nothing happens. With request "AB", writes "A"
// then "B" match; "AX" is recorded as unexpected and dropped, and the expectation stays.
void FakeSerialDevice::matchWritten(std::string_view bytes) {
  pendingRequest_.append(bytes);
  if (expectations_.empty()) {
    if (keepRecords_) unexpected_.push_back(pendingRequest_);
    pendingRequest_.clear();
    return;
  }
  const std::string& request = expectations_.front().request;
  if (pendingRequest_ == request) {
    schedule(expectations_.front().answer);
    expectations_.pop_front();
    pendingRequest_.clear();
  } else if (request.compare(0, pendingRequest_.size(), pendingRequest_) != 0) {
    unexpected_.push_back(pendingRequest_);
    pendingRequest_.clear();
  }
}

SysError FakeSerialDevice::setupComm(std::uint32_t, std::uint32_t) { return use(Call::SetupComm); }

SysError FakeSerialDevice::getCommState(LineSettings& settings) {
  const SysError error = use(Call::GetCommState);
  if (error == kSuccess) settings = settings_;
  return error;
}

// With takeOnlySpeeds({9600}) and kSuccess, setting 19200 succeeds and keeps the other fields, but
// the baud rate stays as it was, which getCommState then reports.
SysError FakeSerialDevice::setCommState(const LineSettings& settings) {
  if (const SysError error = use(Call::SetCommState)) return error;
  if (!isPossibleLine(settings)) return kErrorInvalidArgument;
  const bool taken = takenSpeeds_.empty() || std::find(takenSpeeds_.begin(), takenSpeeds_.end(),
                                                       settings.baudRate) != takenSpeeds_.end();
  if (!taken && speedRefusal_ != kSuccess) return speedRefusal_;
  const std::uint32_t speedBefore = settings_.baudRate;
  settings_ = settings;
  if (!taken) settings_.baudRate = speedBefore;
  return kSuccess;
}

SysError FakeSerialDevice::setCommTimeouts(const CommTimeouts& timeouts) {
  const SysError error = use(Call::SetCommTimeouts);
  if (error == kSuccess) timeouts_ = timeouts;
  return error;
}

// Due bytes are taken first; then, unless the time-outs ask for an immediate return (MAXDWORD, 0,
// 0), the loop jumps the clock to each arrival until count is met or the limit passes. With total
// time-out 0 and interval 20, bytes at 5 and 40 give one byte: the limit after the first is 25,
// where the clock stops.
SysError FakeSerialDevice::read(void* buffer, std::uint32_t count, std::uint32_t& received) {
  received = 0;
  if (const SysError error = use(Call::Read)) return error;
  constexpr std::uint32_t kMaxDword = std::numeric_limits<std::uint32_t>::max();
  const bool intervalMax = timeouts_.ReadIntervalTimeout == kMaxDword;
  // MAXDWORD,MAXDWORD,c: the first bytes that come, waiting up to c for them.
  const bool firstBytesOnly = intervalMax && timeouts_.ReadTotalTimeoutMultiplier == kMaxDword &&
                              timeouts_.ReadTotalTimeoutConstant != 0 &&
                              timeouts_.ReadTotalTimeoutConstant != kMaxDword;
  auto* out = static_cast<char*>(buffer);
  // What has already arrived needs no waiting, whatever the time-outs say.
  while (received < count && byteReady()) out[received++] = takeByte();
  if (received == count || (firstBytesOnly && received > 0)) return kSuccess;

  const Clock start = now_;
  const bool atOnce = intervalMax && timeouts_.ReadTotalTimeoutMultiplier == 0 &&
                      timeouts_.ReadTotalTimeoutConstant == 0;
  const auto total = firstBytesOnly
                         ? std::int64_t{timeouts_.ReadTotalTimeoutConstant}
                         : static_cast<std::int64_t>(timeouts_.ReadTotalTimeoutMultiplier) * count +
                               timeouts_.ReadTotalTimeoutConstant;
  const bool useInterval =
      timeouts_.ReadIntervalTimeout != 0 && timeouts_.ReadIntervalTimeout != kMaxDword;
  Clock lastByte = start;

  auto takeReady = [&] {
    while (received < count && byteReady()) {
      out[received++] = takeByte();
      lastByte = now_;
    }
  };
  while (received < count && !atOnce) {
    std::optional<Clock> limit;
    if (total != 0) limit = start + Clock{total};
    if (useInterval && received > 0) {
      const Clock intervalEnd = lastByte + Clock{timeouts_.ReadIntervalTimeout};
      limit = limit ? std::min(*limit, intervalEnd) : intervalEnd;
    }
    const std::optional<Clock> next = nextArrival();
    if (!next && !limit) {
      waitsForEver("a read with no time-out waits for bytes that never come");
    }
    // With no byte before the limit, the read ends at the limit with what it has and still returns
    // success, as a time-out does.
    if (!next || (limit && *next > *limit)) {
      now_ = std::max(now_, *limit);
      break;
    }
    now_ = std::max(now_, *next);
    takeReady();
    if (firstBytesOnly) break;
  }
  if (keepRecords_ && now_ > start) waits_.push_back(now_ - start);
  return kSuccess;
}

// Held output costs the write time-out on the clock: multiplier 2, constant 50 and 10 bytes
// advance now_ by 70 ms and report 0 written.
SysError FakeSerialDevice::write(const void* buffer, std::uint32_t count, std::uint32_t& written) {
  written = 0;
  if (const SysError error = use(Call::Write)) return error;
  if (outputHeld_) {
    if (timeouts_.WriteTotalTimeoutMultiplier == 0 && timeouts_.WriteTotalTimeoutConstant == 0) {
      waitsForEver("a write with no time-out waits for output that is held");
    }
    now_ += Clock{static_cast<std::int64_t>(timeouts_.WriteTotalTimeoutMultiplier) * count +
                  timeouts_.WriteTotalTimeoutConstant};
    return kSuccess;
  }
  const std::string_view bytes(static_cast<const char*>(buffer), count);
  written = count;
  if (keepRecords_) {
    written_.append(bytes);
    writeCalls_.emplace_back(bytes);
  }
  matchWritten(bytes);
  // The reply is scheduled at now_, after any expectation answer already queued for the same time.
  if (responder_) arrive(responder_(bytes));
  return kSuccess;
}

SysError FakeSerialDevice::transmitChar(char byte) {
  if (const SysError error = use(Call::TransmitChar)) return error;
  if (keepRecords_) written_.push_back(byte);
  matchWritten(std::string_view(&byte, 1));
  if (responder_) arrive(responder_(std::string_view(&byte, 1)));
  return kSuccess;
}

SysError FakeSerialDevice::flush() { return use(Call::Flush); }

// A write here either goes out at once or times out, so nothing is ever left queued to drain.
SysError FakeSerialDevice::drain(std::chrono::milliseconds) { return use(Call::Drain); }

// Takes only bytes already due, stream bytes included; bytes scheduled later still arrive.
SysError FakeSerialDevice::purge(std::uint32_t mask) {
  if (const SysError error = use(Call::Purge)) return error;
  if (keepRecords_) purges_.push_back(mask);
  if (mask & (kPurgeRxClear | kPurgeRxAbort)) {
    while (byteReady()) takeByte();
  }
  return kSuccess;
}

// Errors are cleared once reported; outQueue is 0 because writes never queue.
SysError FakeSerialDevice::clearCommError(std::uint32_t& errors, CommStatus& status) {
  if (const SysError error = use(Call::ClearCommError)) return error;
  errors = lineErrors_;
  lineErrors_ = 0;
  status.inQueue = static_cast<std::uint32_t>(inputQueued());
  status.outQueue = 0;
  return kSuccess;
}

SysError FakeSerialDevice::escape(std::uint32_t function) {
  if (const SysError error = use(Call::Escape)) return error;
  if (keepRecords_) escapes_.push_back(function);
  return kSuccess;
}

// A failed close leaves the device open; after a successful one, use() answers kErrorBadHandle.
SysError FakeSerialDevice::close() {
  const SysError error = use(Call::Close);
  if (error == kSuccess) closed_ = true;
  return error;
}

}  // namespace platform::fake
