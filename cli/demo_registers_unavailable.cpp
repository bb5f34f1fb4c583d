#include "cli/demo_registers.h"
#include "command_errors.h"

namespace cli {

// Builds without the simulator (it needs pseudo-terminals) have no demo mode, and their help
// does not offer it.
bool demoRegistersAvailable() { return false; }

std::unique_ptr<DemoRegisters> startDemoRegisters() {
  throw UsageError("--demo is not available: this build has no register simulator");
}

}  // namespace cli
