/*
 * Reads and writes a port's FIFO settings in the registry key of its device, which GetDeviceKey
 * finds by the port name FPort. On the NT family each setting is a DWORD value of its own. On the
 * 95 family the settings are single bytes of one binary value: it is read whole, one byte is
 * changed and the value is written back. The size tables translate between buffer sizes and the
 * codes stored in those bytes. Each operation returns a flag, a size or a negative Result code,
 * and leaves LastError and Descr untouched.
 */
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "platform/system/platform_id.h"
#include "portcontrol/port_control.h"

namespace {

// On NT these are the only receive sizes accepted.
constexpr std::uint32_t kReceiveLevels[] = {1, 4, 8, 14};

// The 95 family keeps the settings in single bytes of the value "settings".
constexpr std::size_t kSettingsCapacity = 100;
// Positions within the "settings" bytes.
constexpr std::size_t kSwitchByte = 0;
constexpr std::size_t kTransmitByte = 1;
constexpr std::size_t kReceiveByte = 3;
// The only bit of the switch byte that EnableFIFO changes.
constexpr std::uint8_t kFifoOnBit = 0x02;

struct SizeCode {
  std::uint32_t size;
  std::uint8_t code;
};
// Transmit sizes and their stored codes; a size of 4 is stored as 6.
constexpr SizeCode kTransmitCodes[] = {{1, 1}, {4, 6}, {8, 11}, {16, 16}};
// A receive size of 14 is stored as 0xC0.
constexpr SizeCode kReceiveCodes[] = {{1, 0x00}, {4, 0x40}, {8, 0x80}, {14, 0xC0}};

// Returns null for a code the table lacks, such as a transmit code of 2.
const SizeCode* byCode(bool receive, std::uint8_t code) {
  const auto& table = receive ? kReceiveCodes : kTransmitCodes;
  const auto* found = std::find_if(std::begin(table), std::end(table),
                                   [&](const SizeCode& c) { return c.code == code; });
  return found == std::end(table) ? nullptr : found;
}

// Only the four listed sizes are found, so a transmit size of 2 is accepted on NT but refused on
// the 95 family.
const SizeCode* bySize(bool receive, std::uint32_t size) {
  const auto& table = receive ? kReceiveCodes : kTransmitCodes;
  const auto* found = std::find_if(std::begin(table), std::end(table),
                                   [&](const SizeCode& c) { return c.size == size; });
  return found == std::end(table) ? nullptr : found;
}

// A transmit size may be anything from 1 to 16; a receive size must be one of kReceiveLevels.
bool allowedOnNt(bool receive, std::uint32_t size) {
  if (!receive) return size >= 1 && size <= 16;
  return std::find(std::begin(kReceiveLevels), std::end(kReceiveLevels), size) !=
         std::end(kReceiveLevels);
}

const char* ntValueName(bool receive) { return receive ? "RxFIFO" : "TxFIFO"; }

// The "settings" value of the 95 family, read whole and written back with its type and length.
struct Settings {
  std::array<std::uint8_t, kSettingsCapacity> bytes{};
  std::uint32_t type = 0;
  // Passed to read as the buffer's capacity; holds() then measures against it, and write stores
  // that many bytes.
  std::uint32_t size = kSettingsCapacity;

  bool read(platform::RegistryKey& key) {
    return key.queryValue("settings", &type, bytes.data(), size) == platform::kSuccess;
  }
  bool write(platform::RegistryKey& key) const {
    return key.setValue("settings", type, bytes.data(), size) == platform::kSuccess;
  }
  // A byte the value does not hold is not read as a made-up zero nor added on write.
  bool holds(std::size_t index) const { return index < size; }
};

// Stores exactly four bytes under the DWORD type.
bool writeDword(platform::RegistryKey& key, const char* name, std::uint32_t number) {
  return key.setValue(name, platform::kRegistryDword, &number, sizeof number) == platform::kSuccess;
}

// A stored number as a result; one that would read as a negative code is not a valid setting.
int readDword(platform::RegistryKey& key, const char* name) {
  std::uint32_t number = 0;
  std::uint32_t size = sizeof number;
  if (key.queryValue(name, nullptr, &number, size) != platform::kSuccess ||
      number > static_cast<std::uint32_t>(INT_MAX)) {
    return TPortControl::kRegistryFailed;
  }
  return static_cast<int>(number);
}

// The key of the port's device and the platform family, or the code that ends the operation.
struct DeviceKey {
  // Null whenever failure is not kSuccess.
  std::unique_ptr<platform::RegistryKey> key;
  int family = 0;
  int failure = TPortControl::kSuccess;
};

// A missing key, including one refused because a listing is under way, gives kRegistryFailed. A
// family other than NT or 95 drops the key and gives kNotWindowsFamily.
DeviceKey deviceKeyOf(const std::string& port) {
  DeviceKey result;
  result.key = TPortControl::GetDeviceKey(port);
  if (!result.key) {
    result.failure = TPortControl::kRegistryFailed;
    return result;
  }
  result.family = platform::platformId();
  if (result.family != platform::kPlatformWindowsNT &&
      result.family != platform::kPlatformWindows95) {
    result.key.reset();
    result.failure = TPortControl::kNotWindowsFamily;
  }
  return result;
}

}  // namespace

