#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trace {

inline constexpr char kMaskByte = '*';

// The password a request carries: the first field of its text (reglink::requestText), up to its
// ';' (or the end of what was written). Empty for bytes that are no request.
std::string_view requestPassword(std::string_view frame);

// Masks the password in a request frame; true when there was one.
bool maskRequestPassword(std::string& frame);

// What gives the password away in received bytes: our own request coming back (a loop-back plug,
// an echoing modem), CMD, the password and its ';'. Empty when `frame` is no request.
std::string echoPattern(std::string_view frame);

// Masks the password wherever `pattern` stands in `bytes`; true when it did.
bool maskEcho(std::string& bytes, std::string_view pattern);

// How many bytes at the end of `bytes` begin `pattern` without completing it: bytes to keep
// together with the next ones, so that a pattern is never cut between two records.
std::size_t partialEchoAtEnd(std::string_view bytes, std::string_view pattern);

}  // namespace trace
