#pragma once

#include <cstdlib>
#include <string>

#include "link/protocol.h"
#include "link/reglink.h"
#include "platform/serial/fake/fake_serial_device.h"

namespace fuzz {

// The commands an input's first byte picks from, so the per-command handling runs too.
inline constexpr int kCommands[] = {reglink::kDiagnosticInfo,
                                    reglink::kGetRegisterParams,
                                    reglink::kSetRegisterParams,
                                    0x32,
                                    0x35,
                                    0x3E,
                                    0x5A,
                                    0x20};

// A broken invariant ends the run, and libFuzzer keeps the input.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// A link open at 9600 on a fake device, which the input's bytes arrive on.
struct FuzzLine {
  platform::fake::FakeSerialPorts ports;
  platform::fake::FakeSerialDevice& device =
      ports.add(std::string(platform::deviceNamePrefix()) + "pts/0");
  reglink::RegisterLink link{ports};

  FuzzLine() { check(link.OpenLink("pts/0", 9600) != -1); }
};

}  // namespace fuzz
