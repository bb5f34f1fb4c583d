/*
 * Routes port listings to the class chosen through setPortDeviceClass(), else the system's.
 * listSerialPortNames() asks that class for a list, opens each device's key, reads its "portname"
 * with readPortName() and keeps the names isSerialPortName() accepts. portFacts() and
 * lineSpeedApplies() turn a port's identity into display facts and a speed rule.
 */
#include "platform/serial/port_device_class.h"

#include <array>
#include <cstring>
#include <utility>

#include "platform/system/platform_id.h"
#include "platform/text/ascii_case.h"

namespace platform {

namespace {
PortDeviceClass* replacementClass = nullptr;

}  // namespace

PortDeviceClass& portDeviceClass() {
  return replacementClass != nullptr ? *replacementClass : systemPortDeviceClass();
}

PortDeviceClass* setPortDeviceClass(PortDeviceClass* replacement) {
  return std::exchange(replacementClass, replacement);
}

SysError readPortName(RegistryKey& key, std::string& name) {
  std::array<char, kPortNameCapacity> buffer{};
  std::uint32_t size = kPortNameCapacity;
  if (const SysError error = key.queryValue("portname", nullptr, buffer.data(), size);
      error != kSuccess) {
    return error;
  }
  // size is read back as the stored length. Only a value that fills all 200 bytes with no zero in
  // them is refused; a 199-byte value without a zero still ends at buffer[199].
  const void* zero = std::memchr(buffer.data(), 0, size);
  if (size == kPortNameCapacity && zero == nullptr) return kErrorMoreData;
  // A value stored without its zero still ends at the zeroed rest of the buffer.
  name.assign(buffer.data(), ::strnlen(buffer.data(), size));
  return kSuccess;
}

bool isSerialPortName(const std::string& name) {
  const int id = platformId();
  // On those platforms "COM3" and "com10" pass and "LPT1" does not.
  if (id == kPlatformWindows95 || id == kPlatformWindowsNT)
    return startsWithIgnoringCase(name, "com");
  return !name.empty();
}

std::vector<PortFact> portFacts(const PortIdentity& port) {
  // The vendor decides whether the usb fact exists: vendor "abcd" and product "0123" give
  // "abcd:0123", and an empty vendor drops the fact even when a product is known.
  const std::string usbId = port.vendorId.empty() ? "" : port.vendorId + ":" + port.productId;
  const PortFact all[] = {
      {"name", "friendly_name", port.friendlyName},
      {"by-id", "by_id", port.byId},
      {"driver", "driver", port.driver},
      {"hardware id", "hardware_id", port.hardwareId},
      {"usb", "usb_id", usbId},
      {"manufacturer", "manufacturer", port.manufacturer},
      {"product", "product", port.product},
      {"serial number", "serial_number", port.serialNumber},
      {"pci", "pci_id", port.pciId},
  };
  std::vector<PortFact> known;
  for (const PortFact& fact : all) {
    if (!fact.value.empty()) known.push_back(fact);
  }
  return known;
}

bool lineSpeedApplies(std::string_view driver) {
  // Linux's CDC-ACM driver, and Windows' driver service for the same class.
  constexpr std::string_view kVirtual[] = {"cdc_acm", "usbser"};
  for (const std::string_view name : kVirtual) {
    // Matching ignores case, so "USBSER" also returns false; an empty or unknown driver counts as
    // applying.
    if (equalsIgnoringCase(driver, name)) return false;
  }
  return true;
}

std::vector<std::string> listSerialPortNames() {
  std::vector<std::string> names;
  const std::unique_ptr<PortDeviceList> list = portDeviceClass().makeList();
  if (!list) return names;
  DeviceInstance instance = 0;
  // Indices are tried from 0 until the list reports no device. A key that does not open, a name
  // that does not read or a non-serial name skips only that index.
  for (std::uint32_t index = 0; list->device(index, instance); ++index) {
    SysError error = kSuccess;
    const std::unique_ptr<RegistryKey> key = list->openDeviceKey(instance, KeyAccess::Query, error);
    std::string name;
    if (key && readPortName(*key, name) == kSuccess && isSerialPortName(name)) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

}  // namespace platform
