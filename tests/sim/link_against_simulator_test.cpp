#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/port_search.h"
#include "engine/speed_change.h"
#include "link/reglink.h"
#include "sim/sim.h"
#include "testsupport/simulated_registers.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

sim::RegisterConfig registerAt(int speed) {
  return testsupport::registerAt(speed, "SIM-" + std::to_string(speed));
}

long msSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

// The speed at which the search finds the register, and its report.
int searchSpeed(reglink::RegisterLink& link, const std::string& port, engine::PortReport& report) {
  report = *engine::searchPort(link, port, {});
  return report.outcome == engine::Outcome::Found ? report.speed : 0;
}

class FoundAtItsSpeed : public ::testing::TestWithParam<int> {};

TEST_P(FoundAtItsSpeed, SearchFindsTheRegisterAndReadsItsIdentity) {
  sim::SimulatedRegister reg(registerAt(GetParam()));
  reglink::RegisterLink link;
  engine::PortReport report;
  ASSERT_EQ(searchSpeed(link, reg.portName(), report), GetParam());
  EXPECT_EQ(report.fields[0], "SIM-" + std::to_string(GetParam()));
  EXPECT_EQ(report.fields[10], "4");
}

INSTANTIATE_TEST_SUITE_P(Speeds, FoundAtItsSpeed, ::testing::ValuesIn(reglink::kSearchSpeeds));

// The line's settings as the terminal holds them now.
termios lineOf(const std::string& portName) {
  termios line{};
  const int fd = ::open(("/dev/" + portName).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(tcgetattr(fd, &line), 0);
  ::close(fd);
  return line;
}

// A search leaves a port as it found it, as a terminal program does: other programs on the till
// keep their line settings.
TEST(LinkAgainstSimulator, ASearchGivesTheLineBackItsSettings) {
  sim::SimulatedRegister reg(registerAt(19200));
  const termios before = lineOf(reg.portName());
  reglink::RegisterLink link;
  engine::PortReport report;
  ASSERT_EQ(searchSpeed(link, reg.portName(), report), 19200);  // three speeds tried
  const termios after = lineOf(reg.portName());
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.c_cc), sizeof after.c_cc),
            std::string(reinterpret_cast<const char*>(before.c_cc), sizeof before.c_cc));
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST(LinkAgainstSimulator, BusyPortDoesNotOpen) {
  sim::BusyPort busy;
  reglink::RegisterLink link;
  EXPECT_EQ(link.OpenLink(busy.portName().c_str(), 9600), -1);
}

TEST(LinkAgainstSimulator, SilentPortGivesNoAnswerAfterASecond) {
  sim::SilentPort silent;
  reglink::RegisterLink link;
  ASSERT_NE(link.OpenLink(silent.portName().c_str(), 9600), -1);
  int status = 0;
  const auto start = Clock::now();
  const auto* answer = link.GetDiagnosticInfo(reglink::kRegisterPassword, &status);
  EXPECT_NE(answer->Flags & reglink::CR_NO_ANSWER, 0u);
  EXPECT_GE(msSince(start), 1000);
  EXPECT_LT(msSince(start), 2500);
  link.CloseLink();
}

struct FaultCase {
  const char* name;
  sim::Fault fault;
  std::uint32_t flag;     // the link flag the answer must carry, or 0 for a clean answer
  const char* errorCode;  // expected ErrorCode when the answer is judged by it
  int minMs;              // the exchange cannot end sooner
};

// Test names in CTest show the case, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, TheLinkSeesWhatTheRegisterDid) {
  const auto& c = GetParam();
  sim::RegisterConfig config = registerAt(19200);
  config.fault = c.fault;
  config.errorCode = "0105";
  config.synPeriod = milliseconds(400);
  config.synDuration = milliseconds(1600);  // longer than the link's one second of patience
  config.slowDelay = milliseconds(700);
  sim::SimulatedRegister reg(config);
  reglink::RegisterLink link;
  ASSERT_NE(link.OpenLink(reg.portName().c_str(), 19200), -1);
  int status = 0;
  const auto start = Clock::now();
  const auto* answer = link.GetDiagnosticInfo(reglink::kRegisterPassword, &status);
  EXPECT_GE(msSince(start), c.minMs);
  const std::uint32_t linkFlags =
      reglink::CR_NO_ANSWER | reglink::CR_REJECTED | reglink::CR_BAD_CHECKSUM;
  EXPECT_EQ(answer->Flags & linkFlags, c.flag);
  if (c.errorCode != nullptr) {
    EXPECT_STREQ(answer->ErrorCode, c.errorCode);
  }
  link.CloseLink();
}

