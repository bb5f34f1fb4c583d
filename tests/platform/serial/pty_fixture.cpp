/*
 * Fixture for pseudo-terminal serial tests. SetUp checks the pty, makes a fresh lock directory and
 * a PosixSerialPorts over it; TearDown closes the master and deletes that directory. The helpers
 * open the device, read its lock file, probe the exclusive flag, fork children and compare line
 * settings.
 */
#include "pty_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

void PtyTest::SetUp() {
  ASSERT_GE(pty_.fd(), 0);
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

std::string PtyTest::lockFilePath() const {
  std::string name = pty_.name();
  // Slashes become underscores so the lock file stays one entry in lockDir_; a name such as pts/3
  // gives LCK..pts_3.
  for (char& c : name) c = c == '/' ? '_' : c;
  return lockDir_ + "/LCK.." + name;
}

int PtyTest::lockFileOwner() const {
  int pid = 0;
  // A missing or unreadable lock file leaves 0.
  std::ifstream(lockFilePath()) >> pid;
  return pid;
}

bool PtyTest::exclusiveFlagSet() const {
  // Only root gets past the flag; anyone else finds it in the open's EBUSY.
  const int fd = ::open(devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // EBUSY means the flag refused this open, so it counts as set; any other failure counts as
  // unset.
  if (fd < 0) return errno == EBUSY;
  int exclusive = 0;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  ::close(fd);
  return exclusive != 0;
}

int PtyTest::inChild(const std::function<int()>& body) {
  const pid_t child = fork();
  // The body's result becomes the exit status, so only its low 8 bits reach the parent.
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  // A child killed by a signal gives 128 plus the signal (SIGKILL gives 137); a failed fork or
  // wait gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool sameLine(const termios& a, const termios& b) {
  // Compares all four flag words, the control characters and both speeds; no other termios field
  // is checked.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetospeed(&a) == cfgetospeed(&b) && cfgetispeed(&a) == cfgetispeed(&b);
}
