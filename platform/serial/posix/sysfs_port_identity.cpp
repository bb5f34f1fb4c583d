#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/serial/posix/sysfs_port_device_class.h"
#include "sysfs_files.h"

namespace platform::posix {

namespace {

constexpr std::string_view kSerialCoreBus = "serial-base";

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The driver of the hardware: serial-core ports sit on devices of their own (the serial-base
// bus, drivers `port` and `ctrl`) below the device whose driver found the UART.
std::string hardwareDriver(const std::string& devicesRoot, std::string device) {
  while (device.size() > devicesRoot.size()) {
    std::string driver;
    if (sysfs::resolve(device + "/driver", driver) == kSuccess &&
        sysfs::busOfDriver(driver) != kSerialCoreBus) {
      return sysfs::baseName(driver);
    }
    device = parentOf(device);
  }
  return {};
}

// USB adapters: the attributes of the nearest USB device above the port.
void readUsbAttributes(const std::string& devicesRoot, std::string device, PortIdentity& identity) {
  for (; device.size() > devicesRoot.size(); device = parentOf(device)) {
    if (::access((device + "/idVendor").c_str(), F_OK) != 0) continue;
    identity.vendorId = sysfs::readLine(device + "/idVendor");
    identity.productId = sysfs::readLine(device + "/idProduct");
    identity.manufacturer = sysfs::readLine(device + "/manufacturer");
    identity.product = sysfs::readLine(device + "/product");
    identity.serialNumber = sysfs::readLine(device + "/serial");
    return;
  }
}

// PCI cards: the vendor and device of the PCI function the UART sits on, which tells a card's
// ports from the mainboard's (the 8250 driver of either is named "serial").
std::string pciIdAbove(const std::string& devicesRoot, std::string device) {
  for (; device.size() > devicesRoot.size(); device = parentOf(device)) {
    std::string subsystem;
    if (sysfs::resolve(device + "/subsystem", subsystem) != kSuccess ||
        sysfs::baseName(subsystem) != "pci") {
      continue;
    }
    const auto hex = [](std::string id) { return id.starts_with("0x") ? id.substr(2) : id; };
    return hex(sysfs::readLine(device + "/vendor")) + ":" +
           hex(sysfs::readLine(device + "/device"));
  }
  return {};
}

// The first link of <devRoot>/serial/by-id, in name order, that leads to `devicePath`.
std::string byIdName(const std::string& devRoot, const std::string& devicePath) {
  const std::string folder = devRoot + "/serial/by-id";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    std::string target;
    const std::string link = folder + "/" + entry->d_name;
    if (entry->d_name[0] != '.' && sysfs::resolve(link, target) == kSuccess &&
        target == devicePath) {
      names.push_back(link);
    }
  }
  ::closedir(dir);
  return names.empty() ? std::string() : *std::min_element(names.begin(), names.end());
}

}  // namespace

PortIdentity SysfsPortDeviceClass::identify(const std::string& portName) {
  PortIdentity identity = PortDeviceClass::identify(portName);
  std::string devRoot;
  if (sysfs::resolve(devRoot_, devRoot) == kSuccess)
    identity.byId = byIdName(devRoot_, devRoot + "/" + portName);
  std::string devicesRoot;
  std::string device;
  if (sysfs::resolve(root_ + "/devices", devicesRoot) != kSuccess ||
      sysfs::resolve(root_ + "/class/tty/" + portName + "/device", device) != kSuccess) {
    return identity;
  }
  identity.driver = hardwareDriver(devicesRoot, device);
  readUsbAttributes(devicesRoot, device, identity);
  // A USB adapter's controller may sit on PCI too: that is the controller's id, not the port's.
  if (identity.vendorId.empty()) identity.pciId = pciIdAbove(devicesRoot, device);
  return identity;
}

std::optional<std::string> SysfsPortDeviceClass::portNameOf(const std::string& alias) {
  const std::string path = alias.starts_with(devRoot_ + "/") ? alias : devRoot_ + "/" + alias;
  struct stat status {};
  std::string devRoot;
  std::string target;
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode) ||
      sysfs::resolve(devRoot_, devRoot) != kSuccess || sysfs::resolve(path, target) != kSuccess ||
      !target.starts_with(devRoot + "/")) {
    return std::nullopt;
  }
  return target.substr(devRoot.size() + 1);
}

}  // namespace platform::posix
