/*
 * Pins down the simulator's wire protocol: how sim::takeRequest finds and checks a request in the
 * pending bytes, the exact bytes sim::buildAnswer produces, sim::answerRequest's reply to each
 * command, and how sim::StopWait reports a stop. Frames are compared byte for byte, so any change
 * to framing, checksum digits or reply formats fails here.
 */
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "line_clock.h"
#include "register_logic.h"
#include "sim/frames.h"

namespace {

using namespace std::string_literals;

struct RequestCase {
  const char* name;
  std::string bytes;
  sim::FrameCheck check;
  std::string left;  // what stays in the pending bytes
};

// Test names in CTest show the case, not its bytes.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class TakeRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(TakeRequest, ChecksEveryFrame) {
  const auto& c = GetParam();
  std::string pending = c.bytes;
  sim::Request request;
  EXPECT_EQ(sim::takeRequest(pending, request), c.check);
  EXPECT_EQ(pending, c.left);
  // Every Good case is built on kEmpty80, so the decoded request is always SEQ 21h, command 80h
  // and an empty text.
  if (c.check == sim::FrameCheck::Good) {
    EXPECT_EQ(request.seq, 0x21);
    EXPECT_EQ(request.command, 0x80);
    EXPECT_EQ(request.text, "");
  }
}

// 01 24 21 80 05 30 30 3C 3A 03 is the first 80h request of a session with an empty text.
const std::string kEmpty80 = "\x01\x24\x21\x80\x05\x30\x30\x3C\x3A\x03"s;

// Noise before the SOH is skipped, and bytes after a complete frame stay pending. An incomplete
// frame is left whole to wait for more. kEmpty80's checksum digits 30 30 3C 3A read 00CAh, the sum
// 24h+21h+80h+05h, so a last digit of 3B fails. A bad checksum, ETX or ENQ drops the whole frame,
// while a too-small length drops only the SOH and the length byte.
INSTANTIATE_TEST_SUITE_P(
    Frames, TakeRequest,
    ::testing::Values(
        RequestCase{"Good", kEmpty80, sim::FrameCheck::Good, ""},
        RequestCase{"NoiseBefore", "\x7F\x16"s + kEmpty80 + "\x01", sim::FrameCheck::Good, "\x01"},
        RequestCase{"Incomplete", kEmpty80.substr(0, 7), sim::FrameCheck::Incomplete,
                    kEmpty80.substr(0, 7)},
        RequestCase{"BadChecksum", "\x01\x24\x21\x80\x05\x30\x30\x3C\x3B\x03"s,
                    sim::FrameCheck::Bad, ""},
        RequestCase{"NoEtx", "\x01\x24\x21\x80\x05\x30\x30\x3C\x3A\x04"s, sim::FrameCheck::Bad, ""},
        RequestCase{"NoEnq", "\x01\x24\x21\x80\x06\x30\x30\x3C\x3A\x03"s, sim::FrameCheck::Bad, ""},
        RequestCase{"LengthTooSmall", "\x01\x23\x21"s, sim::FrameCheck::Bad, "\x21"}),
    [](const auto& param) { return std::string(param.param.name); });

// LEN is 20h plus the count of bytes from LEN through ENQ: 3 + 9 for "0000;A;B;" + 1 for 04h + 6
// status + 1 for 05h = 20 bytes, hence 34h.
TEST(AnswerFrame, CarriesLengthSequenceCodeDataStatusAndChecksum) {
  const std::array<std::uint8_t, 6> status = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85};
  const std::string frame = sim::buildAnswer(0x22, 0x28, "0000", "A;B;", status);
  // The body sums to 058Ah; its digits are 30h + 0, 5, 8, Ah.
  const std::string body =
      "\x34\x22\x28"
      "0000;A;B;\x04\x80\x81\x82\x83\x84\x85\x05"s;
  EXPECT_EQ(frame, "\x01"s + body + "058:\x03");
  // With the last argument true, only the final checksum digit changes, ';' (Bh) in place of ':',
  // giving 058Bh.
  EXPECT_EQ(sim::buildAnswer(0x22, 0x28, "0000", "A;B;", status, true),
            "\x01"s + body + "058;\x03");
  // Digits above 9 are ":" to "?", never letters.
  EXPECT_EQ(sim::checksumDigits(0x1CAFu), "1<:?");
  // Only the low four hex digits are written, so 3FFFFh comes out as FFFFh.
  EXPECT_EQ(sim::checksumDigits(0x3FFFFu), "????");
}

