#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

// A sysfs tree in a temporary folder, laid out as the kernel does for ttys, with a device
// folder beside it (dev/) for the links of /dev/serial/by-id.
class FakeSysfs {
 public:
  FakeSysfs() {
    std::string pattern = (fs::temp_directory_path() / "sysfs.XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directories(root_ / "class/tty");
    fs::create_directories(root_ / "devices");
    fs::create_directories(root_ / "dev");
  }
  ~FakeSysfs() { fs::remove_all(root_); }
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  std::string root() const { return root_.string(); }
  std::string devRoot() const { return (root_ / "dev").string(); }

  // Binds the device at devices/<devicePath> to `driver`, kept at bus/<bus>/drivers/<driver>.
  void bind(const std::string& devicePath, const std::string& bus, const std::string& driver) {
    const fs::path device = root_ / "devices" / devicePath;
    const fs::path driverDir = root_ / "bus" / bus / "drivers" / driver;
    fs::create_directories(device);
    fs::create_directories(driverDir);
    if (!fs::exists(device / "driver")) fs::create_directory_symlink(driverDir, device / "driver");
  }

  // A tty whose device sits at devices/<devicePath>, bound to `driver` when that is not empty.
  fs::path tty(const std::string& name, const std::string& devicePath, const std::string& driver,
               const std::string& bus = "platform") {
    const fs::path device = root_ / "devices" / devicePath;
    fs::create_directories(device);
    if (!driver.empty()) bind(devicePath, bus, driver);
    const fs::path entry = root_ / "class/tty" / name;
    fs::create_directories(entry);
    fs::create_directory_symlink(device, entry / "device");
    return entry;
  }

  // A port of the 8250 driver as older kernels bind it; `type` is its UART type attribute, none
  // when negative.
  void uart8250(const std::string& name, int type) {
    const fs::path entry = tty(name, "platform/serial8250", "serial8250");
    if (type >= 0) std::ofstream(entry / "type") << type << "\n";
  }

  // A serial-core port as current kernels lay it out: below the hardware (devices/<hardware>,
  // bound to `driver` on `bus`) a controller <ctrl> and its port <ctrl>.<index> on the
  // serial-base bus. `type` as for uart8250.
  void serialBasePort(const std::string& name, const std::string& hardware, const std::string& bus,
                      const std::string& driver, const std::string& ctrl, int index, int type) {
    bind(hardware, bus, driver);
    bind(hardware + "/" + ctrl, "serial-base", "ctrl");
    const fs::path entry =
        tty(name, hardware + "/" + ctrl + "/" + ctrl + "." + std::to_string(index), "port",
            "serial-base");
    if (type >= 0) std::ofstream(entry / "type") << type << "\n";
  }

  // A USB device at devices/<usbPath> with the attributes the kernel gives it.
  void usbDevice(const std::string& usbPath, const std::string& vendor, const std::string& product,
                 const std::string& manufacturer, const std::string& productName,
                 const std::string& serial) {
    const fs::path device = root_ / "devices" / usbPath;
    fs::create_directories(device);
    std::ofstream(device / "idVendor") << vendor << "\n";
    std::ofstream(device / "idProduct") << product << "\n";
    if (!manufacturer.empty()) std::ofstream(device / "manufacturer") << manufacturer << "\n";
    if (!productName.empty()) std::ofstream(device / "product") << productName << "\n";
    if (!serial.empty()) std::ofstream(device / "serial") << serial << "\n";
  }

  // A PCI function at devices/<pciPath> with its vendor and device ("0x1b36") and its bus.
  void pciDevice(const std::string& pciPath, const std::string& vendor, const std::string& device) {
    const fs::path dir = root_ / "devices" / pciPath;
    fs::create_directories(dir);
    fs::create_directories(root_ / "bus/pci");
    std::ofstream(dir / "vendor") << vendor << "\n";
    std::ofstream(dir / "device") << device << "\n";
    if (!fs::exists(dir / "subsystem"))
      fs::create_directory_symlink(root_ / "bus/pci", dir / "subsystem");
  }

  // A USB serial adapter (ftdi_sio, pl2303, ch341, cp210x): the driver takes the interface and
  // makes a port device of the usb-serial bus below it.
  void usbSerial(const std::string& name, const std::string& usbPath, const std::string& driver) {
    const std::string interface = usbPath + "/" + usbPath.substr(usbPath.rfind('/') + 1) + ":1.0";
    bind(interface, "usb", driver);
    tty(name, interface + "/" + name, driver, "usb-serial");
  }

  // A modem-class device (cdc_acm): the tty's device is the interface itself.
  void usbAcm(const std::string& name, const std::string& usbPath) {
    tty(name, usbPath + "/" + usbPath.substr(usbPath.rfind('/') + 1) + ":1.0", "cdc_acm", "usb");
  }

  // dev/<portName>, and dev/serial/by-id/<link> leading to it as udev makes it.
  void byId(const std::string& link, const std::string& portName) {
    fs::create_directories((root_ / "dev" / portName).parent_path());
    std::ofstream(root_ / "dev" / portName).flush();
    fs::create_directories(root_ / "dev/serial/by-id");
    fs::create_symlink("../../" + portName, root_ / "dev/serial/by-id" / link);
  }

  // A terminal of the kernel's own, with no device link.
  void virtualTerminal(const std::string& name) {
    fs::create_directories(root_ / "class/tty" / name);
  }

  // An entry whose device link cannot be followed (ELOOP), readable whoever runs the test.
  void unreadable(const std::string& name) {
    const fs::path entry = root_ / "class/tty" / name;
    fs::create_directories(entry);
    fs::create_symlink(entry / "device", entry / "device");
  }

  void remove(const std::string& name) { fs::remove_all(root_ / "class/tty" / name); }

 private:
  fs::path root_;
};
