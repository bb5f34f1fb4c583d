/*
 * Demo mode backed by the register simulator: the returned object owns a sim::DemoSet and passes
 * its port names through.
 */
#include "cli/demo_registers.h"
#include "sim/demo_set.h"

namespace cli {

namespace {
class SimulatedDemo : public DemoRegisters {
 public:
  std::vector<std::string> portNames() const override { return set_.portNames(); }

 private:
  sim::DemoSet set_;
};
}  // namespace

bool demoRegistersAvailable() { return true; }

std::unique_ptr<DemoRegisters> startDemoRegisters() { return std::make_unique<SimulatedDemo>(); }

}  // namespace cli