int TPortControl::EnableFIFO(bool Enable) {
  DeviceKey device = deviceKeyOf(FPort);
  if (device.failure != kSuccess) return device.failure;
  if (device.family == platform::kPlatformWindowsNT) {
    return writeDword(*device.key, "ForceFifoEnable", Enable ? 1 : 0) ? kSuccess : kRegistryFailed;
  }
  Settings settings;
  if (!settings.read(*device.key) || !settings.holds(kSwitchByte)) return kRegistryFailed;
  std::uint8_t& fifoSwitch = settings.bytes[kSwitchByte];
  // Other bits of the switch byte are kept; for example, 0x03 disabled becomes 0x01.
  fifoSwitch = Enable ? static_cast<std::uint8_t>(fifoSwitch | kFifoOnBit)
                      : static_cast<std::uint8_t>(fifoSwitch & ~kFifoOnBit);
  return settings.write(*device.key) ? kSuccess : kRegistryFailed;
}

int TPortControl::SetFIFOSize(bool Receive, std::uint32_t Size) {
  DeviceKey device = deviceKeyOf(FPort);
  if (device.failure != kSuccess) return device.failure;
  if (device.family == platform::kPlatformWindowsNT) {
    // The size is checked before the key is written, so a refused size leaves the registry as it
    // was.
    if (!allowedOnNt(Receive, Size)) return kFifoSizeNotAllowed;
    return writeDword(*device.key, ntValueName(Receive), Size) ? kSuccess : kRegistryFailed;
  }
  // The size is checked before the value is read, so a refused size leaves the registry as it was.
  const SizeCode* code = bySize(Receive, Size);
  if (code == nullptr) return kFifoSizeNotAllowed;
  Settings settings;
  const std::size_t index = Receive ? kReceiveByte : kTransmitByte;
  if (!settings.read(*device.key) || !settings.holds(index)) return kRegistryFailed;
  // A receive size of 8 puts 0x80 into byte 3.
  settings.bytes[index] = code->code;
  return settings.write(*device.key) ? kSuccess : kRegistryFailed;
}

int TPortControl::IsFIFOEnable() {
  DeviceKey device = deviceKeyOf(FPort);
  if (device.failure != kSuccess) return device.failure;
  if (device.family == platform::kPlatformWindowsNT)
    return readDword(*device.key, "ForceFifoEnable");
  Settings settings;
  const bool read = settings.read(*device.key);
  // The key is released as soon as the value is read, before it is decoded.
  device.key.reset();
  if (!read || !settings.holds(kSwitchByte)) return kRegistryFailed;
  // The whole byte is compared, so 0x03 gives kRegistryFailed even though the on-bit is set.
  switch (settings.bytes[kSwitchByte]) {
    case kFifoOnBit:
      return 1;
    case 0x00:
      return 0;
    default:
      return kRegistryFailed;
  }
}

int TPortControl::GetFIFOSize(bool Receive) {
  DeviceKey device = deviceKeyOf(FPort);
  if (device.failure != kSuccess) return device.failure;
  if (device.family == platform::kPlatformWindowsNT)
    return readDword(*device.key, ntValueName(Receive));
  Settings settings;
  const bool read = settings.read(*device.key);
  device.key.reset();
  const std::size_t index = Receive ? kReceiveByte : kTransmitByte;
  if (!read || !settings.holds(index)) return kRegistryFailed;
  // A transmit byte of 11 gives a size of 8; an unlisted code gives kRegistryFailed.
  const SizeCode* code = byCode(Receive, settings.bytes[index]);
  return code == nullptr ? kRegistryFailed : static_cast<int>(code->size);
}
