// The contract cases against the Win32 backend under Wine, on a line that line-peer plays.
#include "serial_device_contract.h"
#include "wine_line_peer.h"

namespace contract {
namespace {

const Backend kBackends[] = {{"Win32Wine", wine_test::connectLinePeer}};

}  // namespace

INSTANTIATE_SERIAL_DEVICE_CONTRACT(kBackends);

}  // namespace contract