struct ReplyCase {
  const char* name;
  std::uint8_t command;
  std::string text;
  std::string code;
  std::string data;
  int newSpeed;
};

// Test names in CTest show the case, not its bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class AnswerRequest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(AnswerRequest, AnswersAsASoundRegister) {
  const auto& c = GetParam();
  sim::RegisterConfig config;
  config.identity = {"M", "V", "C", "D", "1", "2", "3", "4", "5", "6", "7"};
  config.params = {1, 0x1A, 2, 0, 0x10, 5};
  const sim::Reply reply = sim::answerRequest({0x21, c.command, c.text}, config, 9600);
  EXPECT_EQ(reply.code, c.code);
  EXPECT_EQ(reply.data, c.data);
  EXPECT_EQ(reply.newSpeed, c.newSpeed);
  // A successful 27h stores the six fields parsed as hex ("1AB" gives 1ABh, "09" gives 9). Every
  // other case, failures included, must leave config.params as they were.
  const std::array<int, 6> stored = c.newSpeed ? std::array<int, 6>{7, 0x2B, 3, 0x1AB, 0x11, 9}
                                               : std::array<int, 6>{1, 0x1A, 2, 0, 0x10, 5};
  EXPECT_EQ(config.params, stored);
}

// The password must be a first field ended by ';', so a bare "538164" fails with 0006 just like a
// wrong one. 28h lists the current speed first, then the parameters in zero-padded hex, for
// example 0x1A as 001A.
INSTANTIATE_TEST_SUITE_P(
    Commands, AnswerRequest,
    ::testing::Values(
        ReplyCase{"Identity", 0x80, "538164;", "0000", "M;V;C;D;1;2;3;4;5;6;7;", 0},
        ReplyCase{"Parameters", 0x28, "538164;", "0000", "9600;1;001A;02;00;10;05;", 0},
        ReplyCase{"SetParameters", 0x27, "538164;38400;7;002B;03;1AB;11;09;", "0000", "", 38400},
        ReplyCase{"WrongPassword", 0x80, "111111;", "0006", "", 0},
        ReplyCase{"NoPasswordField", 0x28, "538164", "0006", "", 0},
        ReplyCase{"SpeedOutsideTheScope", 0x27, "538164;1200;7;002B;03;1AB;11;09;", "0104", "", 0},
        ReplyCase{"MissingField", 0x27, "538164;38400;7;002B;03;", "0503", "", 0},
        ReplyCase{"NotANumber", 0x27, "538164;38400;7;00G1;03;1AB;11;09;", "0303", "", 0},
        ReplyCase{"UnknownCommand", 0x99, "538164;", "0002", "", 0}),
    [](const auto& param) { return std::string(param.param.name); });

// A register whose send failed asks whether it is being stopped: only then does it end, else it
// waits for its line to come back.
TEST(StopWait, TellsWhetherTheRegisterIsBeingStopped) {
  const int event = eventfd(0, EFD_CLOEXEC);
  ASSERT_GE(event, 0);
  const sim::StopWait wait(event);
  EXPECT_FALSE(wait.stopped());
  // With no stop pending, waiting until a time already reached returns true at once.
  EXPECT_TRUE(wait.until(sim::Clock::now()));
  const std::uint64_t one = 1;
  ASSERT_EQ(::write(event, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  EXPECT_TRUE(wait.stopped());
  // Once the eventfd has been written, until returns false even with five seconds still left.
  EXPECT_FALSE(wait.until(sim::Clock::now() + std::chrono::seconds(5)));
  ::close(event);
}

}  // namespace
