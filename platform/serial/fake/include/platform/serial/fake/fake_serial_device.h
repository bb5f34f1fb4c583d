#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/serial_device.h"

namespace platform::fake {

// The calls of SerialDevice, for counting uses and injecting failures.
enum class Call : std::size_t {
  SetupComm,
  GetCommState,
  SetCommState,
  SetCommTimeouts,
  Read,
  Write,
  TransmitChar,
  Flush,
  Drain,
  Purge,
  ClearCommError,
  Escape,
  Close,
};
inline constexpr std::size_t kCallCount = static_cast<std::size_t>(Call::Close) + 1;

// A serial device on a virtual clock. Nothing here sleeps: a read that waits for bytes moves the
// clock forward instead (to the next scripted byte or to the read's time-out, by the Windows
// read time-out rules), so a second of silence costs microseconds of real time. Where a real port
// would wait for ever (a read with no time-out and nothing scheduled to arrive, a write with no
// time-out while output is held), the fake ends the test program with a message instead of
// returning what a real port never would.
//
// A protocol test scripts the exchange: "when these request bytes have been written, answer
// these bytes after this delay". Every byte written is recorded, and any call can be made to
// fail at its n-th use, or all calls from a disconnect on.
class FakeSerialDevice : public SerialDevice {
 public:
  using Clock = std::chrono::milliseconds;  // virtual time since the device was made

  // One piece of an answer: `bytes` arrive `after` the previous piece (or the request).
  struct Piece {
    Clock after{0};
    std::string bytes;
  };

  struct Failure {
    Call call;
    int use;  // 1-based use of that call that fails
    SysError error;
    bool fromThenOn;  // every later use fails too
  };

  FakeSerialDevice();

  // --- Script -----------------------------------------------------------------------------
  // When the bytes written since the last matched request equal `request`, the answer's pieces
  // are scheduled from the current virtual time. Expectations are met in the order given.
  void expect(std::string_view request, std::vector<Piece> answer);
  void expect(std::string_view request, std::string_view answer, Clock delay = Clock{0});
  // Bytes that arrive `after` from now, unasked.
  void arrive(std::string_view bytes, Clock after = Clock{0});
  // From `after` on, `pattern` arrives over and over, one byte every `period` (1 ms at least),
  // and never stops: a device that streams, a flood of garbage, an endless SYN train.
  void stream(std::string_view pattern, Clock period, Clock after = Clock{0});
  // While held, the port sends nothing, as under flow control: a write waits out its write
  // time-out on the virtual clock and returns having written nothing.
  void holdOutput(bool held) { outputHeld_ = held; }
  // Answers what is written as it is written: called with the bytes of each write (or the one
  // transmitted character); what it returns arrives at once. For a device that decides its own
  // answers, such as a register scripted by command.
  using Responder = std::function<std::string(std::string_view written)>;
  void respond(Responder responder) { responder_ = std::move(responder); }
  // A driver that takes only `speeds`, the line at the first of them: setting another one fails
  // with `error` or, with kSuccess, returns success and leaves the line at its speed before (the
  // settings read back tell). Every speed is taken by default.
  void takeOnlySpeeds(std::vector<std::uint32_t> speeds, SysError error = kSuccess) {
    takenSpeeds_ = std::move(speeds);
    speedRefusal_ = error;
    if (!takenSpeeds_.empty()) settings_.baudRate = takenSpeeds_.front();
  }
  // Expectations not yet met.
  std::size_t pendingExpectations() const { return expectations_.size(); }
  // Written bytes that matched no expectation (each run of them, as written).
  const std::vector<std::string>& unexpectedWrites() const { return unexpected_; }

  // --- Failures ---------------------------------------------------------------------------
  // The `use`-th call (1-based) of `call` fails with `error`; with fromThenOn, every later one too.
  void failAt(Call call, int use, SysError error, bool fromThenOn = false);
  // From now on every call fails with `error`; a read brings nothing and returns at once.
  void disconnect(SysError error);

  // --- Clock ------------------------------------------------------------------------------
  Clock now() const { return now_; }
  void advance(Clock by) { now_ += by; }
  std::chrono::steady_clock::time_point clockNow() const final {
    return std::chrono::steady_clock::time_point{} + now_;
  }

