#pragma once

#include <functional>
#include <string>

namespace platform {

// What the platform has to tell about a line that no call's result carries, because it happens
// where nobody asks (at close, or on the way to a port that then opens): settings it could not
// give back, a lock file of ours it could not remove, a leftover exclusive flag it cleared.
// `port` is the device's path.
using LineNoticeSink = std::function<void(const std::string& port, const std::string& text)>;

// Every notice is one line on standard error, "PORT: TEXT", and is also given to the sink set
// here (a trace, the window; empty for none). Set it before ports are opened and clear it before
// what it refers to goes; notices may come from any thread.
void setLineNoticeSink(LineNoticeSink sink);

void sayLineNotice(const std::string& port, const std::string& text);

}  // namespace platform
