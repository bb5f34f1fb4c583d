#pragma once

#include <stdexcept>

namespace cli {

// Bad usage or input found after parsing: a one-line message and exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace cli
