/*
 * Finds the password at the head of a request's text and hides it, both in the request sent and
 * wherever the line sends that request back as an echo. The echo pattern is the command byte, the
 * password and the field separator. Only the password inside it is overwritten, so the frame keeps
 * its length.
 */
#include "trace/password_mask.h"

#include <algorithm>

#include "link/protocol.h"

namespace trace {

std::string_view requestPassword(std::string_view frame) {
  const std::string_view text = reglink::requestText(frame);
  return text.substr(0, text.find(reglink::kFieldSeparator));
}

bool maskRequestPassword(std::string& frame) {
  const std::size_t length = requestPassword(frame).size();
  std::fill_n(
      frame.begin() + static_cast<std::ptrdiff_t>(std::min(reglink::kFrameTextAt, frame.size())),
      length, kMaskByte);
  return length > 0;
}

std::string echoPattern(std::string_view frame) {
  const std::string_view password = requestPassword(frame);
  if (password.empty()) return {};
  return frame[reglink::kFrameCmdAt] + std::string(password) + reglink::kFieldSeparator;
}

bool maskEcho(std::string& bytes, std::string_view pattern) {
  if (pattern.size() < 3) return false;
  bool masked = false;
  for (std::size_t at = bytes.find(pattern); at != std::string::npos;
       at = bytes.find(pattern, at + pattern.size())) {
    // The first and last bytes of the match stay. With a 6-byte pattern found at 5, bytes 6 to 9
    // are masked, and the search goes on from 11.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1), pattern.size() - 2, kMaskByte);
    masked = true;
  }
  return masked;
}

std::size_t partialEchoAtEnd(std::string_view bytes, std::string_view pattern) {
  if (pattern.empty()) return 0;
  // Only proper prefixes are tried, longest first. With a 6-byte pattern whose first 3 bytes end
  // the run, 3 is returned, and those bytes are carried to the next run, where maskEcho sees the
  // whole pattern.
  for (std::size_t length = std::min(bytes.size(), pattern.size() - 1); length > 0; --length) {
    if (bytes.substr(bytes.size() - length) == pattern.substr(0, length)) return length;
  }
  return 0;
}

}  // namespace trace
