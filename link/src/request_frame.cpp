/*
 * Builds a request frame and reads the text back out of one. buildRequestFrame writes the header
 * bytes, copies the text, then appends ENQ, a four-digit checksum and ETX. requestText undoes the
 * LEN encoding to find the text span.
 */
#include "request_frame.h"

#include <algorithm>
#include <cstring>

namespace reglink {

std::size_t buildRequestFrame(char* frame, std::uint8_t sequenceCounter, int command,
                              const char* text, std::size_t length) {
  frame[0] = static_cast<char>(SOH);
  frame[kFrameLenAt] = static_cast<char>(kRequestLenBase + length + kRequestLenCovers);
  frame[kFrameSeqAt] = static_cast<char>(sequenceByte(sequenceCounter));
  frame[kFrameCmdAt] = static_cast<char>(command & 0xFF);
  std::memcpy(frame + kFrameTextAt, text, length);
  frame[kFrameTextAt + length] = static_cast<char>(ENQ);

  std::uint32_t sum = 0;
  // The checksum sums every byte from LEN through ENQ, so SOH is left out. Only its low 16 bits
  // reach the four digits, most significant first: a sum of 0x1A2B writes base+1, base+10, base+2,
  // base+11.
  for (std::size_t i = kFrameLenAt; i <= kFrameTextAt + length; ++i)
    sum += static_cast<std::uint8_t>(frame[i]);
  // Four 4-bit digits as 30h + digit: '0'..'9', then ':'..'?' (never letters).
  for (std::size_t digit = 0; digit < kBccLength; ++digit) {
    frame[kFrameTextAt + length + 1 + digit] =
        static_cast<char>(kBccDigitBase + ((sum >> (12 - 4 * digit)) & 0x0F));
  }
  frame[length + kRequestFrameOverhead - 1] = static_cast<char>(ETX);
  return length + kRequestFrameOverhead;
}

std::string_view requestText(std::string_view frame) {
  if (frame.size() <= kFrameTextAt || static_cast<std::uint8_t>(frame[0]) != SOH) return {};
  const int length = static_cast<std::uint8_t>(frame[kFrameLenAt]) - kRequestLenBase -
                     static_cast<int>(kRequestLenCovers);
  if (length <= 0) return {};
  return frame.substr(kFrameTextAt,
                      std::min(static_cast<std::size_t>(length), frame.size() - kFrameTextAt));
}

}  // namespace reglink
