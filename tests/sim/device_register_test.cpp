#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "sim/frames.h"
#include "sim/simulated_register.h"

namespace {

// SOH LEN SEQ CMD TEXT ENQ BCC ETX, the length and the checksum counting LEN through ENQ.
std::string requestFrame(std::uint8_t seq, std::uint8_t command, const std::string& text) {
  std::string body;
  body += static_cast<char>(0x20 + 4 + text.size());
  body += static_cast<char>(seq);
  body += static_cast<char>(command);
  body += text;
  body += sim::kEnq;
  unsigned int sum = 0;
  for (const char c : body) sum += static_cast<unsigned char>(c);
  return sim::kSoh + body + sim::checksumDigits(sum) + sim::kEtx;
}

// The bytes up to and with the next ETX; empty when none comes within two seconds.
std::string answerFrom(int master) {
  std::string answer;
  while (answer.empty() || answer.back() != sim::kEtx) {
    pollfd entry{master, POLLIN, 0};
    if (poll(&entry, 1, 2000) <= 0) return {};
    char byte;
    if (::read(master, &byte, 1) != 1) return {};
    answer += byte;
  }
  return answer;
}

// The test's own pseudo-terminal stands in for a USB gadget's port: the register serves its
// slave side as an existing device, and the test is the tool on the master side.
class RegisterOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
  }
  // Sets the line the tool would: raw, at `speed`.
  void setLine(speed_t speed) const {
    termios tio{};
    ASSERT_EQ(tcgetattr(master_, &tio), 0);
    cfmakeraw(&tio);
    cfsetspeed(&tio, speed);
    ASSERT_EQ(tcsetattr(master_, TCSANOW, &tio), 0);
  }
  std::string ask(std::uint8_t seq, std::uint8_t command, const std::string& text) const {
    const std::string frame = requestFrame(seq, command, text);
    if (::write(master_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
      return {};
    return answerFrom(master_);
  }

  int master_ = -1;
  std::string slave_;
};

// A register that is USB itself (a CDC-ACM port) has no line speed: it answers at any.
TEST_F(RegisterOnDevice, AnswersAtAnyLineSpeedKeepsItsOwnAndTellsEachRequest) {
  std::mutex mutex;
  std::vector<int> heard;
  sim::RegisterConfig config;
  config.speed = 9600;
  config.onRequest = [&](std::uint8_t command) {
    const std::lock_guard lock(mutex);
    heard.push_back(command);
  };
  const sim::SimulatedRegister reg(config, slave_);
  EXPECT_EQ(reg.portName(), slave_);
  // The line is at neither the register's speed nor the one it is set to: it answers all the same.
  setLine(B4800);

  EXPECT_NE(ask(0x21, 0x28, "538164;").find("0000;9600;"), std::string::npos);
  EXPECT_NE(ask(0x22, 0x27, "538164;19200;1;1A;2;0;10;5;").find("0000;"), std::string::npos);
  // It takes the new speed after its answer has gone: the next answer comes after the switch.
  EXPECT_NE(ask(0x23, 0x28, "538164;").find("0000;19200;"), std::string::npos);
  EXPECT_EQ(reg.currentSpeed(), 19200);
  const std::lock_guard lock(mutex);
  EXPECT_EQ(heard, (std::vector<int>{0x28, 0x27, 0x28}));
}

// Behind an adapter that takes only 9600 the register hears the tool at 9600 alone: once told
// to move to 19200 it answers no more, as a register stranded by a speed its port cannot reach.
TEST_F(RegisterOnDevice, BehindAFixedSpeedAdapterIsStrandedByAnotherSpeed) {
  sim::RegisterConfig config;
  config.speed = 9600;
  config.lineTiming = false;
  const sim::SimulatedRegister reg(config, slave_, 9600);
  setLine(B4800);  // the host's setting, which never reaches the adapter's line

  EXPECT_NE(ask(0x21, 0x28, "538164;").find("0000;9600;"), std::string::npos);
  EXPECT_NE(ask(0x22, 0x27, "538164;19200;1;1A;2;0;10;5;").find("0000;"), std::string::npos);
  EXPECT_EQ(ask(0x23, 0x28, "538164;"), "");
}

TEST(RegisterOnMissingDevice, IsRefusedAtOnce) {
  EXPECT_THROW(sim::SimulatedRegister(sim::RegisterConfig{}, "/dev/speedconf-no-such-device"),
               std::system_error);
}

}  // namespace
