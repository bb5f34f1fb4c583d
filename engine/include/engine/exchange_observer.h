#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "link/command_result.h"

namespace engine {

// Told of every exchange the engine runs: the port, when the request went out, when the answer
// ended, and the result (valid until the link's next exchange). Called on the thread that ran
// the exchange.
using ExchangeObserver = std::function<void(
    const std::string& port, std::chrono::system_clock::time_point sentAt,
    std::chrono::system_clock::time_point answeredAt, const reglink::TCommandResult& result)>;

}  // namespace engine
