#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/command_result.h"
#include "link/line_observer.h"
#include "link/protocol.h"
#include "platform/serial/serial_device.h"

namespace reglink {

// Receiver states, one handler each.
enum RxStateId : std::uint8_t {
  RX_IDLE,
  RX_LEN,
  RX_SEQ,
  RX_CMD,
  RX_CODE,
  RX_DATA,
  RX_EOT,
  RX_STATUS,
  RX_ENQ,
  RX_BCC,
  RX_ETX,
};
inline constexpr std::size_t kRxStateCount = RX_ETX + 1;

// LinkError bits.
inline constexpr std::uint8_t LINK_ERROR_CHECKSUM = 0x01;
inline constexpr std::uint8_t LINK_ERROR_NAK = 0x04;
inline constexpr std::uint8_t LINK_ERROR_EARLY_ETX = 0x08;

// Everything an exchange and its receiver keep between bytes. Readable for tests and traces.
struct LinkState {
  bool LinkReady = false;            // an exchange may start; the receiver sets it at ETX or NAK
  std::uint8_t SequenceCounter = 0;  // requests built, modulo 256
  std::int32_t CurrentCommand = 0;
  std::int32_t SilenceCount = 0;  // reads in a row without a byte

  std::uint8_t RxState = RX_IDLE;
  std::uint32_t RxSum = 0;       // sum of the bytes the checksum covers
  std::uint32_t RxChecksum = 0;  // value of the four BCC characters
  std::uint8_t RxCount = 0;      // position within DATA, STATUS or BCC
  std::uint8_t RxDataLength = 0;
  char RxCode[20] = {};
  std::int32_t RxCodePos = 0;
  char RxData[300] = {};  // room for 207 data bytes, and for the comma some commands insert
  std::uint8_t RxStatus[6] = {};
  std::uint8_t LinkError = 0;
  std::int32_t RawPos = 0;  // next write position in the result's RawAnswer

  std::uint8_t RxSeq = 0;  // SEQ and CMD of the frame being read
  std::uint8_t RxCmd = 0;
  bool RxBccDigits = true;    // every BCC character of the frame so far was 30h..3Fh
  bool RxFrameBegun = false;  // a SOH came in this exchange

  // Frames of this exchange that answered another request: with another SEQ (an earlier
  // request's late answer), or with ours and another command.
  std::uint32_t ForeignSeqFrames = 0;
  std::uint32_t ForeignCmdFrames = 0;
  // RawPos up to which the log holds nothing but such whole frames: a NAK there is the answer,
  // one after other bytes is noise, and SYN keeps the wait alive only while nothing else came.
  std::int32_t WholeFramesEnd = 0;

  // This request's frame, kept as it ended with its ETX in place, whatever follows on the line.
  bool AnswerComplete = false;
  bool AnswerSumOk = false;  // its checksum matched and every BCC character was a digit
  char AnswerCode[20] = {};
  char AnswerData[300] = {};
  std::uint8_t AnswerDataLength = 0;
  std::uint8_t AnswerStatus[6] = {};
};

// What the last OpenLink that returned -1 could not do.
enum class OpenRefusal : std::uint8_t {
  None,
  Port,          // the port did not open: absent, held, not a serial port, name too long
  LineSettings,  // it opened, but a set-up call failed (queues, reading the line, time-outs, purge)
  Speed,         // it opened, but refused the speed, or read back another one
};

// What trySpeed found.
enum class SpeedTrial : std::uint8_t {
  Taken,     // the port took the speed, and is back at the link's own
  Refused,   // setting it failed, or another speed read back; the port is back at the link's own
  LineLost,  // the link's own speed did not come back: the link is closed
};

// The access password the tools send.
inline constexpr const char* kRegisterPassword = "538164";
// LEN is one byte: 20h + text + 4 must stay below 100h.
inline constexpr std::size_t kMaxParameterText = 0xFF - kRequestLenBase - kRequestLenCovers;

// One register link on one serial port: one exchange at a time, blocking the caller. Separate
// links share nothing, so each may run on its own thread. Nothing is allocated per exchange.
class RegisterLink {
 public:
  explicit RegisterLink(platform::SerialPorts& ports = platform::systemSerialPorts());
  ~RegisterLink();
  RegisterLink(const RegisterLink&) = delete;
  RegisterLink& operator=(const RegisterLink&) = delete;

