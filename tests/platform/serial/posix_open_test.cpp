/*
 * Covers opening and closing POSIX serial ports on pseudo-terminals: exclusive hold, flock
 * conflicts, and UUCP lock files in the fixture's private lock directory. It also checks how a
 * lock file left in many layouts by other programs is judged. Forked children hold ports and are
 * killed by signals, to prove the port code gives back the line settings, lock files and exclusive
 * flag on termination. A pipe tells the parent when a child has opened, and the parent then
 * inspects the port from outside.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "pty_fixture.h"

namespace {

using platform::SysError;

TEST_F(PtyTest, OpenPortIsHeldUntilClosed) {
  auto first = openDevice();
  ASSERT_NE(first, nullptr);
  SysError error = platform::kSuccess;
  EXPECT_EQ(openDevice(error), nullptr);
  EXPECT_EQ(error, static_cast<SysError>(EBUSY));

  EXPECT_EQ(first->close(), platform::kSuccess);
  EXPECT_NE(openDevice(), nullptr);
}

// A flock held through a different descriptor to the same device is enough to make the open report
// EBUSY.
TEST_F(PtyTest, FlockFromAnotherHolderMakesThePortBusy) {
  const int holder = ::open(devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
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

// lockFileOwner must name this process while the port is open. Both close and destroying the
// handle must remove the file.
TEST_F(PtyTest, OurLockFileNamesUsWhileThePortIsOpen) {
  auto device = openDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(lockFileOwner(), getpid());
  EXPECT_EQ(device->close(), platform::kSuccess);
  EXPECT_FALSE(std::filesystem::exists(lockFilePath()));

  device = openDevice();
  EXPECT_EQ(lockFileOwner(), getpid());
  device.reset();  // closed by its end
  EXPECT_FALSE(std::filesystem::exists(lockFilePath()));
}

// A program ended by a signal in the middle of its work leaves the port as a close would: no
// lock file of ours, the line as it was found, and no exclusive flag.
TEST_F(PtyTest, TerminationBySignalRemovesOurLockFileAndGivesTheLineBack) {
  termios before{};
  // Taken before any child opens the port, so the state after each signal can be compared against
  // it.
  ASSERT_EQ(tcgetattr(pty_.fd(), &before), 0);  // a fresh terminal: line editing, echo
  for (const int signal :
       {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU}) {
    SCOPED_TRACE(strsignal(signal));
    // A signal this test was started with ignored (nohup) would end nothing.
    struct sigaction inherited {};
    ASSERT_EQ(sigaction(signal, nullptr, &inherited), 0);
    if (inherited.sa_handler == SIG_IGN) continue;
    // The child writes one byte once its open has finished, so the parent never inspects the port
    // too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      // The limit keeps these signals from leaving core files.
      const rlimit noCore{0, 0};  // SIGQUIT and SIGXCPU dump core by default
      setrlimit(RLIMIT_CORE, &noCore);
      SysError error = platform::kSuccess;
      const auto device = ports_->open(devicePath(), error);
      (void)!::write(ready[1], device ? "y" : "n", 1);
      // Blocks until the parent's signal ends the process, so the port stays held while the parent
      // checks it.
      pause();
      _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    EXPECT_EQ(lockFileOwner(), child);
    termios during{};
    ASSERT_EQ(tcgetattr(pty_.fd(), &during), 0);
    // The line differs while the child holds the port and must match again after the signal.
    EXPECT_FALSE(sameLine(before, during));  // raw mode while the port is ours
    EXPECT_TRUE(exclusiveFlagSet());
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must really die by the signal, so the cleanup seen below runs within termination
    // by that signal rather than at a normal exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(std::filesystem::exists(lockFilePath()));
    termios after{};
    ASSERT_EQ(tcgetattr(pty_.fd(), &after), 0);
    EXPECT_TRUE(sameLine(before, after));
    EXPECT_FALSE(exclusiveFlagSet());
    ::close(ready[0]);
    ::close(ready[1]);
  }
}

// A scan holds as many ports as the descriptors allow; a signal puts every one of them right.
TEST_F(PtyTest, TerminationBySignalPutsRightEveryPortHeld) {
  struct sigaction inherited {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &inherited), 0);
  if (inherited.sa_handler == SIG_IGN) GTEST_SKIP() << "started with SIGTERM ignored";
  // 150 pseudo-terminals, each with its saved termios, are all opened by one child.
  constexpr int kPorts = 150;  // more than a first block of room holds
  std::vector<std::unique_ptr<testsupport::PtyMaster>> ptys;
  std::vector<termios> before(kPorts);
  for (int i = 0; i < kPorts; ++i) {
    ptys.push_back(std::make_unique<testsupport::PtyMaster>());
    ASSERT_EQ(tcgetattr(ptys.back()->fd(), &before[i]), 0);
  }
  // Counts only files whose names begin with "LCK..", the lock files made for these ports.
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
      // One failed open reports "n" and exits, so the parent never waits on a child that cannot
      // answer.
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
  // Counted before the kill, while all ports are still held.
  const std::size_t held = lockFiles();
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checked only after the child is killed and reaped, so a failure here cannot leave it paused.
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

// Returns the id of a child that has exited and been reaped.
pid_t finishedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

std::string printed(const char* format, pid_t pid) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<int>(pid));
  return text;
}

// What a lock file holds; empty for one that does not read (a directory).
std::string fileBytes(const std::string& path) {
  // Reads at most 128 bytes. A failed open or read gives an empty string.
  char bytes[128];
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t size = fd < 0 ? 0 : ::read(fd, bytes, sizeof bytes);
  if (fd >= 0) ::close(fd);
  return std::string(bytes, size > 0 ? static_cast<std::size_t>(size) : 0);
}

// Lock files as other programs leave them. Only a file whose process is provably gone is taken
// over; every other file holds the port and stays as it was.
TEST_F(PtyTest, ALockFileInAnyLayoutHoldsThePortWhileItsOwnerMayLive) {
  enum class Owner { Us, Gone, Init };
  enum Verdict { HeldByOwner, HeldByNobodyKnown, TakenOver };
  struct Case {
    const char* name;
    Owner owner;
    std::function<std::string(pid_t)> content;  // nothing: a directory, which cannot be read
    bool numbered;                              // the device-number form LCK.MMM.mmm
    Verdict verdict;
  };
  const auto format = [](const char* text) {
    return [text](pid_t pid) { return printed(text, pid); };
  };
  // The pid as four raw bytes in host order, with no text.
  const auto binary = [](pid_t pid) {
    const std::int32_t number = pid;
    return std::string(reinterpret_cast<const char*>(&number), sizeof number);
  };
  const auto fixed = [](const char* text) { return [text](pid_t) { return std::string(text); }; };
  const Case cases[] = {
      {"padded", Owner::Us, format("%10d\n"), false, HeldByOwner},
      {"plain, no line end", Owner::Us, format("%d"), false, HeldByOwner},
      {"with text after it", Owner::Us, format("%10d minicom user\n"), false, HeldByOwner},
      {"a second line", Owner::Us, format("%d\nminicom\n"), false, HeldByOwner},
      {"old five digits", Owner::Us, format("%05d\n"), false, HeldByOwner},
      {"binary", Owner::Us, binary, false, HeldByOwner},
      {"another user's process", Owner::Init, format("%10d\n"), false, HeldByOwner},
      {"empty", Owner::Us, fixed(""), false, HeldByNobodyKnown},
      {"no number", Owner::Us, fixed("minicom\n"), false, HeldByNobodyKnown},
      {"unreadable", Owner::Us, nullptr, false, HeldByNobodyKnown},
      {"device numbers", Owner::Us, format("%10d\n"), true, HeldByOwner},
      {"stale, padded", Owner::Gone, format("%10d\n"), false, TakenOver},
      {"stale, with text", Owner::Gone, format("%d minicom user\n"), false, TakenOver},
      {"stale, binary", Owner::Gone, binary, false, TakenOver},
  };
  struct stat node {};
  ASSERT_EQ(::stat(devicePath().c_str(), &node), 0);
  // The device-number lock name pads the major and minor numbers to three digits each.
  char numbered[64];
  std::snprintf(numbered, sizeof numbered, "/LCK.%03u.%03u", major(node.st_rdev),
                minor(node.st_rdev));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Init, pid 1, stands for a live process owned by another user.
    const pid_t owner = c.owner == Owner::Us     ? getpid()
                        : c.owner == Owner::Gone ? finishedProcess()
                                                 : 1;
    const std::string path = c.numbered ? lockDir_ + numbered : lockFilePath();
    if (c.content) {
      std::ofstream(path, std::ios::binary) << c.content(owner);
    } else {
      std::filesystem::create_directory(path);
    }
    // Saved so that a lock file left to its holder can be checked for being unchanged byte for
    // byte.
    const std::string before = fileBytes(path);

    const bool held = c.verdict != TakenOver;
    SysError error = platform::kSuccess;
    auto device = openDevice(error);
    EXPECT_EQ(device == nullptr, held);
    EXPECT_EQ(error, held ? static_cast<SysError>(EBUSY) : platform::kSuccess);
    EXPECT_TRUE(std::filesystem::exists(path));
    if (held) {
      EXPECT_EQ(fileBytes(path), before);
      // A refused open must send nothing down the line to the peer.
      EXPECT_EQ(readMaster(), "");
      const auto holders = ports_->holders(devicePath());
      // HeldByOwner reports its pid as the one holder. A file with no readable number reports no
      // holder yet still blocks the open.
      ASSERT_EQ(holders.size(), c.verdict == HeldByOwner ? 1u : 0u);
      if (!holders.empty()) {
        EXPECT_EQ(holders[0].pid, owner);
      }
    } else {
      EXPECT_EQ(lockFileOwner(), getpid());
    }
    // The device is released before the lock path is removed, so the next case starts with no lock
    // file.
    device.reset();
    std::filesystem::remove_all(path);
  }
}

TEST_F(PtyTest, ClosedDeviceFailsEveryCall) {
  auto device = openDevice();
  ASSERT_EQ(device->close(), platform::kSuccess);
  char byte = 0;
  std::uint32_t count = 0;
  platform::LineSettings settings;
  // Once closed, each call fails with EBADF, including a second close.
  EXPECT_EQ(device->read(&byte, 1, count), static_cast<SysError>(EBADF));
  EXPECT_EQ(device->write(&byte, 1, count), static_cast<SysError>(EBADF));
  EXPECT_EQ(device->getCommState(settings), static_cast<SysError>(EBADF));
  EXPECT_EQ(device->escape(platform::kEscapeSetDtr), static_cast<SysError>(EBADF));
  EXPECT_EQ(device->close(), static_cast<SysError>(EBADF));
}

}  // namespace
