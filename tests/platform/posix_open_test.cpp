/*
 * Opens serial devices on pseudo terminals through the PtyTest fixture and checks how a port is
 * held. A second open, an flock from another descriptor, or a lock file naming a live process
 * makes the port busy, while our own lock file names this process until close. Forked children
 * hold ports and are killed by signals, to show that the lock files go and the line settings come
 * back. A closed device answers every call with EBADF.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "pty_fixture.h"

namespace {

using platform::SysError;

TEST_F(PtyTest, OpenPortIsHeldUntilClosed) {
  auto first = openDevice();
  ASSERT_NE(first, nullptr);
  SysError error = platform::kSuccess;
  // While the first device is open, a second open fails with EBUSY.
  EXPECT_EQ(openDevice(error), nullptr);
  EXPECT_EQ(error, static_cast<SysError>(EBUSY));

  EXPECT_EQ(first->close(), platform::kSuccess);
  EXPECT_NE(openDevice(), nullptr);
}

TEST_F(PtyTest, FlockFromAnotherHolderMakesThePortBusy) {
  const int holder = ::open(devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // A non-blocking exclusive flock from an outside descriptor, held until the end of the test.
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  SysError error = platform::kSuccess;
  EXPECT_EQ(openDevice(error), nullptr);
  EXPECT_EQ(error, static_cast<SysError>(EBUSY));
  ::close(holder);
}

TEST_F(PtyTest, MissingDeviceFailsWithItsErrorNumber) {
  SysError error = platform::kSuccess;
  EXPECT_EQ(ports_->open("/dev/pts/no-such-port", error), nullptr);
  EXPECT_EQ(error, static_cast<SysError>(ENOENT));
}

TEST_F(PtyTest, OurLockFileNamesUsWhileThePortIsOpen) {
  auto device = openDevice();
  ASSERT_NE(device, nullptr);
  // The lock file holds our PID while the port is open, and is removed by close and by the
  // device's destruction alike.
  EXPECT_EQ(lockFileOwner(), getpid());
  EXPECT_EQ(device->close(), platform::kSuccess);
  EXPECT_FALSE(std::filesystem::exists(lockFilePath()));

  device = openDevice();
  EXPECT_EQ(lockFileOwner(), getpid());
  device.reset();  // closed by its end
  EXPECT_FALSE(std::filesystem::exists(lockFilePath()));
}

// A program ended by a signal in the middle of its work leaves the port as a close would: no
// lock file of ours, and the line as it was found.
TEST_F(PtyTest, TerminationBySignalRemovesOurLockFileAndGivesTheLineBack) {
  termios before{};
  ASSERT_EQ(tcgetattr(pty_.fd(), &before), 0);  // a fresh terminal: line editing, echo
  // For each signal a child opens the port, reports over the pipe and waits in pause. The parent
  // checks the lock file and the raw line, then kills the child and checks that both are undone.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    // A signal this test was started with ignored (nohup) would end nothing.
    struct sigaction inherited {};
    ASSERT_EQ(sigaction(signal, nullptr, &inherited), 0);
    if (inherited.sa_handler == SIG_IGN) continue;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      SysError error = platform::kSuccess;
      const auto device = ports_->open(devicePath(), error);
      (void)!::write(ready[1], device ? "y" : "n", 1);
      pause();
      // _exit keeps the child from running the test framework's exit handlers.
      _exit(0);
    }
    char answer = 0;
    // Waiting for the child's byte keeps the kill from arriving before the open has finished.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    EXPECT_EQ(lockFileOwner(), child);
    termios during{};
    ASSERT_EQ(tcgetattr(pty_.fd(), &during), 0);
    EXPECT_FALSE(sameLine(before, during));  // raw mode while the port is ours
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must die by the signal itself, so what is checked next is what a death by that
    // signal leaves behind.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(std::filesystem::exists(lockFilePath()));
    termios after{};
    ASSERT_EQ(tcgetattr(pty_.fd(), &after), 0);
    EXPECT_TRUE(sameLine(before, after));
    ::close(ready[0]);
    ::close(ready[1]);
  }
}

// A scan holds as many ports as the descriptors allow; a signal puts every one of them right.
TEST_F(PtyTest, TerminationBySignalPutsRightEveryPortHeld) {
  struct sigaction inherited {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &inherited), 0);
  if (inherited.sa_handler == SIG_IGN) GTEST_SKIP() << "started with SIGTERM ignored";
  constexpr int kPorts = 150;  // more than a first block of room holds
  std::vector<std::unique_ptr<testsupport::PtyMaster>> ptys;
  std::vector<termios> before(kPorts);
  for (int i = 0; i < kPorts; ++i) {
    ptys.push_back(std::make_unique<testsupport::PtyMaster>());
    ASSERT_EQ(tcgetattr(ptys.back()->fd(), &before[i]), 0);
  }
  // Counts the entries in the fixture's lock directory whose names start with LCK..
  const auto lockFiles = [&] {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(lockDir_)) {
      count += entry.path().filename().string().starts_with("LCK..");
    }
    return count;
  };
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    std::vector<std::unique_ptr<platform::SerialDevice>> devices;
    for (const auto& pty : ptys) {
      SysError error = platform::kSuccess;
      if (!devices.emplace_back(ports_->open(pty->devicePath(), error))) {
        (void)!::write(ready[1], "n", 1);
        _exit(1);
      }
    }
    (void)!::write(ready[1], "y", 1);
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  // Counted before the kill, while the child still holds every port.
  const std::size_t held = lockFiles();
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checked only after the kill and wait, so this assertion cannot return while the child still
  // sits in pause.
  ASSERT_EQ(answer, 'y');
  EXPECT_EQ(held, static_cast<std::size_t>(kPorts));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(lockFiles(), 0u);
  for (int i = 0; i < kPorts; ++i) {
    termios after{};
    ASSERT_EQ(tcgetattr(ptys[i]->fd(), &after), 0);
    EXPECT_TRUE(sameLine(before[i], after)) << ptys[i]->name();
  }
  ::close(ready[0]);
  ::close(ready[1]);
}

// Returns the PID of a child that has exited and been reaped, for a lock file whose owner is gone.
pid_t finishedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// Lock file contents in the formats other programs leave behind.
struct LockFileCase {
  const char* name;
  bool live;    // the owner is this test process
  bool binary;  // 4-byte PID instead of ten ASCII digits
  bool held;
};

// Test names in CTest show the case, not its bytes.
void PrintTo(const LockFileCase& c, std::ostream* os) { *os << c.name; }

class UucpLockTest : public PtyTest, public ::testing::WithParamInterface<LockFileCase> {};

TEST_P(UucpLockTest, OnlyALiveOwnerHoldsThePort) {
  const auto& c = GetParam();
  // A live case names this test process; a stale case names the reaped child.
  const pid_t owner = c.live ? getpid() : finishedProcess();
  std::ofstream file(lockFilePath(), std::ios::binary);
  if (c.binary) {
    const std::int32_t pid = owner;
    file.write(reinterpret_cast<const char*>(&pid), sizeof pid);
  } else {
    char text[16];
    // The ASCII form is the PID right-aligned in ten characters, then a newline; the binary form
    // is the PID's raw four bytes.
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(owner));
    file << text;
  }
  file.close();

  SysError error = platform::kSuccess;
  auto device = openDevice(error);
  // A live owner in either form makes the open fail with EBUSY; a stale ASCII file lets the open
  // succeed with no error.
  EXPECT_EQ(device == nullptr, c.held);
  EXPECT_EQ(error, c.held ? static_cast<SysError>(EBUSY) : platform::kSuccess);
  // A stale file is taken over; a live one stays as it was.
  EXPECT_TRUE(std::filesystem::exists(lockFilePath()));
  if (!c.held) {
    EXPECT_EQ(lockFileOwner(), getpid());
  }
}

INSTANTIATE_TEST_SUITE_P(LockFiles, UucpLockTest,
                         ::testing::Values(LockFileCase{"LiveAscii", true, false, true},
                                           LockFileCase{"LiveBinary", true, true, true},
                                           LockFileCase{"StaleAscii", false, false, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PtyTest, ClosedDeviceFailsEveryCall) {
  auto device = openDevice();
  // After close, reads, writes, settings queries, escapes and even a second close all return
  // EBADF.
  ASSERT_EQ(device->close(), platform::kSuccess);
  char byte = 0;
  std::uint32_t count = 0;
  platform::LineSettings settings;
  EXPECT_EQ(device->read(&byte, 1, count), static_cast<SysError>(EBADF));
  EXPECT_EQ(device->write(&byte, 1, count), static_cast<SysError>(EBADF));
  EXPECT_EQ(device->getCommState(settings), static_cast<SysError>(EBADF));
  EXPECT_EQ(device->escape(platform::kEscapeSetDtr), static_cast<SysError>(EBADF));
  EXPECT_EQ(device->close(), static_cast<SysError>(EBADF));
}

}  // namespace
