#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The register protocol's words, spelled once for the link, the trace, the engine, the window
// and the tests. The simulator keeps a copy of its own (sim/frames.h), so that a fault here
// cannot hide by being on both ends of the line.
namespace reglink {

// Control bytes. SOH, ETX and NAK mean the same wherever they come; SYN is a register's
// keep-alive between frames.
inline constexpr std::uint8_t SOH = 0x01;
inline constexpr std::uint8_t ETX = 0x03;
inline constexpr std::uint8_t EOT = 0x04;
inline constexpr std::uint8_t ENQ = 0x05;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t SYN = 0x16;
// Ends every field of a text, and the code of an answer.
inline constexpr char kFieldSeparator = ';';

// The commands the tools send; CommandName (command_names.h) names every code.
inline constexpr int kDiagnosticInfo = 0x80;
inline constexpr int kGetRegisterParams = 0x28;
inline constexpr int kSetRegisterParams = 0x27;

// Request frame: SOH LEN SEQ CMD text ENQ BCC(4) ETX; an answer begins the same way.
inline constexpr std::size_t kFrameLenAt = 1;
inline constexpr std::size_t kFrameSeqAt = 2;
inline constexpr std::size_t kFrameCmdAt = 3;
inline constexpr std::size_t kFrameTextAt = 4;
// LEN of a request: 20h + the bytes from LEN through ENQ beside the text (LEN SEQ CMD ENQ).
inline constexpr std::uint8_t kRequestLenBase = 0x20;
inline constexpr std::size_t kRequestLenCovers = 4;
// LEN of an answer: 30h + the length of its DATA.
inline constexpr std::uint8_t kAnswerLenBase = 0x30;
// SEQ: 20h + the request's number modulo 95, so that it stays printable.
inline constexpr std::uint8_t kSeqBase = 0x20;
// BCC: four characters 30h + a 4-bit digit ('0'..'9', ':'..'?'), most significant first.
inline constexpr std::size_t kBccLength = 4;
inline constexpr std::uint8_t kBccDigitBase = 0x30;
// The bytes of a request beside its text: SOH LEN SEQ CMD, ENQ, BCC, ETX.
inline constexpr std::size_t kRequestFrameOverhead = kFrameTextAt + 1 + kBccLength + 1;

// Line speeds at which a register is searched for, slowest first.
inline constexpr int kSearchSpeeds[6] = {4800, 9600, 19200, 38400, 57600, 115200};

// The parameter text of a request frame as the link builds it (LEN tells its length), or as much
// of it as `frame` holds; empty for bytes that are no request.
std::string_view requestText(std::string_view frame);

}  // namespace reglink
