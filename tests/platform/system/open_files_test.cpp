// The limit of open files: raised to the hard one at start-up, and what is left of it.
#include "platform/system/open_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace {

// Runs `body` in a forked child, so that the limits it sets stay there; gives its exit status.
int inChild(const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body() ? 0 : 1);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool setSoftLimit(rlim_t soft) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < soft) return false;
  limit.rlim_cur = soft;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST(OpenFiles, TheSoftLimitIsRaisedToTheHardOne) {
  EXPECT_EQ(inChild([] {
              if (!setSoftLimit(64)) return false;
              rlimit limit{};
              getrlimit(RLIMIT_NOFILE, &limit);
              const platform::OpenFileLimit raised = platform::raiseOpenFileLimit();
              rlimit after{};
              getrlimit(RLIMIT_NOFILE, &after);
              return after.rlim_cur == limit.rlim_max && raised.soft == after.rlim_cur &&
                     raised.hard == limit.rlim_max;
            }),
            0);
}

// Exactly as many as it says open, and the next one fails for want of a descriptor.
TEST(OpenFiles, FreeDescriptorsAreThoseTheSystemStillGives) {
  EXPECT_EQ(inChild([] {
              if (!setSoftLimit(64)) return false;
              const std::size_t free = platform::freeDescriptors();
              if (free == 0 || free >= 64) return false;
              for (std::size_t i = 0; i < free; ++i) {
                if (::open("/dev/null", O_RDONLY) < 0) return false;
              }
              return platform::freeDescriptors() == 0 && ::open("/dev/null", O_RDONLY) < 0 &&
                     errno == EMFILE;
            }),
            0);
}

}  // namespace