INSTANTIATE_TEST_SUITE_P(
    Misbehaviour, Faults,
    ::testing::Values(
        FaultCase{"Nak", sim::Fault::Nak, reglink::CR_REJECTED, nullptr, 0},
        FaultCase{"BadChecksum", sim::Fault::BadChecksum, reglink::CR_BAD_CHECKSUM, nullptr, 0},
        FaultCase{"ErrorCode", sim::Fault::ErrorCode, 0, "0105", 0},
        FaultCase{"GarbageBeforeFrame", sim::Fault::GarbageBeforeFrame, 0, "0000", 0},
        FaultCase{"SlowAnswer", sim::Fault::SlowAnswer, 0, "0000", 700},
        FaultCase{"SynKeepAliveBeyondASecond", sim::Fault::SynBeforeAnswer, 0, "0000", 1600}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(LinkAgainstSimulator, ARegisterThatAnswersLateIsNotFoundAtTheNextSpeed) {
  sim::RegisterConfig config = registerAt(9600);
  config.fault = sim::Fault::SlowAnswer;
  // After the attempt at 9600 has given up (a second of silence), with room on both sides: the
  // answer must also come after the next open has purged the line, which looks through /proc.
  config.slowDelay = milliseconds(1400);
  sim::SimulatedRegister reg(config);
  reglink::RegisterLink link;
  int status = 0;
  ASSERT_NE(link.OpenLink(reg.portName().c_str(), 9600), -1);
  EXPECT_EQ(link.GetDiagnosticInfo(reglink::kRegisterPassword, &status)->ExchangeEnd,
            reglink::EXCHANGE_SILENCE);
  link.CloseLink();
  ASSERT_NE(link.OpenLink(reg.portName().c_str(), 19200), -1);
  const auto* next = link.GetDiagnosticInfo(reglink::kRegisterPassword, &status);
  EXPECT_NE(next->Flags & reglink::CR_NO_ANSWER, 0u);
  EXPECT_EQ(next->ForeignFrames, 1u);  // the late answer came, and was set aside
  link.CloseLink();
}

TEST(LinkAgainstSimulator, PortWhoseOutputIsHeldEndsWithAWriteTimeout) {
  sim::SilentPort port;
  // On a pseudo-terminal only the slave side's own flow state holds its output (what an XOFF
  // does to a port with software flow control); the master's TCOOFF does not. A descriptor
  // opened before the link locks the port reaches it.
  const std::string path = "/dev/" + port.portName();
  const int holder = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  reglink::RegisterLink link;
  ASSERT_NE(link.OpenLink(port.portName().c_str(), 9600), -1);
  ASSERT_EQ(tcflow(holder, TCOOFF), 0);
  int status = 0;
  const auto start = Clock::now();
  const auto* answer = link.GetDiagnosticInfo(reglink::kRegisterPassword, &status);
  const long elapsed = msSince(start);
  EXPECT_EQ(answer->ExchangeEnd, reglink::EXCHANGE_WRITE_TIMEOUT);
  EXPECT_NE(answer->Flags & reglink::CR_NO_ANSWER, 0u);
  EXPECT_EQ(answer->DeviceError, platform::kErrorTimedOut);
  // Its bound: 17 bytes at 3 ms each and the slack; loose above, so a busy machine cannot fail it.
  EXPECT_GE(elapsed, reglink::kSendSlack.count());
  EXPECT_LT(elapsed, 3 * 17 + reglink::kSendSlack.count() + 1000);
  link.CloseLink();
  tcflow(holder, TCOON);
  ::close(holder);
}

TEST(LinkAgainstSimulator, WrongPasswordIsAnsweredWithItsCode) {
  sim::SimulatedRegister reg(registerAt(9600));
  reglink::RegisterLink link;
  ASSERT_NE(link.OpenLink(reg.portName().c_str(), 9600), -1);
  int status = 0;
  const auto* answer = link.GetDiagnosticInfo("111111", &status);
  EXPECT_EQ(answer->Flags & reglink::CR_NO_ANSWER, 0u);
  EXPECT_STREQ(answer->ErrorCode, "0006");
  link.CloseLink();
}

TEST(LinkAgainstSimulator, PortVanishingMidAnswerEndsTheExchangeQuickly) {
  sim::RegisterConfig config = registerAt(9600);
  config.fault = sim::Fault::VanishMidAnswer;
  sim::SimulatedRegister reg(config);
  reglink::RegisterLink link;
  ASSERT_NE(link.OpenLink(reg.portName().c_str(), 9600), -1);
  int status = 0;
  const auto start = Clock::now();
  const auto* answer = link.GetDiagnosticInfo(reglink::kRegisterPassword, &status);
  EXPECT_LT(msSince(start), 700);  // no second of silence: the failing reads end the wait
  EXPECT_NE(answer->Flags & reglink::CR_NO_ANSWER, 0u);
  EXPECT_GT(answer->RawAnswerLength, 0u);
  link.CloseLink();
}

TEST(LinkAgainstSimulator, SpeedChangeRoundTrip) {
  sim::RegisterConfig config = registerAt(9600);
  config.params = {3, 0x1A, 2, 0, 0x10, 5};
  sim::SimulatedRegister reg(config);
  reglink::RegisterLink link;
  const engine::SpeedChangeReport change =
      engine::changeSpeed(link, {reg.portName(), 9600, "38400"});
  EXPECT_TRUE(change.ok);
  EXPECT_EQ(reg.currentSpeed(), 38400);

  // From now on the register answers at the new speed only, with the same parameters.
  engine::PortReport report;
  EXPECT_EQ(searchSpeed(link, reg.portName(), report), 38400);
  ASSERT_NE(link.OpenLink(reg.portName().c_str(), 38400), -1);
  int status = 0;
  const auto* params = link.GetRegisterParams(reglink::kRegisterPassword, &status);
  ASSERT_GE(params->FieldCount, 7);
  EXPECT_STREQ(params->Fields[0], "38400");
  EXPECT_STREQ(params->Fields[1], "3");
  EXPECT_STREQ(params->Fields[2], "001A");
  EXPECT_STREQ(params->Fields[6], "05");
  link.CloseLink();
}

}  // namespace
