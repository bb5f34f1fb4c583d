#include "output_check.h"

#include <cerrno>
#include <system_error>

#include "cli/command_line.h"

namespace cli {

int withOutputChecked(int status, std::ostream& out, std::ostream& err) {
  // A buffered report fails only here, and the flush leaves the system's reason in errno.
  errno = 0;
  out.flush();
  const int cause = errno;
  if (out.fail()) {
    err << "speedconf-cli: cannot write standard output"
        << (cause != 0 ? ": " + std::generic_category().message(cause) : std::string())
        << " (the report is lost)\n";
  }
  err.flush();
  return out.fail() || err.fail() ? kExitOutputLost : status;
}

}  // namespace cli
