#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/port_search.h"
#include "platform/serial_device.h"

namespace engine {

// Ports searched at a time, the caller's own thread included. A search waits on its line and
// hardly computes, so the bound is one of resources (a thread, an open port and a link's
// buffers each), not of cores: 32 ports cost the time of one.
inline constexpr std::size_t kScanParallelism = 32;

// Starts a thread that runs `work`; throws std::system_error when the system cannot, as
// std::jthread does.
using ThreadStarter = std::function<std::jthread(std::function<void()> work)>;
std::jthread startThread(std::function<void()> work);

// Searches every port with a link of its own, up to `parallelism` ports at a time (1: one after
// the other). The caller works through the ports beside the threads it starts, so a thread that
// cannot start only slows the scan down: every port gets its report, in the order given. A scan
// runs to its end; a port whose `beforeAttempt` said stop is reported silent.
std::vector<PortReport> scanPorts(platform::SerialPorts& serialPorts,
                                  const std::vector<std::string>& ports,
                                  const SearchSettings& settings,
                                  std::size_t parallelism = kScanParallelism,
                                  const ThreadStarter& start = startThread);

}  // namespace engine
