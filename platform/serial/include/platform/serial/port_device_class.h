#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/registry_key.h"

namespace platform {

// Access asked for when a device's hardware key opens.
enum class KeyAccess {
  Query,       // KEY_QUERY_VALUE
  QueryWrite,  // KEY_WRITE | KEY_QUERY_VALUE
};

// Identifies one device of a list while the list lives (a DEVINST on Windows).
using DeviceInstance = std::uint32_t;

// A snapshot of the present devices of the serial "Ports" class (a device information set on
// Windows). Destroying it releases the set.
class PortDeviceList {
 public:
  virtual ~PortDeviceList() = default;
  // The device at `index`, counted from 0 (SetupDiEnumDeviceInfo); false when there is none.
  virtual bool device(std::uint32_t index, DeviceInstance& instance) = 0;
  // Opens the device's hardware key (CM_Open_DevNode_Key, CM_REGISTRY_HARDWARE; SetupDi's
  // SetupDiOpenDevRegKey where that gives no key). On failure returns null and sets `error`. The
  // key outlives the list.
  virtual std::unique_ptr<RegistryKey> openDeviceKey(DeviceInstance instance, KeyAccess access,
                                                     SysError& error) = 0;
};

// What the system tells about the device behind a port, to tell ports apart; a field is empty
// where the system does not say. Texts as the system gives them (UTF-8 on Linux).
struct PortIdentity {
  std::string name;      // the name under which the port opens
  std::string byId;      // a name that stays with the device (/dev/serial/by-id/...)
  std::string driver;    // the driver of the hardware (Windows: its service)
  std::string vendorId;  // USB vendor and product, four hex digits each
  std::string productId;
  std::string manufacturer;  // as the USB device reports itself
  std::string product;
  std::string serialNumber;
  std::string friendlyName;  // Windows: the name the device manager shows
  std::string hardwareId;    // Windows: the device's first hardware id
  std::string pciId;         // a PCI card's vendor:device ("1b36:0004"); mainboard ports have none
  friend bool operator==(const PortIdentity&, const PortIdentity&) = default;
};

// Whether the line speed set on a port reaches a line at all. A virtual COM port (USB CDC-ACM)
// passes it on as a request that no UART ever sees: its device answers at any speed.
bool lineSpeedApplies(std::string_view driver);

// One thing known of a port, for showing: its label ("serial number"), its key in JSON
// ("serial_number") and its value.
struct PortFact {
  std::string_view label;
  std::string_view key;
  std::string value;
};

// What is known of a port besides its name, in the order shown; unknown things left out.
std::vector<PortFact> portFacts(const PortIdentity& port);

// The serial "Ports" device class of the machine. Its devices' keys hold the value
// "portname", the name under which the port opens (COM3, ttyUSB0).
class PortDeviceClass {
 public:
  virtual ~PortDeviceClass() = default;
  // Lists the present devices (SetupDiClassGuidsFromName "Ports" + SetupDiGetClassDevs with
  // DIGCF_PRESENT); null when no list can be made.
  virtual std::unique_ptr<PortDeviceList> makeList() = 0;
  // What is known of the port named `portName`; by default its name alone.
  virtual PortIdentity identify(const std::string& portName) {
    PortIdentity identity;
    identity.name = portName;
    return identity;
  }
  // The port name that an alias such as /dev/serial/by-id/... leads to; nothing when `alias`
  // is none (a port name, or a path that is not a link into the device folder).
  virtual std::optional<std::string> portNameOf(const std::string& /*alias*/) {
    return std::nullopt;
  }
};

// The machine's own class: sysfs on Linux, the device installation services on Windows.
PortDeviceClass& systemPortDeviceClass();

// The class that port listings use: the system's unless replaced.
PortDeviceClass& portDeviceClass();
// Replaces the class that port listings use (demo mode, tests); null gives the system's back.
// The caller keeps `replacement` alive while it is in use. Returns the replacement it replaced.
PortDeviceClass* setPortDeviceClass(PortDeviceClass* replacement);

// Replaces the class for its own lifetime, then gives back the one it found, so that one inside
// another leaves the outer one in use.
class ScopedPortDeviceClass {
 public:
  explicit ScopedPortDeviceClass(PortDeviceClass& replacement)
      : previous_(setPortDeviceClass(&replacement)) {}
  ~ScopedPortDeviceClass() { setPortDeviceClass(previous_); }
  ScopedPortDeviceClass(const ScopedPortDeviceClass&) = delete;
  ScopedPortDeviceClass& operator=(const ScopedPortDeviceClass&) = delete;

 private:
  PortDeviceClass* previous_;
};

// Room for a port name read from a device key, its terminating zero included.
inline constexpr std::uint32_t kPortNameCapacity = 200;

// Reads the "portname" value of a device key. A value that does not fit, or that fills all of
// kPortNameCapacity with no terminating zero, is a failed read (kErrorMoreData).
SysError readPortName(RegistryKey& key, std::string& name);

// Whether a "portname" names a serial port: on the Windows families the class also holds
// printer ports, so only names beginning with "com" (any case) count; elsewhere the class
// holds serial ports only and every non-empty name counts.
bool isSerialPortName(const std::string& name);

// The serial port names of the class in use, in its order. A device whose key or name cannot
// be read is passed over, so one broken device does not hide the ports after it.
std::vector<std::string> listSerialPortNames();

}  // namespace platform
