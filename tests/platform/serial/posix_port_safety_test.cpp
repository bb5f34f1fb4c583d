#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <thread>
#include <vector>

#include "platform/serial/line_notice.h"
#include "platform/serial/port_open_failure.h"
#include "port_holders.h"
#include "port_target.h"
#include "port_watch.h"
#include "process_table.h"
#include "pty_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::PortOpenReason;
using platform::SysError;

// Things under a device name that are no serial port: each is refused before it is locked,
// opened or written.
TEST_F(PtyTest, WhatIsNoSerialPortIsRefusedUntouched) {
  const fs::path dir = fs::path(lockDir_).parent_path() / ("not-ports-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "file") << "kept";
  fs::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const int fifoReader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  fs::create_symlink(dir / "file", dir / "link-to-file");

  const std::vector<std::string> paths = {(dir / "file").string(),
                                          (dir / "folder").string(),
                                          (dir / "fifo").string(),
                                          (dir / "link-to-file").string(),
                                          "/dev/null",
                                          "/dev/ptmx",
                                          "/dev/tty"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    SysError error = platform::kSuccess;
    EXPECT_EQ(ports_->open(path, error), nullptr);
    EXPECT_EQ(error, platform::kErrorNotSerialPort);
    EXPECT_EQ(platform::portOpenReason(error), PortOpenReason::NotSerialPort);
    EXPECT_TRUE(fs::is_empty(lockDir_));
  }
  EXPECT_EQ(platform::systemErrorText(platform::kErrorNotSerialPort), "Not a serial port");
  std::string content;
  std::ifstream(dir / "file") >> content;
  EXPECT_EQ(content, "kept");
  char byte = 0;
  EXPECT_LE(::read(fifoReader, &byte, 1), 0);
  ::close(fifoReader);
  fs::remove_all(dir);
}

TEST_F(PtyTest, ASymlinkOpensTheDeviceItLeadsTo) {
  const fs::path link = fs::path(lockDir_).parent_path() / ("by-id-" + std::to_string(getpid()));
  fs::create_symlink(devicePath(), link);
  SysError error = platform::kSuccess;
  auto device = ports_->open(link.string(), error);
  EXPECT_NE(device, nullptr) << platform::systemErrorText(error);
  EXPECT_TRUE(fs::exists(lockFilePath()));  // named after the device, not the link
  fs::remove(link);
}

TEST_F(PtyTest, TheLineGetsBackTheSettingsItHadAtOpen) {
  termios before{};
  ASSERT_EQ(tcgetattr(pty_.fd(), &before), 0);  // a fresh terminal: line editing, echo
  auto device = openDevice();
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->setCommState(platform::LineSettings{115200, 8, 0, 2, 1, 2, true}),
            platform::kSuccess);
  termios during{};
  ASSERT_EQ(tcgetattr(pty_.fd(), &during), 0);
  EXPECT_FALSE(sameLine(before, during));
  ASSERT_EQ(device->close(), platform::kSuccess);
  termios after{};
  ASSERT_EQ(tcgetattr(pty_.fd(), &after), 0);
  EXPECT_TRUE(sameLine(before, after));
}

