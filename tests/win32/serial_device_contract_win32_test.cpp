// The contract cases against the Win32 backend under Wine, on a line that line-peer plays.
#include "serial_device_contract.h"
#include "wine_line_peer.h"

namespace contract {
namespace {

const Backend kBackends[] = {{"Win32Wine", wine_test::connectLinePeer}};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Backends, SerialDeviceContract, ::testing::ValuesIn(kBackends),
                         backendName);
INSTANTIATE_TEST_SUITE_P(Backends, ReadTimeoutContract,
                         ::testing::Combine(::testing::ValuesIn(kBackends),
                                            ::testing::ValuesIn(readCases())),
                         backendAndCaseName);

}  // namespace contract