  // Opens `portName` (a kernel or COM name, at most 27 characters) at `baud`, 8N1, DTR and RTS
  // raised, no CTS flow control. Returns a handle number, or -1 when the port does not open or
  // the name is too long, and also when a set-up call fails or the speed read back is not
  // `baud`: then the port is closed again (openRefusal() and openError() say why).
  // A port this link still holds is closed first.
  int OpenLink(const char* portName, int baud);
  // Sends what is queued, empties both queues, closes the port.
  void CloseLink();
  // Whether the open port takes `baud`: sets it, reads it back and returns to the link's own
  // speed, with nothing on the line. Asked before a request that moves the register to `baud`,
  // so that it is never moved to a speed its port cannot reach. `error` is the failing call's.
  SpeedTrial trySpeed(int baud, platform::SysError& error);
  // One exchange: writes the request for `command` with parameter text `text` and waits until
  // the answer ends, the register rejects it, or a second of silence passes; the bounds of
  // exchange_bounds.h end it whatever the line does. Only a frame with the request's SEQ and
  // CMD answers it. Always returns the link's result, whose ExchangeEnd says how the wait
  // ended; a text too long to frame sends nothing and reports CR_NO_ANSWER.
  TCommandResult* SendCommand(int command, const char* text);

  // 80h, 28h and 27h with the password as the first field; `*status` is set to 0.
  TCommandResult* GetDiagnosticInfo(const char* password, int* status);
  TCommandResult* GetRegisterParams(const char* password, int* status);
  TCommandResult* SetRegisterParams(const char* password, int speed, int p2, int p3, int p4, int p5,
                                    int p6, int p7, int* status);

  // Shows every byte on the line to `observer` (null: nobody); the link does not own it. Times
  // come from the port's clock.
  void setLineObserver(LineObserver* observer) { observer_ = observer; }

  // The system's error number of the last OpenLink that returned -1, else 0; for a speed that
  // read back as another, kErrorSpeedNotKept.
  platform::SysError openError() const { return openError_; }
  OpenRefusal openRefusal() const { return openRefusal_; }
  // Who holds the port of the last OpenLink, where the system tells. It reads the process
  // table, so it is asked only where it is wanted: after an open that failed as busy.
  std::vector<platform::PortHolder> openHolders() const;

  const LinkState& state() const { return state_; }
  // The open port's clock (virtual on a fake device); the steady clock while none is open.
  std::chrono::steady_clock::time_point clockNow() const { return now(); }
  const TCommandResult& result() const { return result_; }

 private:
  using Clock = std::chrono::steady_clock;

  int ReceiveByte();
  void takeByte(std::uint8_t byte);
  void FinishExchange();
  // Drains, purges and writes the request; false (with ExchangeEnd set) when it did not go out.
  bool sendRequest(std::size_t frameLength);
  bool endUnsent(platform::SysError error);
  // Sets the opened port up for the exchange; what failed, with openError_ set.
  OpenRefusal setUpLine(int baud);
  void waitForAnswer();
  // Whether a frame with this request's SEQ and command is coming in and not yet complete.
  bool answerStillComing() const;
  void resetReceiver();
  Clock::time_point now() const { return device_ ? device_->clockNow() : Clock::now(); }

  platform::SerialPorts& ports_;
  std::unique_ptr<platform::SerialDevice> device_;
  int openCount_ = 0;
  platform::SysError openError_ = platform::kSuccess;
  OpenRefusal openRefusal_ = OpenRefusal::None;
  char deviceName_[64] = {};  // of the last OpenLink, in the device name space
  std::size_t deviceNameLength_ = 0;
  LineObserver* observer_ = nullptr;
  int baud_ = 0;
  std::uint8_t lastByte_ = 0;                              // the byte the latest read brought
  platform::SysError lastReadError_ = platform::kSuccess;  // the latest read's error

  LinkState state_;
  TCommandResult result_{};
  char sentText_[300] = {};
  char answerCopy_[129] = {};
  char parameterText_[300] = {};
  char frame_[300] = {};
};

// The module-wide link that the functions below use.
RegisterLink& defaultLink();

int OpenLink(const char* portName, int baud);
void CloseLink();
TCommandResult* SendCommand(int command, const char* text);
TCommandResult* GetDiagnosticInfo(const char* password, int* status);
TCommandResult* GetRegisterParams(const char* password, int* status);
TCommandResult* SetRegisterParams(const char* password, int speed, int p2, int p3, int p4, int p5,
                                  int p6, int p7, int* status);

}  // namespace reglink
