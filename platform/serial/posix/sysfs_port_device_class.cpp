/*
 * Lists the machine's serial ports from sysfs's tty class directory. makeList examines each
 * entry's device link, driver and UART type. It keeps ports and unreadable entries and sorts them
 * in natural name order into a SysfsList. Each slot of that list opens as a read-only SysfsKey
 * that answers only the port name. probeUartType asks the driver through TIOCGSERIAL when the type
 * attribute cannot be read, and systemPortDeviceClass hands out one instance for the whole
 * process.
 */
#include "platform/serial/posix/sysfs_port_device_class.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/serial/indexed_port_device_list.h"
#include "platform/text/ascii_case.h"
#include "sysfs_files.h"

namespace platform::posix {

namespace {

// Drivers and buses of serial-core ports, which may be placeholders: the 8250 driver on older
// kernels, the serial-base bus (driver `port`) on current ones.
constexpr std::string_view kPlaceholderDriver = "serial8250";
constexpr std::string_view kSerialCoreBus = "serial-base";

struct Entry {
  std::string name;
  SysError error = kSuccess;  // not 0: the entry could not be examined and its key does not open
};

// Skip drops the entry, Port keeps it, and Unreadable keeps it with the error that stopped the
// examination.
enum class Verdict { Skip, Port, Unreadable };

class SysfsKey : public RegistryKey {
 public:
  explicit SysfsKey(std::string portName) : portName_(std::move(portName)) {}

  // Answers only the portname value, matched ignoring case, as a NUL-terminated string; when the
  // buffer is too small it returns EOVERFLOW and sets size to what is needed, e.g. 6 for ttyS0.
  SysError queryValue(std::string_view name, std::uint32_t* type, void* data,
                      std::uint32_t& size) override {
    if (!equalsIgnoringCase(name, "portname")) return ENOENT;
    const auto length = static_cast<std::uint32_t>(portName_.size() + 1);
    if (length > size) {
      size = length;
      return EOVERFLOW;
    }
    std::memcpy(data, portName_.c_str(), length);
    size = length;
    if (type != nullptr) *type = kRegistryString;
    return kSuccess;
  }

  // The kernel's device tree is no place for driver settings.
  SysError setValue(std::string_view, std::uint32_t, const void*, std::uint32_t) override {
    return EROFS;
  }

 private:
  std::string portName_;
};

class SysfsList : public IndexedPortDeviceList {
 public:
  SysfsList(std::string ttyDir, std::vector<Entry> entries)
      : ttyDir_(std::move(ttyDir)), entries_(std::move(entries)) {}

  std::size_t deviceCount() const override { return entries_.size(); }

  // Expects index below deviceCount(); the access asked for is ignored because the key refuses
  // every write anyway.
  std::unique_ptr<RegistryKey> openKeyAt(std::size_t index, KeyAccess /*access*/,
                                         SysError& error) override {
    const Entry& entry = entries_[index];
    if (entry.error != kSuccess) {
      error = entry.error;
      return nullptr;
    }
    // The device may have gone (a USB adapter pulled out) since the list was made.
    struct stat status {};
    // lstat checks the class entry itself without following its link, so a removed device fails
    // here with its errno.
    if (::lstat((ttyDir_ + "/" + entry.name).c_str(), &status) != 0) {
      error = static_cast<SysError>(errno);
      return nullptr;
    }
    return std::make_unique<SysfsKey>(entry.name);
  }

