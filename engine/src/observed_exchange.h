#pragma once

#include <chrono>
#include <string>

#include "engine/exchange_observer.h"

namespace engine {

// Runs `exchange` (a command call of the link) and shows its result to `observer`.
template <typename Exchange>
const reglink::TCommandResult& observedExchange(const std::string& port,
                                                const ExchangeObserver& observer,
                                                Exchange&& exchange) {
  using Clock = std::chrono::system_clock;
  const Clock::time_point sentAt = Clock::now();
  const reglink::TCommandResult& result = *exchange();
  if (observer) observer(port, sentAt, Clock::now(), result);
  return result;
}

}  // namespace engine
