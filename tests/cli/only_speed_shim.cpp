// Preloaded into speedconf-cli on a pseudo-terminal: a serial driver that takes one speed only
// (SPEEDCONF_SHIM_SPEED), as the generic USB serial driver and some cheap adapters do. Another
// speed fails with EINVAL or, with SPEEDCONF_SHIM_KEEPS set, "succeeds" and keeps the line's.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

extern "C" int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  using Ioctl = int (*)(int, unsigned long, ...);
  static const auto real = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
  const char* only = std::getenv("SPEEDCONF_SHIM_SPEED");
  if (only == nullptr || (request != TCSETS2 && request != TCSETSW2 && request != TCSETSF2)) {
    return real(fd, request, argument);
  }
  const auto speed = static_cast<unsigned int>(std::strtoul(only, nullptr, 10));
  termios2 tio = *static_cast<const termios2*>(argument);
  if (tio.c_ospeed == speed) return real(fd, request, &tio);
  if (std::getenv("SPEEDCONF_SHIM_KEEPS") == nullptr) {
    errno = EINVAL;
    return -1;
  }
  termios2 now{};
  if (real(fd, TCGETS2, &now) != 0) return -1;
  tio.c_cflag = (tio.c_cflag & ~static_cast<unsigned int>(CBAUD)) | (now.c_cflag & CBAUD);
  tio.c_ispeed = now.c_ispeed;
  tio.c_ospeed = now.c_ospeed;
  return real(fd, request, &tio);
}