// Every way an open fails names its reason. Each case runs in a child of its own, which may
// drop privileges or run out of descriptors; its exit status is the reason, 99 for success.
TEST_F(PtyTest, OpenFailuresSayWhy) {
  const passwd* nobody = getpwnam("nobody");
  struct Case {
    const char* name;
    std::function<bool()> prepare;  // false: the case cannot run here
    std::string path;
    PortOpenReason reason;
  };
  std::unique_ptr<platform::SerialDevice> first;
  const Case cases[] = {
      {"absent", [] { return true; }, "/dev/pts/no-such-port", PortOpenReason::Absent},
      {"not a serial port", [] { return true; }, "/dev/null", PortOpenReason::NotSerialPort},
      {"busy", [&] { return (first = openDevice()) != nullptr; }, devicePath(),
       PortOpenReason::Busy},
      {"permission denied",
       [&] {
         return nobody != nullptr && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
       },
       devicePath(), PortOpenReason::PermissionDenied},
      {"out of resources",
       [&] {
         // The sanitizers' first type checks on the way through an open need descriptors of
         // their own: a first open makes them while there are some.
         SysError warmUp = platform::kSuccess;
         if (ports_->open(devicePath(), warmUp) == nullptr) return false;
         const int next = dup(0);
         close(next);
         const rlimit limit{static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
         return setrlimit(RLIMIT_NOFILE, &limit) == 0;
       },
       devicePath(), PortOpenReason::OutOfResources},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int status = inChild([&] {
      if (!c.prepare()) return 98;
      SysError error = platform::kSuccess;
      const bool opened = ports_->open(c.path, error) != nullptr;
      first.reset();  // its exclusive flag goes with it, as the next case needs
      return opened ? 99 : static_cast<int>(platform::portOpenReason(error));
    });
    if (status == 98) {
      std::cout << "[ SKIPPED  ] " << c.name << ": needs root and the user nobody\n";
      continue;
    }
    EXPECT_EQ(status, static_cast<int>(c.reason));
  }
  EXPECT_NE(platform::portOpenFailureText(EACCES).find("dialout"), std::string::npos);
}

// A child process that does something to the port and then waits to be killed, named "holder".
class Holder {
 public:
  explicit Holder(const std::function<void()>& hold) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_NAME, "holder");
      hold();
      (void)!::write(ready[1], "!", 1);
      pause();
      _exit(0);
    }
    char signal = 0;
    EXPECT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~Holder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A child holds the port one way or another: the port is busy, nothing reaches the line, its
// settings stay, and the holders name the child.
TEST_F(PtyTest, APortAnotherProcessHoldsIsBusyAndUntouched) {
  const auto openSlave = [&] { return ::open(devicePath().c_str(), O_RDWR | O_NOCTTY); };
  struct Case {
    const char* name;
    std::function<void()> hold;
  };
  const Case cases[] = {
      {"lock file", [&] { std::ofstream(lockFilePath()) << std::setw(10) << getpid() << '\n'; }},
      {"flock", [&] { flock(openSlave(), LOCK_EX); }},
      {"open descriptor", [&] { openSlave(); }},
      {"exclusive", [&] { ioctl(openSlave(), TIOCEXCL); }},
  };
  termios before{};
  ASSERT_EQ(tcgetattr(pty_.fd(), &before), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Holder holder(c.hold);

    SysError error = platform::kSuccess;
    EXPECT_EQ(ports_->open(devicePath(), error), nullptr);
    EXPECT_EQ(platform::portOpenReason(error), PortOpenReason::Busy);
    const std::vector<platform::PortHolder> holders = ports_->holders(devicePath());
    EXPECT_EQ(holders, (std::vector<platform::PortHolder>{{holder.pid(), "holder"}}));
    EXPECT_EQ(platform::portOpenFailureText(error, holders),
              "held by " + std::to_string(holder.pid()) + " (holder)");
    EXPECT_EQ(readMaster(), "");
    termios after{};
    ASSERT_EQ(tcgetattr(pty_.fd(), &after), 0);
    EXPECT_TRUE(sameLine(before, after));
    fs::remove(lockFilePath());
  }
}

// Other programs share the till in ways of their own: tests where holders are found by what
// they hold, whatever path, user or PID namespace they come from.
class SharedTillTest : public PtyTest {
 protected:
  termios line() const {
    termios now{};
    EXPECT_EQ(tcgetattr(pty_.fd(), &now), 0);
    return now;
  }
  // Opening fails as busy; nothing reached the line and its settings are still `before`.
  void expectBusyAndUntouched(const termios& before) {
    SysError error = platform::kSuccess;
    EXPECT_EQ(ports_->open(devicePath(), error), nullptr);
    EXPECT_EQ(platform::portOpenReason(error), PortOpenReason::Busy)
        << platform::systemErrorText(error);
    EXPECT_EQ(readMaster(), "");
    EXPECT_TRUE(sameLine(before, line()));
  }
  static bool asNobody() {
    const passwd* nobody = getpwnam("nobody");
    return nobody != nullptr && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
  }
};

