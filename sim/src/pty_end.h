#pragma once

#include <string>

#include "line_end.h"

namespace sim {

// The register's end of a fresh pseudo-terminal: the master side only, as a register holds no
// device node of the machine, so its port is free for whoever opens it. The line's settings
// live with the master between the tool's opens.
class PtyEnd : public LineEnd {
 public:
  // Throws std::system_error when the system has no pseudo-terminal to give. Only an end that
  // waits for the tool's opens (awaitLine) watches them: each watch is an inotify instance, of
  // which a user may have only a few hundred, and a scan's benchmark has a thousand silent ports.
  enum class Opens { Watched, Ignored };
  explicit PtyEnd(Opens opens = Opens::Watched);
  ~PtyEnd() override;
  PtyEnd(const PtyEnd&) = delete;
  PtyEnd& operator=(const PtyEnd&) = delete;

  int master() const { return master_; }
  int fd() const override { return master_; }
  const std::string& name() const override { return name_; }
  // While nobody has the slave side open the master reads as hung up: waits until a tool opens
  // it. False when `stopEvent` is signalled first, or the wait fails (or opens are not watched).
  bool awaitLine(int stopEvent) override;
  int lineSpeed() const override;
  void vanish() override;

 private:
  int master_ = -1;
  int opens_ = -1;  // inotify: the slave side's opens
  std::string name_;
};

}  // namespace sim
