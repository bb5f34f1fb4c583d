#pragma once

#include <ostream>

namespace cli {

// The run's exit status once its output is flushed: a report that never reached standard output
// (a full disk, a closed pipe) must not pass for a clean run, nor may lost messages on standard
// error. The loss is told once on standard error where that still takes text.
int withOutputChecked(int status, std::ostream& out, std::ostream& err);

}  // namespace cli
