#pragma once

#include <memory>

#include "serial_device_contract.h"

namespace wine_test {

// The far end of a COM port whose line scripts/ci/windows-test.sh gave to line-peer (named in
// SPEEDCONF_WINE_LINE_PEER as "COMn:TCP-PORT"): the contract cases drive it over a loopback
// socket. Null when the variable is not set; a test failure too when the peer cannot be reached.
std::unique_ptr<contract::LinePeer> connectLinePeer();

}  // namespace wine_test
