/*
 * Checks the guards around opening a port. Paths that are no serial port, our own controlling
 * terminal among them, are refused with kErrorNotSerialPort before any lock file is made or any
 * byte is written. A symlink is followed and locked under the device's name, and close puts back
 * the termios found at open. Each open failure maps to a PortOpenReason, and holders lists the
 * process holding a port by lock file, flock or open descriptor. Cases that change privileges or
 * limits run in child processes.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/port_open_failure.h"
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
  // A reader kept open lets the fifo be opened for writing without blocking, so a refusal comes
  // from the check itself. Being non-blocking, the read below returns at once.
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
    // Refused before locking: no lock file appears for any of the paths.
    EXPECT_TRUE(fs::is_empty(lockDir_));
  }
  EXPECT_EQ(platform::systemErrorText(platform::kErrorNotSerialPort), "Not a serial port");
  std::string content;
  std::ifstream(dir / "file") >> content;
  // The file still holds its text and the fifo got no byte, so nothing was written to either.
  EXPECT_EQ(content, "kept");
  char byte = 0;
  EXPECT_LE(::read(fifoReader, &byte, 1), 0);
  ::close(fifoReader);
  fs::remove_all(dir);
}

TEST_F(PtyTest, OurOwnControllingTerminalIsNoSerialPort) {
  termios before{};
  ASSERT_EQ(tcgetattr(pty_.fd(), &before), 0);
  // inChild runs the lambda in a child process and returns its exit status: 10 when the setup
  // fails, 0 when the open is refused as expected.
  const int status = inChild([&] {
    // Opened without O_NOCTTY by a session leader, the terminal becomes the child's own.
    if (setsid() < 0 || ::open(devicePath().c_str(), O_RDWR) < 0) return 10;
    SysError error = platform::kSuccess;
    return ports_->open(devicePath(), error) == nullptr && error == platform::kErrorNotSerialPort
               ? 0
               : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::is_empty(lockDir_));
  // Nothing reached the master side, and the line settings are unchanged.
  EXPECT_EQ(readMaster(), "");
  termios after{};
  ASSERT_EQ(tcgetattr(pty_.fd(), &after), 0);
  EXPECT_TRUE(sameLine(before, after));
}

TEST_F(PtyTest, ASymlinkOpensTheDeviceItLeadsTo) {
  const fs::path link = fs::path(lockDir_).parent_path() / ("by-id-" + std::to_string(getpid()));
  fs::create_symlink(devicePath(), link);
  SysError error = platform::kSuccess;
  // The open follows the symlink to the pseudo terminal.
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
  // Settings different from a fresh terminal's, so the line visibly changes while the device is
  // open.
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
  // first is assigned inside the child, so only the child holds the port, and it is the child's
  // own second open that fails.
  const Case cases[] = {
      {"absent", [] { return true; }, "/dev/pts/no-such-port", PortOpenReason::Absent},
      {"not a serial port", [] { return true; }, "/dev/null", PortOpenReason::NotSerialPort},
      {"busy", [&] { return (first = openDevice()) != nullptr; }, devicePath(),
       PortOpenReason::Busy},
      {"permission denied",
       [&] {
         // setgid comes first, because after setuid to nobody the process could no longer change
         // its group.
         return nobody != nullptr && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
       },
       devicePath(), PortOpenReason::PermissionDenied},
      {"out of resources",
       [&] {
         // The sanitizers' first type checks on the way through an open need descriptors of
         // their own: a first open makes them while there are some.
         SysError warmUp = platform::kSuccess;
         // The warm-up device is closed as soon as the returned pointer is dropped.
         if (ports_->open(devicePath(), warmUp) == nullptr) return false;
         // dup returns the lowest free descriptor. Capping RLIMIT_NOFILE at that number leaves the
         // next open no descriptor to use.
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
      // 98 marks a case this machine cannot prepare; 99 marks an open that should have failed but
      // succeeded.
      if (!c.prepare()) return 98;
      SysError error = platform::kSuccess;
      if (ports_->open(c.path, error) != nullptr) return 99;
      return static_cast<int>(platform::portOpenReason(error));
    });
    if (status == 98) {
      std::cout << "[ SKIPPED  ] " << c.name << ": needs root and the user nobody\n";
      continue;
    }
    EXPECT_EQ(status, static_cast<int>(c.reason));
  }
  // The permission text points at the dialout group.
  EXPECT_NE(platform::portOpenFailureText(EACCES).find("dialout"), std::string::npos);
}

// A child holds the port one way or another; the holders name it.
TEST_F(PtyTest, TheHoldersOfAPortNameTheProcessThatHoldsIt) {
  struct Case {
    const char* name;
    bool busy;  // whether our open fails
    std::function<void()> hold;
  };
  // The child renames itself holder with prctl, so holders reports that name. A lock file or an
  // flock makes our open fail, while a plain open descriptor does not, yet all three are listed as
  // holders.
  const Case cases[] = {
      {"lock file", true,
       [&] { std::ofstream(lockFilePath()) << std::setw(10) << getpid() << '\n'; }},
      {"flock", true, [&] { flock(::open(devicePath().c_str(), O_RDWR | O_NOCTTY), LOCK_EX); }},
      {"open descriptor", false, [&] { ::open(devicePath().c_str(), O_RDWR | O_NOCTTY); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      prctl(PR_SET_NAME, "holder");
      c.hold();
      ::write(ready[1], "!", 1);
      pause();
      _exit(0);
    }
    char signal = 0;
    // Waits until the child holds the port.
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);

    SysError error = platform::kSuccess;
    EXPECT_EQ(ports_->open(devicePath(), error) == nullptr, c.busy);
    const std::vector<platform::PortHolder> holders = ports_->holders(devicePath());
    EXPECT_EQ(holders, (std::vector<platform::PortHolder>{{child, "holder"}}));
    EXPECT_EQ(platform::portHoldersText(holders), std::to_string(child) + " (holder)");

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // A lock file written by the killed child stays behind and would make the next case busy.
    fs::remove(lockFilePath());
  }
}

}  // namespace
