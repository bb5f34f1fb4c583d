#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/fake/fake_serial_device.h"
#include "platform/serial/serial_device.h"
#include "trace/trace_record.h"

namespace regression {

// Bytes that came back together, `after` the request went out.
struct AnswerPiece {
  std::chrono::milliseconds after{0};
  std::string bytes;
};

// What a register did on one port of a stored trace, request by request: the tool's request as
// recorded, the line speed it went out at, and the bytes that came back.
struct RecordedRequest {
  int speed = 0;
  std::string bytes;
  bool masked = false;
  std::vector<AnswerPiece> answer;
  bool masksEcho = false;  // the answer holds our request coming back, its password masked
};

struct RecordedLine {
  std::vector<std::string> ports;                                // in the order they first appear
  std::map<std::string, std::vector<RecordedRequest>> requests;  // by port
  std::map<std::string, std::vector<trace::TraceRecord>> exchanges;  // by port, as decoded
  std::optional<std::uint8_t> firstSequence;  // the SEQ of the run's first request
};

// The link's SEQ counter before the request whose SEQ byte is `sequence`: started there
// (reglink::setNewLinkSequenceStart), a run's requests carry the recorded SEQ.
inline std::uint8_t sequenceStartBefore(std::uint8_t sequence) {
  return static_cast<std::uint8_t>((sequence - 0x20 + 94) % 95);
}

// Reads a trace written by --trace-file. Throws std::runtime_error naming a line that is no
// record, or a run that is not one (a port's records out of time order).
RecordedLine readRecordedLine(std::istream& trace);

// Where the exchanges of `replayed` decode otherwise than those of `recorded` (command, outcome,
// how the wait ended, code, fields, SYN count), port by port; empty when they agree. A port
// without exchange records in `recorded` (a trace written by hand) is not compared.
std::vector<std::string> exchangeDepartures(const RecordedLine& recorded,
                                            const RecordedLine& replayed);

// Serial ports that play back a recorded line on fake devices, on their virtual clocks: each
// request the tool writes must be the recorded one at the recorded speed (the password aside
// where the trace masked it), and is answered with what came back then, at the same delays.
// Opens may come from the threads of a parallel scan.
class ReplayPorts : public platform::SerialPorts {
 public:
  explicit ReplayPorts(const RecordedLine& line);

  std::unique_ptr<platform::SerialDevice> open(std::string_view deviceName,
                                               platform::SysError& error) override;
  std::vector<platform::PortHolder> holders(std::string_view deviceName) override;

  // Where the tool parted from the trace (a request not recorded, at another speed, or
  // recorded requests never sent); empty when it followed the trace to its end.
  std::vector<std::string> departures() const;

 private:
  struct PortPlayback {
    const std::vector<RecordedRequest>* requests = nullptr;
    std::size_t next = 0;
    std::vector<std::string> departures;
  };

  std::string answerTo(const std::string& port, platform::fake::FakeSerialDevice& device,
                       std::string_view written);

  mutable std::mutex mutex_;
  platform::fake::FakeSerialPorts ports_;
  std::map<std::string, PortPlayback> playback_;  // by port; each one used by one thread
};

}  // namespace regression
