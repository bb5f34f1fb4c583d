#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/port_search.h"
#include "platform/serial/serial_device.h"
#include "platform/system/thread_group.h"

namespace engine {

// Descriptors a scan leaves to the rest of the program: the standard streams, a trace file,
// what the C library opens for itself.
inline constexpr std::size_t kSpareDescriptors = 16;

// Ports a scan may search at once with `freeDescriptors` free: each with all its open may hold
// at once, so that no port fails for want of a descriptor; never fewer than one.
std::size_t portsAtOnce(std::size_t freeDescriptors);

// The stack of a scanning thread. A search waits on its line and hardly computes: with a trace
// it runs in 32 KiB (not in 16); the rest is room for builds with sanitizers.
inline constexpr std::size_t kScanThreadStack = 256 * 1024;

// Starts a thread of `threads` that runs `work`; throws std::system_error when it cannot.
using ThreadStarter =
    std::function<void(platform::ThreadGroup& threads, std::function<void()> work)>;
void startThread(platform::ThreadGroup& threads, std::function<void()> work);

// Searches every port with a link of its own, up to `parallelism` ports at a time (1: one after
// the other). The caller works through the ports beside the threads it starts, so a thread that
// cannot start only slows the scan down: every port gets its report, in the order given. A scan
// runs to its end; a port whose `beforeAttempt` said stop is reported silent.
std::vector<PortReport> scanPorts(platform::SerialPorts& serialPorts,
                                  const std::vector<std::string>& ports,
                                  const SearchSettings& settings, std::size_t parallelism,
                                  const ThreadStarter& start = startThread);

}  // namespace engine
