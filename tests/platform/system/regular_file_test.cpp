#include "platform/system/regular_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/pty_master.h"

namespace {

namespace fs = std::filesystem;
using platform::FileAccess;
using platform::SysError;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("speedconf-regular-file-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

// What a trace may be pointed at by mistake or by malice: nothing but a regular file is opened,
// nothing waits (a FIFO without its other end), nothing is written into a terminal or device.
TEST_F(RegularFileTest, OnlyARegularFileOpens) {
  testsupport::PtyMaster terminal;
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("/dev/null", dir_ / "link-to-device");
  fs::create_symlink(terminal.devicePath(), dir_ / "link-to-terminal");
  fs::create_symlink(dir_ / "nowhere", dir_ / "link-to-nothing");
  const struct {
    fs::path path;
    FileAccess access;
    SysError error;
  } cases[] = {
      {terminal.devicePath(), FileAccess::Append, platform::kErrorNotRegularFile},
      {dir_ / "link-to-terminal", FileAccess::Read, platform::kErrorNotRegularFile},
      {dir_ / "fifo", FileAccess::Append, platform::kErrorNotRegularFile},
      {dir_ / "fifo", FileAccess::Read, platform::kErrorNotRegularFile},
      {"/dev/full", FileAccess::Append, platform::kErrorNotRegularFile},
      {"/dev/zero", FileAccess::Read, platform::kErrorNotRegularFile},
      {dir_ / "link-to-device", FileAccess::Read, platform::kErrorNotRegularFile},
      {dir_ / "folder", FileAccess::Append, EISDIR},
      {dir_ / "folder", FileAccess::Read, EISDIR},
      {dir_ / "missing", FileAccess::Read, ENOENT},
      // Nothing is written through a link: someone may have placed it there.
      {dir_ / "link-to-nothing", FileAccess::Append, platform::kErrorSymbolicLink},
      {dir_ / "link-to-terminal", FileAccess::Append, platform::kErrorSymbolicLink},
      {dir_ / "link-to-device", FileAccess::Append, platform::kErrorSymbolicLink},
      {dir_ / "link-to-nothing", FileAccess::Read, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string() + (c.access == FileAccess::Append ? " (append)" : " (read)"));
    SysError error = platform::kSuccess;
    EXPECT_EQ(platform::openRegularFile(c.path.string(), c.access, error), nullptr);
    EXPECT_EQ(error, c.error) << platform::systemErrorText(error);
  }
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_EQ(terminal.receive(1, std::chrono::milliseconds(50)), "");
  EXPECT_EQ(platform::systemErrorText(platform::kErrorNotRegularFile), "Not a regular file");
}

// A new trace is its owner's alone; an existing file keeps its mode and gains at its end.
TEST_F(RegularFileTest, AppendsToAFileAndMakesANewOneForItsOwnerOnly) {
  const fs::path path = dir_ / "trace.jsonl";
  const mode_t mask = ::umask(0);
  for (int run = 0; run < 3; ++run) {
    SysError error = EINVAL;
    const platform::FilePointer file =
        platform::openRegularFile(path.string(), FileAccess::Append, error);
    ASSERT_NE(file, nullptr) << platform::systemErrorText(error);
    EXPECT_EQ(error, platform::kSuccess);
    std::fputs("line\n", file.get());
  }
  ::umask(mask);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  SysError error = EINVAL;
  const platform::FilePointer file =
      platform::openRegularFile(path.string(), FileAccess::Read, error);
  ASSERT_NE(file, nullptr);
  char text[32] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, file.get()), 15u);
  EXPECT_STREQ(text, "line\nline\nline\n");
}

// Root writing a trace into a shared folder: a link that another user put where the file goes,
// or a file that user made beforehand for anyone to write, receives nothing and stays as it was.
TEST_F(RegularFileTest, NothingIsWrittenIntoAnotherUsersFileOrThroughALink) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  const fs::path rootsFile = dir_ / "roots-file";
  std::ofstream(rootsFile) << "root's\n";
  const fs::path planted = dir_ / "planted.jsonl";
  std::ofstream(planted) << "";
  ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
  ASSERT_EQ(::chown(planted.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const fs::path link = dir_ / "link.jsonl";
  fs::create_symlink(rootsFile, link);
  ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);

  const struct {
    fs::path path;
    SysError error;
    const char* text;
  } cases[] = {
      {link, platform::kErrorSymbolicLink, "A symbolic link: not followed for a file of ours"},
      {planted, platform::kErrorAnotherUsersFile, "A file of another user: not written into"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    SysError error = platform::kSuccess;
    EXPECT_EQ(platform::openRegularFile(c.path.string(), FileAccess::Append, error), nullptr);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(platform::systemErrorText(error), c.text);
  }
  EXPECT_EQ(fs::file_size(rootsFile), 7u);
  EXPECT_EQ(fs::file_size(planted), 0u);
}

}  // namespace
