/*
 * Gives each pseudo-terminal test a fresh lock directory and a port opener bound to it, and
 * removes both afterwards. The parameterless openDevice reports any open failure together with its
 * error text.
 */
#include "pty_fixture.h"

#include <stdlib.h>

#include <filesystem>

void PtyTest::SetUp() {
  ASSERT_GE(pty_.fd(), 0);
  // mkdtemp replaces XXXXXX with a unique suffix, so separate test runs get separate lock
  // directories.
  char dir[] = "/tmp/speedconf-locks-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  lockDir_ = dir;
  ports_ = std::make_unique<platform::posix::PosixSerialPorts>(lockDir_);
}

void PtyTest::TearDown() {
  closeMaster();
  std::filesystem::remove_all(lockDir_);
}

std::unique_ptr<platform::SerialDevice> PtyTest::openDevice(platform::SysError& error) {
  return ports_->open(devicePath(), error);
}

std::unique_ptr<platform::SerialDevice> PtyTest::openDevice() {
  platform::SysError error = platform::kSuccess;
  auto device = openDevice(error);
  EXPECT_EQ(error, platform::kSuccess) << platform::systemErrorText(error);
  return device;
}