  // --- Record -----------------------------------------------------------------------------
  // Off: written bytes, write calls, waits and purges are not kept, so that a long run (a
  // benchmark counting allocations) costs no memory per call. On by default.
  void keepRecords(bool keep) { keepRecords_ = keep; }
  const std::string& written() const { return written_; }  // write + transmitChar
  const std::vector<std::string>& writeCalls() const { return writeCalls_; }  // one per write
  const std::vector<Clock>& waits() const { return waits_; }  // virtual time each read waited
  const std::vector<std::uint32_t>& purges() const { return purges_; }
  const std::vector<std::uint32_t>& escapes() const { return escapes_; }
  int uses(Call call) const { return uses_[static_cast<std::size_t>(call)]; }
  const LineSettings& lineSettings() const { return settings_; }
  const CommTimeouts& timeouts() const { return timeouts_; }
  bool isClosed() const { return closed_; }
  // Bytes that have arrived and were not read or purged.
  std::size_t inputQueued() const;
  // Line error bits the next clearCommError reports (and clears).
  void setLineErrors(std::uint32_t errors) { lineErrors_ = errors; }
  // Opens a closed device again (FakeSerialPorts does this on open); a fresh device is open.
  void reopen() { closed_ = false; }

  // --- SerialDevice -----------------------------------------------------------------------
  SysError setupComm(std::uint32_t inQueue, std::uint32_t outQueue) override;
  SysError getCommState(LineSettings& settings) override;
  SysError setCommState(const LineSettings& settings) override;
  SysError setCommTimeouts(const CommTimeouts& timeouts) override;
  SysError read(void* buffer, std::uint32_t count, std::uint32_t& received) final;
  SysError write(const void* buffer, std::uint32_t count, std::uint32_t& written) override;
  SysError transmitChar(char byte) override;
  SysError flush() override;
  SysError drain(std::chrono::milliseconds limit) override;
  SysError purge(std::uint32_t mask) override;
  SysError clearCommError(std::uint32_t& errors, CommStatus& status) override;
  SysError escape(std::uint32_t function) override;
  SysError close() override;

 private:
  friend class FakeSerialPorts;  // keeps a device closed until someone opens it

  struct Arrival {
    Clock at;
    char byte;
  };
  struct Expectation {
    std::string request;
    std::vector<Piece> answer;
  };

  // Counts the use of `call`; returns the error it must fail with, or kSuccess.
  SysError use(Call call);
  void schedule(const std::vector<Piece>& answer);
  void matchWritten(std::string_view bytes);
  // When the next byte arrives, from the scripted queue or the stream; none when neither has one.
  std::optional<Clock> nextArrival() const;
  bool byteReady() const {
    return (head_ < input_.size() && input_[head_].at <= now_) ||
           (!streamPattern_.empty() && streamNext_ <= now_);
  }
  // Takes the byte that arrives first.
  char takeByte();

  Clock now_{0};
  // In order of arrival time, read from head_ on; the storage is reused once all is read.
  std::vector<Arrival> input_;
  std::size_t head_ = 0;
  std::string streamPattern_;  // empty: no stream
  std::size_t streamPos_ = 0;
  Clock streamPeriod_{1};
  Clock streamNext_{0};
  bool outputHeld_ = false;
  std::vector<std::uint32_t> takenSpeeds_;  // empty: every speed
  SysError speedRefusal_ = kSuccess;
  Responder responder_;
  std::deque<Expectation> expectations_;
  std::string pendingRequest_;
  std::vector<std::string> unexpected_;
  std::vector<Failure> failures_;
  std::array<int, kCallCount> uses_{};
  bool disconnected_ = false;
  SysError disconnectError_ = kSuccess;
  bool closed_ = false;

  std::string written_;
  std::vector<std::string> writeCalls_;
  std::vector<Clock> waits_;
  std::vector<std::uint32_t> purges_;
  std::vector<std::uint32_t> escapes_;
  LineSettings settings_;
  CommTimeouts timeouts_;
  std::uint32_t lineErrors_ = 0;
  bool keepRecords_ = true;
};

// Hands out named fake devices. A device stays owned here across opens, so a test keeps
// scripting and inspecting it while the code under test holds it open; opening a device that
// is already open fails with kErrorBusy, as another process's port would.
class FakeSerialPorts : public SerialPorts {
 public:
  // Adds (or returns) the device opened under `deviceName`, the full name with its prefix.
  FakeSerialDevice& add(const std::string& deviceName);
  // Opening `deviceName` fails with `error` (the device need not exist); `holders` are the
  // processes that hold it, as the system would name them.
  void failOpen(const std::string& deviceName, SysError error,
                std::vector<PortHolder> holders = {});
  // Every name open() was asked for, in order.
  const std::vector<std::string>& openRequests() const { return openRequests_; }
  bool isOpen(const std::string& deviceName) const;

  std::unique_ptr<SerialDevice> open(std::string_view deviceName, SysError& error) override;
  std::vector<PortHolder> holders(std::string_view deviceName) override;

 private:
  std::map<std::string, std::unique_ptr<FakeSerialDevice>, std::less<>> devices_;
  std::map<std::string, SysError, std::less<>> openFailures_;
  std::map<std::string, std::vector<PortHolder>, std::less<>> holders_;
  std::vector<std::string> openRequests_;
};

}  // namespace platform::fake