// A holder that reached the line by another path (a chroot, or a container given /dev/pts or
// /dev by a bind mount) is found by the device it has open, not by the text of its link.
TEST_F(SharedTillTest, AHolderThatReachedThePortByAnotherPathIsFound) {
  if (geteuid() != 0 || inChild([] { return unshare(CLONE_NEWNS) == 0 ? 0 : 1; }) != 0)
    GTEST_SKIP() << "needs a mount namespace of its own (root)";
  const fs::path alias = fs::path(lockDir_) / "pts";
  fs::create_directory(alias);
  const fs::path aliasPath = alias / fs::path(devicePath()).filename();
  const termios before = line();
  {
    const Holder holder([&] {
      // The alias is the holder's alone: its namespace is private.
      if (unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("/dev/pts", alias.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          ::open(aliasPath.c_str(), O_RDWR | O_NOCTTY) < 0)
        _exit(1);
    });
    expectBusyAndUntouched(before);
    EXPECT_EQ(ports_->holders(devicePath()),
              (std::vector<platform::PortHolder>{{holder.pid(), "holder"}}));
  }
  EXPECT_NE(openDevice(), nullptr);
}

// A search opens and closes a port once per speed; one look at the holders serves those reopens
// while nobody else opens the line. Another process that opens it between our close and reopen is
// seen, and a look that found a holder is not kept once the holder has gone.
TEST_F(SharedTillTest, OneLookServesOurReopensUntilAnotherProcessOpensTheLine) {
  using platform::posix::processTablePasses;
  ASSERT_NE(openDevice(), nullptr);
  const std::uint64_t looked = processTablePasses();
  for (int reopen = 0; reopen < 5; ++reopen) ASSERT_NE(openDevice(), nullptr);
  EXPECT_EQ(processTablePasses(), looked);

  const termios before = line();
  {
    const Holder holder([&] { ::open(devicePath().c_str(), O_RDWR | O_NOCTTY); });
    expectBusyAndUntouched(before);
    expectBusyAndUntouched(before);
  }
  EXPECT_NE(openDevice(), nullptr);
  const std::uint64_t lookedAgain = processTablePasses();
  EXPECT_EQ(lookedAgain, looked + 3);
  ASSERT_NE(openDevice(), nullptr);
  EXPECT_EQ(processTablePasses(), lookedAgain);
}

// A scan makes ready every port before the first opens: the searches, each on a thread of its
// own and each opening its port once per speed, share one pass (the sanitizer builds watch the
// shared state).
TEST_F(PtyTest, PortsPreparedTogetherShareOnePass) {
  std::vector<std::unique_ptr<testsupport::PtyMaster>> others(7);
  std::vector<std::string> paths = {devicePath()};
  for (auto& other : others) {
    other = std::make_unique<testsupport::PtyMaster>();
    paths.push_back(other->devicePath());
  }
  for (const std::string& path : paths) ports_->prepare(path);
  const std::uint64_t before = platform::posix::processTablePasses();
  std::vector<std::thread> searches;
  for (const std::string& path : paths) {
    searches.emplace_back([&, path] {
      for (int speed = 0; speed < 6; ++speed) {
        SysError error = platform::kSuccess;
        EXPECT_NE(ports_->open(path, error), nullptr) << platform::systemErrorText(error);
      }
    });
  }
  for (std::thread& search : searches) search.join();
  EXPECT_EQ(platform::posix::processTablePasses(), before + 1);
}

// Without inotify (or a watch on the node) nothing tells our reopens from others' opens: each
// open looks afresh.
TEST_F(PtyTest, WithoutAWatchEveryOpenLooksAfresh) {
  platform::posix::PortWatch unwatched(-1);
  platform::posix::PosixSerialPorts ports(lockDir_, unwatched);
  for (int open = 0; open < 3; ++open) {
    const std::uint64_t before = platform::posix::processTablePasses();
    SysError error = platform::kSuccess;
    EXPECT_NE(ports.open(devicePath(), error), nullptr) << platform::systemErrorText(error);
    EXPECT_EQ(platform::posix::processTablePasses(), before + 1);
  }
}

// A record lock (fcntl, lockf, an open file description's lock) of another user's program: its
// descriptors are not ours to see, the kernel's table of locks is, and the port is busy.
TEST_F(SharedTillTest, ARecordLockOfAnotherUserKeepsThePort) {
  if (geteuid() != 0 || getpwnam("nobody") == nullptr)
    GTEST_SKIP() << "needs root and the user nobody";
  ASSERT_EQ(chmod(devicePath().c_str(), 0666), 0);
  ASSERT_EQ(chmod(lockDir_.c_str(), 0777), 0);
  const auto lockWith = [&](int command) {
    return [&, command] {
      const int fd = ::open(devicePath().c_str(), O_RDWR | O_NOCTTY);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (fcntl(fd, command, &lock) != 0) _exit(1);
    };
  };
  const struct {
    const char* name;
    std::function<void()> hold;
  } cases[] = {
      {"fcntl", lockWith(F_SETLK)},
      {"open file description", lockWith(F_OFD_SETLK)},
      {"lockf", [&] { lockf(::open(devicePath().c_str(), O_RDWR | O_NOCTTY), F_TLOCK, 0); }},
  };
  const termios before = line();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Holder holder(c.hold);
    const int status = inChild([&] {
      if (!asNobody()) return 3;
      SysError error = platform::kSuccess;
      if (ports_->open(devicePath(), error) != nullptr) return 1;
      return platform::portOpenReason(error) == PortOpenReason::Busy ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readMaster(), "");
    EXPECT_TRUE(sameLine(before, line()));
  }
}

// A lock file whose PID is no process here while a process has the line: a program in another
// PID namespace (a container sharing the lock directory). The file stays and the port is busy;
// of the lock's owner nothing is known.
TEST_F(SharedTillTest, ALockFromAnotherPidNamespaceHoldsWhileTheLineIsHeld) {
  pid_t unseen = 4194303;  // the largest PID a kernel gives
  while (kill(unseen, 0) == 0 || errno != ESRCH) --unseen;
  std::ofstream(lockFilePath()) << std::setw(10) << unseen << '\n';
  const termios before = line();
  {
    const Holder holder([&] { ::open(devicePath().c_str(), O_RDWR | O_NOCTTY); });
    expectBusyAndUntouched(before);
    EXPECT_EQ(lockFileOwner(), unseen);
    EXPECT_EQ(platform::portOpenFailureText(platform::kErrorBusy, ports_->holders(devicePath())),
              "held by " + std::to_string(unseen) + " (lock file of a process not seen here), " +
                  std::to_string(holder.pid()) + " (holder)");
  }
  // With nobody on the line the file is stale after all.
  const auto device = openDevice();
  EXPECT_NE(device, nullptr);
  EXPECT_EQ(lockFileOwner(), getpid());
}

// A run killed outright (SIGKILL, the out-of-memory killer) leaves its lock file and, on a
// pseudo-terminal, the exclusive flag. With its lock file as proof and nobody on the line, the
// next run clears the flag, says so, and leaves the line free when it closes.
TEST_F(SharedTillTest, WhatAKilledRunLeftIsClearedAndSaid) {
  if (geteuid() != 0) GTEST_SKIP() << "only root opens a line whose exclusive flag is set";
  pid_t killed = 0;
  {
    const Holder run([&] {
      SysError error = platform::kSuccess;
      if (ports_->open(devicePath(), error).release() == nullptr) _exit(1);
    });
    killed = run.pid();
  }
  ASSERT_EQ(lockFileOwner(), killed);
  ASSERT_TRUE(exclusiveFlagSet());

  testing::internal::CaptureStderr();
  auto device = openDevice();
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(device, nullptr);
  EXPECT_NE(said.find(devicePath() + ": cleared the exclusive flag left by process " +
                      std::to_string(killed) + ", which has ended"),
            std::string::npos)
      << said;
  EXPECT_EQ(lockFileOwner(), getpid());
  ASSERT_EQ(device->close(), platform::kSuccess);
  EXPECT_FALSE(exclusiveFlagSet());
  EXPECT_FALSE(fs::exists(lockFilePath()));
}

// TIOCEXCL outlives the descriptor that set it. Set by a process that is gone, or one that
// /proc does not show, it still keeps the port, root included, and it stays set: only our own
// is ours to clear.
TEST_F(PtyTest, AnExclusiveFlagSetByAnotherProcessKeepsThePortAndStays) {
  const int other = ::open(devicePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
  ::close(other);
  ASSERT_TRUE(exclusiveFlagSet());

  SysError error = platform::kSuccess;
  EXPECT_EQ(ports_->open(devicePath(), error), nullptr);
  EXPECT_EQ(error, platform::kErrorHeldExclusively);
  EXPECT_EQ(platform::portOpenReason(error), PortOpenReason::Busy);
  EXPECT_EQ(platform::portOpenFailureText(error, ports_->holders(devicePath())),
            "held exclusively by another process");
  EXPECT_EQ(readMaster(), "");
  EXPECT_TRUE(exclusiveFlagSet());
  EXPECT_TRUE(fs::is_empty(lockDir_));
}

TEST_F(PtyTest, OurOwnExclusiveFlagGoesWithTheClose) {
  auto device = openDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(exclusiveFlagSet());
  ASSERT_EQ(device->close(), platform::kSuccess);
  EXPECT_FALSE(exclusiveFlagSet());
}

// What close could not undo is said, with the port's name, not lost: here a lock file of ours
// that something replaced with a directory, so that unlink fails.
TEST_F(PtyTest, ALockFileThatCannotBeRemovedIsSaid) {
  std::vector<std::string> said;
  platform::setLineNoticeSink([&](const std::string& port, const std::string& text) {
    said.push_back(port + ": " + text);
  });
  auto device = openDevice();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(fs::remove(lockFilePath()));
  ASSERT_TRUE(fs::create_directory(lockFilePath()));
  EXPECT_EQ(device->close(), platform::kSuccess);
  platform::setLineNoticeSink({});
  ASSERT_EQ(said.size(), 1U);
  EXPECT_EQ(said[0], devicePath() + ": our lock file could not be removed: " +
                         platform::systemErrorText(EISDIR));
  fs::remove(lockFilePath());
}

// A terminal in use is never opened: a session's controlling terminal (a login shell, a getty),
// or one this process reads or writes as its standard streams, as a program started with setsid
// from a shell does. Decided before anything is locked, opened or written.
TEST_F(PtyTest, ATerminalInUseIsNeverOpened) {
  const auto takeAsTerminal = [&] {
    // Opened without O_NOCTTY by a session leader, the terminal becomes its own.
    setsid();
    ::open(devicePath().c_str(), O_RDWR);
  };
  const auto asStream = [&](int stream) {
    return [&, stream] {
      setsid();  // no controlling terminal at all
      const int fd = ::open(devicePath().c_str(), O_RDWR | O_NOCTTY);
      dup2(fd, stream);
      ::close(fd);
    };
  };
  struct Case {
    const char* name;
    std::function<void()> other;  // what another process does first, if anything
    std::function<void()> self;   // what the process that opens does first
    bool otherIsUser;             // the message names the other process, else the opener
  };
  const Case cases[] = {
      {"another session's terminal", takeAsTerminal, [] {}, true},
      {"our controlling terminal", [] {}, takeAsTerminal, false},
      {"our standard input", [] {}, asStream(STDIN_FILENO), false},
      {"our standard output", [] {}, asStream(STDOUT_FILENO), false},
      {"our standard error", [] {}, asStream(STDERR_FILENO), false},
  };
  termios before{};
  ASSERT_EQ(tcgetattr(pty_.fd(), &before), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Holder other(c.other);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const int status = inChild([&] {
      c.self();
      SysError error = platform::kSuccess;
      if (ports_->open(devicePath(), error) != nullptr) return 1;
      const std::string text = platform::portOpenFailureText(error, ports_->holders(devicePath()));
      (void)!::write(report[1], text.data(), text.size());
      return error == platform::kErrorNotSerialPort ? 0 : 2;
    });
    ::close(report[1]);
    char text[256] = {};
    (void)!::read(report[0], text, sizeof text - 1);
    ::close(report[0]);
    EXPECT_EQ(status, 0);
    // The opener ran as the child whose PID inChild does not tell: its name is this program's.
    const std::string expected = "in use as a terminal by ";
    EXPECT_EQ(std::string(text).substr(0, expected.size()), expected) << text;
    if (c.otherIsUser) {
      EXPECT_EQ(std::string(text), expected + std::to_string(other.pid()) + " (holder)");
    }
    EXPECT_TRUE(fs::is_empty(lockDir_));
    EXPECT_EQ(readMaster(), "");
    termios after{};
    ASSERT_EQ(tcgetattr(pty_.fd(), &after), 0);
    EXPECT_TRUE(sameLine(before, after));
  }
}

// Without the kernel's table of tty drivers a device is a serial line only by what the device
// tree says of it: allowed by what it is, never by a list of what it is not.
TEST(SerialLine, WithoutTheDriverTableOnlyBoundTtysAndPseudoTerminalsPass) {
  const fs::path root = fs::temp_directory_path() / ("sysfs-" + std::to_string(getpid()));
  const auto node = [&](const std::string& number, const std::string& path,
                        const std::string& subsystem, const std::string& driver) {
    fs::create_directories(root / "devices" / path);
    fs::create_directories(root / "class" / subsystem);
    fs::create_directory_symlink(root / "class" / subsystem, root / "devices" / path / "subsystem");
    const fs::path hardware = (root / "devices" / path).parent_path().parent_path();
    if (!driver.empty() && !fs::exists(hardware / "driver")) {
      fs::create_directories(root / "bus/platform/drivers" / driver);
      fs::create_directory_symlink(root / "bus/platform/drivers" / driver, hardware / "driver");
    }
    fs::create_directory_symlink(hardware, root / "devices" / path / "device");
    fs::create_directories(root / "dev/char");
    fs::create_directory_symlink(root / "devices" / path, root / "dev/char" / number);
  };
  node("4:64", "platform/serial8250/tty/ttyS0", "tty", "serial8250");
  node("188:0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0", "tty", "ftdi_sio");
  node("4:1", "virtual/tty/tty1/tty1", "tty", "");
  node("5:1", "virtual/tty/console/console", "tty", "");
  node("1:3", "virtual/mem/null/null", "mem", "");
  node("10:130", "platform/watchdog/misc/watchdog", "misc", "wdt");
  struct Case {
    unsigned int major, minor;
    bool serial;
  };
  const Case cases[] = {{4, 64, true}, {188, 0, true}, {136, 7, true}, {4, 1, false},
                        {5, 1, false}, {5, 0, false},  {1, 3, false},  {10, 130, false},
                        {1, 1, false}, {4, 65, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + ":" + std::to_string(c.minor));
    EXPECT_EQ(platform::posix::isSerialLine(makedev(c.major, c.minor), "/nonexistent/drivers",
                                            root.string()),
              c.serial);
  }
  fs::remove_all(root);
}

// The kernel's serial console carries its messages (and may carry a login later): refused as
// what it is, whoever has it open.
TEST(SerialLine, TheKernelsConsoleIsRefusedAsSuch) {
  const fs::path root = fs::temp_directory_path() / ("sysfs-console-" + std::to_string(getpid()));
  const auto tty = [&](const std::string& name, const std::string& number) {
    fs::create_directories(root / "class/tty" / name);
    std::ofstream(root / "class/tty" / name / "dev") << number << '\n';
  };
  tty("tty0", "4:0");
  tty("ttyS0", "4:64");
  tty("ttyS1", "4:65");
  tty("console", "5:1");
  const auto isConsole = [&](unsigned int major, unsigned int minor) {
    return platform::posix::isSystemConsole(makedev(major, minor), root.string());
  };
  EXPECT_FALSE(isConsole(4, 64)) << "no list of active consoles: nothing is the console";
  std::ofstream(root / "class/tty/console/active") << "tty0 ttyS0\n";
  EXPECT_TRUE(isConsole(4, 64));
  EXPECT_TRUE(isConsole(4, 0));
  EXPECT_FALSE(isConsole(4, 65));
  EXPECT_FALSE(isConsole(136, 3));
  fs::remove_all(root);

  EXPECT_EQ(platform::portOpenReason(platform::kErrorSystemConsole), PortOpenReason::SystemConsole);
  const std::string said = "the system console: the kernel writes its messages there";
  EXPECT_EQ(platform::portOpenFailureText(platform::kErrorSystemConsole), said);
  EXPECT_EQ(platform::portOpenFailureText(platform::kErrorSystemConsole, {{1, "systemd"}}), said);
}

// Our own reasons are told apart from the system's numbers they once borrowed: a driver's real
// ETXTBSY, ENOTBLK or EMEDIUMTYPE is the system's own error, never a busy port or the console.
TEST(PortOpenReasons, OurOwnAreNeverTheSystemsNumbers) {
  struct Case {
    SysError error;
    PortOpenReason reason;
    std::string_view name;
    std::string text;
  };
  const Case cases[] = {
      {platform::kErrorHeldExclusively, PortOpenReason::Busy, "busy",
       "held exclusively by another process"},
      {platform::kErrorSystemConsole, PortOpenReason::SystemConsole, "not_serial_port",
       "the system console: the kernel writes its messages there"},
      {platform::kErrorNotRegularFile, PortOpenReason::Other, "other", "Not a regular file"},
      {ETXTBSY, PortOpenReason::Other, "other", std::strerror(ETXTBSY)},
      {ENOTBLK, PortOpenReason::Other, "other", std::strerror(ENOTBLK)},
      {EMEDIUMTYPE, PortOpenReason::Other, "other", std::strerror(EMEDIUMTYPE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(platform::portOpenReason(c.error), c.reason);
    EXPECT_EQ(platform::portOpenReasonName(c.reason), c.name);
    EXPECT_EQ(platform::portOpenFailureText(c.error), c.text);
  }
}

// A scan opens every port at once and each open reads the process table. A pass that ends in
// one thread must not free the table another is still reading (the sanitizer builds watch this).
TEST_F(PtyTest, PortsCheckedAtOnceEachKeepTheirProcessTable) {
  std::vector<std::thread> checks;
  for (int thread = 0; thread < 8; ++thread) {
    checks.emplace_back([&] {
      for (int round = 0; round < 25; ++round) {
        EXPECT_TRUE(platform::posix::findPortHolders(lockDir_, devicePath()).empty());
      }
    });
  }
  for (std::thread& check : checks) check.join();
}

}  // namespace
