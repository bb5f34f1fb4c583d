#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/serial/port_device_class.h"

namespace platform::posix {

// The UART type of a serial8250 port (0 = unknown, no UART behind it), or -1 when it cannot be
// learnt.
using UartTypeProbe = std::function<int(std::string_view portName)>;

// Asks the driver with TIOCGSERIAL: opens /dev/<portName> without writing a byte and closes it.
int probeUartType(std::string_view portName);

// The "Ports" class over sysfs: every <root>/class/tty/<name> whose `device` link resolves to a
// device with a driver, outside /devices/virtual/. Serial-core drivers (8250 and its kin)
// register placeholder ports with no UART behind them; those (UART type 0, from the `type`
// attribute or, where it cannot be read, from `probe`) are left out, whatever the bus: older
// kernels bind them to the driver serial8250, current ones put them on the serial-base bus with
// the driver `port`. Devices come in natural name order (ttyS2 before ttyS10); each key holds
// "portname" = the kernel name, and refuses writes. An entry that cannot be examined (a link or
// attribute that does not read) stays in the list as a device whose key does not open.
// Identities come from the same tree (driver, USB attributes) and from <devRoot>/serial/by-id.
class SysfsPortDeviceClass : public PortDeviceClass {
 public:
  explicit SysfsPortDeviceClass(std::string sysfsRoot = "/sys", UartTypeProbe probe = probeUartType,
                                std::string devRoot = "/dev");

  std::unique_ptr<PortDeviceList> makeList() override;
  PortIdentity identify(const std::string& portName) override;
  // A symlink in the device folder (absolute, or relative to it: "serial/by-id/...") leads to
  // the name below the device folder of the device it resolves to.
  std::optional<std::string> portNameOf(const std::string& alias) override;

 private:
  std::string root_;
  UartTypeProbe probe_;
  std::string devRoot_;
};

// Whether `a` sorts before `b` with runs of digits compared as numbers.
bool naturalLess(std::string_view a, std::string_view b);

}  // namespace platform::posix
