#pragma once

#include <functional>
#include <string>

class QWidget;

namespace app {

// What the system says about a port outside any call's result (settings it could not give back
// at close, a lock file left behind, a leftover exclusive flag it cleared) goes to standard
// error, to `alsoTell` as it comes (the trace; may be empty), and is gathered for the window.
using LineNoticeListener = std::function<void(const std::string& port, const std::string& text)>;
void gatherLineNotices(LineNoticeListener alsoTell);
void stopGatheringLineNotices();

// Made at the start of a handler that uses ports: when it goes, the notices gathered meanwhile
// are shown in one box, so that a search over many ports does not stop at each of them.
class LineNoticesShown {
 public:
  explicit LineNoticesShown(QWidget* parent) : parent_(parent) {}
  ~LineNoticesShown();
  LineNoticesShown(const LineNoticesShown&) = delete;
  LineNoticesShown& operator=(const LineNoticesShown&) = delete;

  // The window is closing: no box then; standard error and the trace still have them.
  void dismiss() { parent_ = nullptr; }

 private:
  QWidget* parent_;
};

}  // namespace app