 private:
  std::string ttyDir_;
  std::vector<Entry> entries_;
};

}  // namespace

// Gives the driver's UART type, or -1 for a name with a slash, a failed open or a failed
// TIOCGSERIAL; callers count only values above 0 as a port.
int probeUartType(std::string_view portName) {
  // A slash would lead the open out of /dev/ into another directory.
  if (portName.find('/') != std::string_view::npos) return -1;
  const std::string path = "/dev/" + std::string(portName);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  serial_struct serial{};
  const int result = ::ioctl(fd, TIOCGSERIAL, &serial);
  ::close(fd);
  return result == 0 ? serial.type : -1;
}

SysfsPortDeviceClass::SysfsPortDeviceClass(std::string sysfsRoot, UartTypeProbe probe,
                                           std::string devRoot)
    : root_(std::move(sysfsRoot)), probe_(std::move(probe)), devRoot_(std::move(devRoot)) {}

std::unique_ptr<PortDeviceList> SysfsPortDeviceClass::makeList() {
  const std::string ttyDir = root_ + "/class/tty";
  DIR* dir = ::opendir(ttyDir.c_str());
  // A missing tty class directory gives no list at all rather than an empty one.
  if (dir == nullptr) return nullptr;

  std::vector<Entry> entries;
  while (const dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    const std::string entryDir = ttyDir + "/" + name;

    const auto examine = [&](SysError& error) -> Verdict {
      std::string device;
      error = sysfs::resolve(entryDir + "/device", device);
      if (error == ENOENT) return Verdict::Skip;  // a virtual terminal has no device link
      if (error != kSuccess) return Verdict::Unreadable;
      // Terminals whose device lies under /devices/virtual/ have no hardware behind them.
      if (device.find("/devices/virtual/") != std::string::npos) return Verdict::Skip;
      std::string driver;
      error = sysfs::resolve(device + "/driver", driver);
      if (error == ENOENT) return Verdict::Skip;  // no driver bound: nothing answers there
      if (error != kSuccess) return Verdict::Unreadable;
      // Only serial-core ports carry a `type`; it tells a UART from a placeholder.
      int uartType = 0;
      if (sysfs::readNumber(entryDir + "/type", uartType) == kSuccess) {
        return uartType > 0 ? Verdict::Port : Verdict::Skip;
      }
      // With no readable type, the entry counts as serial-core if the attribute exists, if its
      // driver is serial8250, or if its driver sits on the serial-base bus.
      const bool serialCore = ::access((entryDir + "/type").c_str(), F_OK) == 0 ||
                              sysfs::baseName(driver) == kPlaceholderDriver ||
                              sysfs::busOfDriver(driver) == kSerialCoreBus;
      // Entries with a bound driver and no sign of serial-core are ports without further checks.
      if (!serialCore) return Verdict::Port;
      // `type` was readable by root only on older kernels; others ask the driver.
      uartType = probe_ ? probe_(name) : -1;
      return uartType > 0 ? Verdict::Port : Verdict::Skip;
    };

    SysError error = kSuccess;
    switch (examine(error)) {
      case Verdict::Skip:
        break;
      case Verdict::Port:
        entries.push_back(Entry{name, kSuccess});
        break;
      // Kept rather than dropped, so that the failure reaches whoever opens this slot.
      case Verdict::Unreadable:
        entries.push_back(Entry{name, error});
        break;
    }
  }
  ::closedir(dir);

  // Natural order puts ttyS2 before ttyS10, where plain text order would not.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return naturalLess(a.name, b.name); });
  return std::make_unique<SysfsList>(ttyDir, std::move(entries));
}

// Compares runs of digits by numeric value and everything else character by character; e.g. ttyS9
// < ttyS10 because "9" is shorter than "10", and ttyUSB007 ranks equal to ttyUSB7.
bool naturalLess(std::string_view a, std::string_view b) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t endA = i;
      std::size_t endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      // Leading zeros do not make a number larger.
      while (i + 1 < endA && a[i] == '0') ++i;
      while (j + 1 < endB && b[j] == '0') ++j;
      const std::string_view numberA = a.substr(i, endA - i);
      const std::string_view numberB = b.substr(j, endB - j);
      // Once the zeros are gone, a longer run is the larger number; runs of equal length compare
      // as text, which matches numeric order.
      if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
      if (numberA != numberB) return numberA < numberB;
      i = endA;
      j = endB;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // When one name is a prefix of the other, the one with fewer characters left is less; equal
  // leftovers give false.
  return a.size() - i < b.size() - j;
}

}  // namespace platform::posix

namespace platform {

// Built on first call with the constructor's default arguments and shared from then on.
PortDeviceClass& systemPortDeviceClass() {
  static posix::SysfsPortDeviceClass sysfs;
  return sysfs;
}

}  // namespace platform
