#include <cstdint>
#include <cstring>

#include "link/register_link.h"
#include "receiver_code.h"
#include "request_frame.h"

namespace reglink {
namespace {

void onIdle(LinkState& s, std::uint8_t b) {
  if (b == SOH) {
    s.RxState = RX_LEN;
    s.RxFrameBegun = true;
  }
  s.RxSum = 0;
}

void onLen(LinkState& s, std::uint8_t b) {
  if (b < kAnswerLenBase) {
    s.RxState = RX_IDLE;
    return;
  }
  s.RxDataLength = static_cast<std::uint8_t>(b - kAnswerLenBase);
  s.RxSum += b;
  s.RxState = RX_SEQ;
}

void onSeq(LinkState& s, std::uint8_t b) {
  if (b < kSeqBase) {
    s.RxState = RX_IDLE;
    return;
  }
  s.RxSum += b;
  s.RxSeq = b;
  s.RxState = RX_CMD;
}

void onCmd(LinkState& s, std::uint8_t b) {
  s.RxCmd = b;
  s.RxCount = 0;
  s.RxSum += b;
  s.RxData[0] = '\0';
  s.RxCode[0] = '\0';
  s.RxCodePos = 0;
  s.RxState = RX_CODE;
}

void onCode(LinkState& s, std::uint8_t b) {
  s.RxSum += b;
  if (b == kFieldSeparator) {
    s.RxCode[s.RxCodePos] = '\0';
    s.RxCodePos = 0;
    s.RxState = s.RxDataLength != 0 ? RX_DATA : RX_EOT;
    return;
  }
  // A code longer than the buffer keeps its first characters; the rest is dropped.
  if (s.RxCodePos < static_cast<std::int32_t>(sizeof s.RxCode) - 1) {
    s.RxCode[s.RxCodePos++] = static_cast<char>(b);
    s.RxCode[s.RxCodePos] = '\0';
  }
}

void onData(LinkState& s, std::uint8_t b) {
  if (s.RxCount < s.RxDataLength) {
    s.RxData[s.RxCount++] = static_cast<char>(b);
    s.RxData[s.RxCount] = '\0';
    s.RxSum += b;
  }
  if (s.RxCount == s.RxDataLength) s.RxState = RX_EOT;
}

void onEot(LinkState& s, std::uint8_t b) {
  if (b != EOT) {
    s.RxState = RX_IDLE;
    return;
  }
  s.RxCount = 0;
  s.RxSum += b;
  s.RxState = RX_STATUS;
}

void onStatus(LinkState& s, std::uint8_t b) {
  if (s.RxCount < sizeof s.RxStatus) {
    s.RxStatus[s.RxCount++] = b;
    s.RxSum += b;
  }
  if (s.RxCount == sizeof s.RxStatus) s.RxState = RX_ENQ;
}

void onEnq(LinkState& s, std::uint8_t b) {
  if (b != ENQ) {
    s.RxState = RX_IDLE;
    return;
  }
  s.RxCount = 0;
  s.RxChecksum = 0;
  s.RxBccDigits = true;
  s.RxSum += b;
  s.RxState = RX_BCC;
}

void onBcc(LinkState& s, std::uint8_t b) {
  // Only 30h..3Fh are digits: a letter could still make the sum come out right.
  if (b < kBccDigitBase || b > kBccDigitBase + 0x0F) s.RxBccDigits = false;
  if (s.RxCount < kBccLength) {
    s.RxChecksum = s.RxChecksum * 16 + b - kBccDigitBase;
    ++s.RxCount;
  }
  if (s.RxCount == kBccLength) s.RxState = RX_ETX;
}

// A sound frame with another SEQ or CMD answers an earlier request (a register that answered
// late): it is set aside and the wait goes on. A frame that fails its checksum cannot be trusted
// even for its SEQ, and ends the answer as it always did.
void onEtx(LinkState& s, std::uint8_t b) {
  s.RxState = RX_IDLE;
  if (b != ETX) return;
  const bool sumOk = s.RxChecksum == s.RxSum && s.RxBccDigits;
  if (sumOk && s.RxSeq != sequenceByte(s.SequenceCounter)) {
    ++s.ForeignSeqFrames;
  } else if (sumOk && s.RxCmd != static_cast<std::uint8_t>(s.CurrentCommand)) {
    ++s.ForeignCmdFrames;
  } else {
    // Ours: kept apart, so that what follows on the line cannot overwrite it.
    s.AnswerComplete = true;
    s.AnswerSumOk = sumOk;
    std::memcpy(s.AnswerCode, s.RxCode, sizeof s.AnswerCode);
    std::memcpy(s.AnswerData, s.RxData, sizeof s.AnswerData);
    s.AnswerDataLength = s.RxDataLength;
    std::memcpy(s.AnswerStatus, s.RxStatus, sizeof s.AnswerStatus);
    s.LinkReady = true;
    return;
  }
  s.WholeFramesEnd = s.RawPos;
  s.RxCode[0] = '\0';
  s.RxData[0] = '\0';
  for (std::uint8_t& status : s.RxStatus) status = 0;
}

using RxHandler = void (*)(LinkState&, std::uint8_t);
constexpr RxHandler kRxHandlers[kRxStateCount] = {
    onIdle, onLen, onSeq, onCmd, onCode, onData, onEot, onStatus, onEnq, onBcc, onEtx,
};

}  // namespace

int RegisterLink::ReceiveByte() {
  std::uint8_t byte = 0;
  std::uint32_t received = 0;
  // Only the wait calls it, and only on an open port.
  const platform::SysError error = device_->read(&byte, 1, received);
  if (received != 1) {
    lastReadError_ = error;
    if (error != platform::kSuccess) {
      // A failing port abandons the frame; a plain time-out lets a frame pause.
      std::uint32_t lineErrors = 0;
      platform::CommStatus status;
      device_->clearCommError(lineErrors, status);
      state_.RxState = RX_IDLE;
    }
    return 0;
  }
  state_.SilenceCount = 0;
  lastByte_ = byte;
  takeByte(byte);
  return 1;
}

void RegisterLink::takeByte(std::uint8_t b) {
  const std::int32_t before = state_.RawPos;
  if (b != SYN && state_.RawPos < static_cast<std::int32_t>(sizeof result_.RawAnswer) - 1) {
    result_.RawAnswer[state_.RawPos++] = static_cast<char>(b);
    result_.RawAnswer[state_.RawPos] = '\0';
  }
  // SOH, ETX and NAK mean the same wherever they come.
  switch (b) {
    case SOH:
      state_.RxState = RX_IDLE;
      break;
    case ETX:
      // Once this request's frame is whole, a stray ETX after it changes nothing.
      if (state_.RxState != RX_ETX && !state_.AnswerComplete) {
        // Before its place: the answer ends, cut short, unless a whole frame follows at once.
        state_.LinkError = LINK_ERROR_EARLY_ETX;
        state_.RxState = RX_IDLE;
        state_.LinkReady = true;
        return;
      }
      break;
    case NAK:
      state_.RxState = RX_IDLE;
      // Only a NAK that is the answer rejects: inside line noise, or after a frame, it is noise.
      if (before == state_.WholeFramesEnd && !state_.AnswerComplete) {
        state_.LinkError = LINK_ERROR_NAK;
        state_.LinkReady = true;
      }
      return;
    default:
      break;
  }
  kRxHandlers[state_.RxState](state_, b);
}

const void* receiverCodeStart() { return reinterpret_cast<const void*>(&onIdle); }

}  // namespace reglink
