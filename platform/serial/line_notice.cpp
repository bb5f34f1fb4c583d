#include "platform/serial/line_notice.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex sinkMutex;
LineNoticeSink currentSink;

void sayOnStandardError(const std::string& port, const std::string& text) {
  // One write, so that ports closing at once in a parallel scan do not mix their lines.
  std::fprintf(stderr, "%s: %s\n", port.c_str(), text.c_str());
}

}  // namespace

void setLineNoticeSink(LineNoticeSink sink) {
  const std::lock_guard lock(sinkMutex);
  currentSink = std::move(sink);
}

void sayLineNotice(const std::string& port, const std::string& text) {
  const std::lock_guard lock(sinkMutex);
  sayOnStandardError(port, text);
  if (currentSink) currentSink(port, text);
}

}  // namespace platform
