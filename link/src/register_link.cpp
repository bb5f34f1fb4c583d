#include "link/register_link.h"

#include <cstring>

#include "bounded_copy.h"
#include "link/exchange_bounds.h"
#include "link/run_sequence.h"
#include "platform/system/memory_lock.h"
#include "receiver_code.h"
#include "request_frame.h"

namespace reglink {
namespace {

constexpr std::uint32_t kPurgeAll = platform::kPurgeTxAbort | platform::kPurgeRxAbort |
                                    platform::kPurgeTxClear | platform::kPurgeRxClear;

// One-byte reads that return as soon as a byte is there or after 100 ms; writes that give up
// when flow control holds the port.
platform::CommTimeouts LinkTimeouts(int baud) {
  return {0, 0, static_cast<std::uint32_t>(kSilentRead.count()), writeMillisecondsPerByte(baud),
          static_cast<std::uint32_t>(kSendSlack.count())};
}

}  // namespace

RegisterLink::RegisterLink(platform::SerialPorts& ports) : ports_(ports) {
  state_.SequenceCounter = newLinkSequenceStart();
}

RegisterLink::~RegisterLink() { CloseLink(); }

int RegisterLink::OpenLink(const char* portName, int baud) {
  // Keep the byte-by-byte receive code resident, so no page fault stalls a read; best effort.
  platform::lockMemory(receiverCodeStart(), kReceiverCodeSize);
  CloseLink();
  state_.LinkReady = true;
  // Nothing read on an earlier link may complete a frame on this one.
  resetReceiver();
  baud_ = baud;

  const std::size_t nameLength = portName == nullptr ? 0 : std::strlen(portName);
  openError_ = platform::kErrorNameTooLong;
  openRefusal_ = OpenRefusal::Port;
  deviceNameLength_ = 0;
  if (portName == nullptr || nameLength > platform::kMaxPortNameLength) return -1;
  const std::string_view prefix = platform::deviceNamePrefix();
  std::memcpy(deviceName_, prefix.data(), prefix.size());
  std::memcpy(deviceName_ + prefix.size(), portName, nameLength);
  deviceNameLength_ = prefix.size() + nameLength;

  openError_ = platform::kSuccess;
  device_ = ports_.open(std::string_view(deviceName_, deviceNameLength_), openError_);
  if (!device_) return -1;
  // A port left at another speed, or reading without its time-out, would mislead every answer.
  openRefusal_ = setUpLine(baud);
  if (openRefusal_ != OpenRefusal::None) {
    device_->close();
    device_.reset();
    return -1;
  }
  if (observer_) observer_->opened(portName, baud, now());
  return ++openCount_;
}

OpenRefusal RegisterLink::setUpLine(int baud) {
  platform::LineSettings settings;
  if ((openError_ = device_->setupComm(1024, 1024)) != platform::kSuccess ||
      (openError_ = device_->getCommState(settings)) != platform::kSuccess) {
    return OpenRefusal::LineSettings;
  }
  settings.baudRate = static_cast<std::uint32_t>(baud);
  settings.byteSize = 8;
  settings.parity = 0;
  settings.stopBits = 0;
  // DTR and RTS up and no flow control: another program may have left CTS flow control on, and
  // a register that never raises CTS would then never get a request.
  settings.dtrControl = 1;
  settings.rtsControl = 1;
  settings.outxCtsFlow = false;
  if ((openError_ = device_->setCommState(settings)) != platform::kSuccess) {
    return OpenRefusal::Speed;
  }
  // A driver may answer success and keep its old speed: only the line's own word counts.
  platform::LineSettings taken;
  if ((openError_ = device_->getCommState(taken)) != platform::kSuccess) {
    return OpenRefusal::LineSettings;
  }
  if (taken.baudRate != settings.baudRate) {
    openError_ = platform::kErrorSpeedNotKept;
    return OpenRefusal::Speed;
  }
  if ((openError_ = device_->setCommTimeouts(LinkTimeouts(baud))) != platform::kSuccess ||
      (openError_ = device_->purge(kPurgeAll)) != platform::kSuccess) {
    return OpenRefusal::LineSettings;
  }
  return OpenRefusal::None;
}

SpeedTrial RegisterLink::trySpeed(int baud, platform::SysError& error) {
  if (!device_) {
    error = platform::kErrorBadHandle;
    return SpeedTrial::LineLost;
  }
  platform::LineSettings own;
  if ((error = device_->getCommState(own)) != platform::kSuccess) return SpeedTrial::Refused;
  platform::LineSettings trial = own;
  trial.baudRate = static_cast<std::uint32_t>(baud);
  SpeedTrial trialResult = SpeedTrial::Taken;
  platform::LineSettings taken;
  if ((error = device_->setCommState(trial)) != platform::kSuccess) {
    trialResult = SpeedTrial::Refused;
  } else if ((error = device_->getCommState(taken)) != platform::kSuccess ||
             taken.baudRate != trial.baudRate) {
    // A driver may answer success and keep its old speed: only the line's own word counts.
    if (error == platform::kSuccess) error = platform::kErrorSpeedNotKept;
    trialResult = SpeedTrial::Refused;
  }
  platform::SysError backError = device_->setCommState(own);
  if (backError == platform::kSuccess) backError = device_->getCommState(taken);
  if (backError != platform::kSuccess || taken.baudRate != own.baudRate) {
    error = backError != platform::kSuccess ? backError : platform::kErrorSpeedNotKept;
    CloseLink();
    return SpeedTrial::LineLost;
  }
  // Bytes that came in at the trial speed are noise at the link's own.
  device_->purge(kPurgeAll);
  return trialResult;
}

std::vector<platform::PortHolder> RegisterLink::openHolders() const {
  if (deviceNameLength_ == 0) return {};
  return ports_.holders(std::string_view(deviceName_, deviceNameLength_));
}

void RegisterLink::CloseLink() {
  if (!device_) return;
  // What flow control still holds after the drain's limit, the purge drops.
  device_->drain(drainLimit(baud_));
  device_->purge(kPurgeAll);
  device_->close();
  device_.reset();
}

void RegisterLink::resetReceiver() {
  state_.RxState = RX_IDLE;
  state_.RxSum = 0;
  state_.RxChecksum = 0;
  state_.RxCount = 0;
  state_.RxDataLength = 0;
  state_.RxCodePos = 0;
  state_.RxSeq = 0;
  state_.RxCmd = 0;
  state_.RxBccDigits = true;
}

TCommandResult* RegisterLink::SendCommand(int command, const char* text) {
  if (!state_.LinkReady) return &result_;  // no link was ever opened
  if (text == nullptr) text = "";
  const std::size_t length = std::strlen(text);

  copyTruncated(sentText_, sizeof sentText_, text);
  state_.CurrentCommand = command;
  result_.Command = command;

  std::memset(state_.RxStatus, 0, sizeof state_.RxStatus);
  state_.LinkError = 0;
  state_.RxData[0] = '\0';
  // An exchange that ends without a frame must not report the previous answer's code.
  state_.RxCode[0] = '\0';
  state_.RxCodePos = 0;
  state_.ForeignSeqFrames = 0;
  state_.ForeignCmdFrames = 0;
  state_.WholeFramesEnd = 0;
  state_.AnswerComplete = false;
  state_.AnswerSumOk = false;
  state_.RxFrameBegun = false;
  result_.RawAnswer[0] = '\0';
  state_.RawPos = 0;
  result_.ExchangeEnd = EXCHANGE_ANSWERED;
  result_.SynCount = 0;
  result_.ReceivedCount = 0;
  result_.DeviceError = platform::kSuccess;

  state_.LinkReady = false;
  if (length > kMaxParameterText) {
    // LEN cannot describe it: send nothing, and let the finishing step report no answer.
    result_.RequestFrame[0] = '\0';
    result_.ExchangeEnd = EXCHANGE_NOT_SENT;
  } else {
    ++state_.SequenceCounter;
    const std::size_t frameLength =
        buildRequestFrame(frame_, state_.SequenceCounter, command, text, length);
    std::memcpy(result_.RequestFrame, frame_, frameLength);
    result_.RequestFrame[frameLength] = '\0';
    if (sendRequest(frameLength)) waitForAnswer();
  }

  FinishExchange();
  state_.LinkReady = true;
  state_.RawPos = 0;
  if (observer_) observer_->exchangeDone(result_, now());
  return &result_;
}

bool RegisterLink::sendRequest(std::size_t frameLength) {
  if (!device_) {
    result_.ExchangeEnd = EXCHANGE_NOT_SENT;
    result_.DeviceError = openError_;
    return false;
  }
  // What is still queued goes out, and nothing stale stays in the input queue.
  if (const platform::SysError error = device_->drain(drainLimit(baud_))) return endUnsent(error);
  device_->purge(platform::kPurgeTxClear | platform::kPurgeRxClear);
  const auto length = static_cast<std::uint32_t>(frameLength);
  std::uint32_t written = 0;
  const platform::SysError error = device_->write(frame_, length, written);
  if (observer_ && written > 0)
    observer_->sent(reinterpret_cast<const std::uint8_t*>(frame_), written, now());
  if (error != platform::kSuccess) return endUnsent(error);
  if (written < length) return endUnsent(platform::kErrorTimedOut);
  // A port may take the request into its queue and still never send it.
  if (const platform::SysError drained = device_->drain(drainLimit(baud_)))
    return endUnsent(drained);
  return true;
}

bool RegisterLink::endUnsent(platform::SysError error) {
  result_.ExchangeEnd =
      error == platform::kErrorTimedOut ? EXCHANGE_WRITE_TIMEOUT : EXCHANGE_PORT_FAILED;
  result_.DeviceError = error;
  return false;
}

// A register whose answer bytes come far apart, each gap short of a second, outlasts the window
// with its frame half read: that is a slow answer, not a line that never goes quiet.
bool RegisterLink::answerStillComing() const {
  return !state_.AnswerComplete && state_.RxFrameBegun && state_.RxState >= RX_CODE &&
         state_.RxSeq == sequenceByte(state_.SequenceCounter) &&
         state_.RxCmd == static_cast<std::uint8_t>(state_.CurrentCommand);
}

void RegisterLink::waitForAnswer() {
  // The end of a frame shows only at the first silent read after it; any byte, SYN too,
  // restarts the count of silent reads. The answer window bounds a line that never goes quiet;
  // SYN moves the window on, up to the keep-alive limit, while nothing else has come.
  const Clock::time_point start = device_->clockNow();
  const Clock::time_point lastKeepAlive = start + kKeepAliveLimit;
  Clock::time_point windowEnd = start + kAnswerWindow;
  std::uint32_t received = 0;
  std::uint32_t syn = 0;
  state_.SilenceCount = 0;
  // Bytes other than SYN that are no whole frame of another request: from then on SYN is no
  // keep-alive, since a device that mixes it with other bytes is not a register at work.
  const auto strayBytes = [this] { return state_.RawPos > state_.WholeFramesEnd; };
  for (;;) {
    const int got = ReceiveByte();
    const Clock::time_point now = device_->clockNow();
    if (got != 0) {
      ++received;
      if (observer_) observer_->received(lastByte_, now);
      if (lastByte_ == SYN) {
        ++syn;
        if (!strayBytes() && !state_.LinkReady && now < lastKeepAlive) {
          windowEnd = now + kAnswerWindow;
        }
      }
    } else {
      if (state_.LinkReady) break;
      if (++state_.SilenceCount >= kSilentReadsBeforeGivingUp) {
        result_.ExchangeEnd =
            lastReadError_ != platform::kSuccess ? EXCHANGE_PORT_FAILED : EXCHANGE_SILENCE;
        result_.DeviceError = lastReadError_;
        break;
      }
    }
    if (now >= windowEnd) {
      // An answer counts only once the line has gone quiet after it.
      state_.LinkReady = false;
      const bool keptAlive = windowEnd > start + kAnswerWindow;
      result_.ExchangeEnd = keptAlive && !strayBytes() ? EXCHANGE_KEEPALIVE_LIMIT
                            : answerStillComing()      ? EXCHANGE_TOO_SLOW
                                                       : EXCHANGE_NEVER_QUIET;
      break;
    }
  }
  result_.ReceivedCount = received;
  result_.SynCount = syn;
}

}  // namespace reglink
