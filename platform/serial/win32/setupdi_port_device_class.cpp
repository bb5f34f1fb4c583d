#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// <windows.h> (by last_error.h) before the device installation headers.
// clang-format off
#include "platform/system/win32/last_error.h"
#include <setupapi.h>
#include <cfgmgr32.h>
// clang-format on

#include "platform/serial/indexed_port_device_list.h"
#include "platform/serial/port_device_class.h"
#include "platform/system/memory_registry.h"
#include "platform/system/win32/registry_key_win32.h"
#include "platform/text/ascii_case.h"
#include "serialcomm_ports.h"

namespace platform {

namespace {

using OpenDevNodeKeyFunction = CONFIGRET(WINAPI*)(DEVINST, REGSAM, ULONG, REGDISPOSITION, PHKEY,
                                                  ULONG);

// Taken from "cfgmgr32" at run time: a system without the entry still lists its SERIALCOMM ports.
OpenDevNodeKeyFunction openDevNodeKeyFunction() {
  static const OpenDevNodeKeyFunction function = [] {
    HMODULE module = LoadLibraryA("cfgmgr32");
    return module != nullptr ? reinterpret_cast<OpenDevNodeKeyFunction>(reinterpret_cast<void*>(
                                   GetProcAddress(module, "CM_Open_DevNode_Key")))
                             : nullptr;
  }();
  return function;
}

SysError errorOfConfigRet(CONFIGRET result) {
  switch (result) {
    case CR_NO_SUCH_REGISTRY_KEY:
      return ERROR_FILE_NOT_FOUND;
    case CR_ACCESS_DENIED:
      return ERROR_ACCESS_DENIED;
    case CR_OUT_OF_MEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// The present devices of the "Ports" class; the set made for the last class GUID that gives one.
HDEVINFO makePortsDeviceSet() {
  GUID guids[20];
  DWORD count = 0;
  if (!SetupDiClassGuidsFromNameA("Ports", guids, 20, &count)) return INVALID_HANDLE_VALUE;
  HDEVINFO kept = INVALID_HANDLE_VALUE;
  for (DWORD i = 0; i < std::min<DWORD>(count, 20); ++i) {
    HDEVINFO set = SetupDiGetClassDevsA(&guids[i], nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) continue;
    if (kept != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(kept);
    kept = set;
  }
  return kept;
}

// The device's hardware key, through CM_Open_DevNode_Key. An answer of success without a key (as
// Wine's, which has no such keys of its own) is taken as no answer: SetupDi then opens the same
// key ("Device Parameters") itself.
std::unique_ptr<RegistryKey> openDeviceHardwareKey(HDEVINFO set, SP_DEVINFO_DATA& info,
                                                   KeyAccess access, SysError& error) {
  const OpenDevNodeKeyFunction open = openDevNodeKeyFunction();
  if (open == nullptr) {
    error = ERROR_PROC_NOT_FOUND;
    return nullptr;
  }
  const REGSAM rights = access == KeyAccess::Query ? KEY_QUERY_VALUE : KEY_WRITE | KEY_QUERY_VALUE;
  HKEY key = nullptr;
  const CONFIGRET result =
      open(info.DevInst, rights, 0, RegDisposition_OpenExisting, &key, CM_REGISTRY_HARDWARE);
  if (result != CR_SUCCESS) {
    error = errorOfConfigRet(result);
    return nullptr;
  }
  if (key == nullptr) {
    key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, rights);
    if (key == INVALID_HANDLE_VALUE) {
      error = win32::lastError();
      return nullptr;
    }
  }
  error = kSuccess;
  return std::make_unique<win32::Win32RegistryKey>(key);
}

// One entry of the list: a device of the class, or a port that only SERIALCOMM names. Such a
// port has no device key of its own; it gets a read-only key holding its "portname".
struct PortEntry {
  SP_DEVINFO_DATA device{};
  std::string name;  // its port name; empty for a device whose name could not be read
  bool serialCommOnly = false;
};

// A device's instance is its entry's position, so SERIALCOMM ports need no made-up DEVINST.
class SetupDiPortDeviceList final : public IndexedPortDeviceList {
 public:
  SetupDiPortDeviceList(HDEVINFO set, std::vector<PortEntry> entries)
      : set_(set), entries_(std::move(entries)) {}
  ~SetupDiPortDeviceList() override {
    if (set_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set_);
  }
  SetupDiPortDeviceList(const SetupDiPortDeviceList&) = delete;
  SetupDiPortDeviceList& operator=(const SetupDiPortDeviceList&) = delete;

 protected:
  std::size_t deviceCount() const override { return entries_.size(); }

  std::unique_ptr<RegistryKey> openKeyAt(std::size_t index, KeyAccess access,
                                         SysError& error) override {
    PortEntry& entry = entries_[index];
    if (entry.serialCommOnly) return serialCommKey(entry.name, access, error);
    return openDeviceHardwareKey(set_, entry.device, access, error);
  }

 private:
  // A port without a device has no driver settings to write.
  static std::unique_ptr<RegistryKey> serialCommKey(const std::string& name, KeyAccess access,
                                                    SysError& error) {
    if (access != KeyAccess::Query) {
      error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    auto values = std::make_shared<MemoryRegistryValues>();
    values->setString("portname", name);
    values->writeError = ERROR_ACCESS_DENIED;
    error = kSuccess;
    return std::make_unique<MemoryRegistryKey>(std::move(values));
  }

  HDEVINFO set_;
  std::vector<PortEntry> entries_;
};

class SetupDiPortDeviceClass final : public PortDeviceClass {
 public:
  std::unique_ptr<PortDeviceList> makeList() override {
    const HDEVINFO set = makePortsDeviceSet();
    std::vector<PortEntry> entries;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD index = 0; set != INVALID_HANDLE_VALUE && SetupDiEnumDeviceInfo(set, index, &info);
         ++index) {
      entries.push_back({info, devicePortName(set, info)});
    }
    // SERIALCOMM also names the class's own ports: each port is listed once.
    const std::size_t devices = entries.size();
    for (std::string& name : win32::serialCommPortNames()) {
      const bool listed = std::any_of(
          entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(devices),
          [&](const PortEntry& device) { return equalsIgnoringCase(device.name, name); });
      if (!listed) entries.push_back({{}, std::move(name), true});
    }
    // SetupDi gives the devices in no useful order: COM9 before COM10, as SERIALCOMM's.
    std::stable_sort(entries.begin(), entries.end(), [](const PortEntry& a, const PortEntry& b) {
      return win32::naturalLess(a.name, b.name);
    });
    if (set == INVALID_HANDLE_VALUE && entries.empty()) return nullptr;
    return std::make_unique<SetupDiPortDeviceList>(set, std::move(entries));
  }

  // What the device manager knows of the port's device; a port that only SERIALCOMM names has
  // its name alone.
  PortIdentity identify(const std::string& portName) override {
    PortIdentity identity = PortDeviceClass::identify(portName);
    const HDEVINFO set = makePortsDeviceSet();
    if (set == INVALID_HANDLE_VALUE) return identity;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &info); ++index) {
      if (!equalsIgnoringCase(devicePortName(set, info), portName)) continue;
      identity.friendlyName = deviceProperty(set, info, SPDRP_FRIENDLYNAME);
      identity.hardwareId = deviceProperty(set, info, SPDRP_HARDWAREID);
      identity.driver = deviceProperty(set, info, SPDRP_SERVICE);
      break;
    }
    SetupDiDestroyDeviceInfoList(set);
    return identity;
  }

 private:
  // A text property; of a list (the hardware ids), its first text. Empty where there is none.
  static std::string deviceProperty(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD property) {
    char buffer[512] = {};
    // Two zeros kept at the end: a value the driver stored without its own still ends.
    if (!SetupDiGetDeviceRegistryPropertyA(set, &info, property, nullptr,
                                           reinterpret_cast<BYTE*>(buffer), sizeof buffer - 2,
                                           nullptr)) {
      return {};
    }
    return std::string(buffer, ::strnlen(buffer, sizeof buffer));
  }

  static std::string devicePortName(HDEVINFO set, SP_DEVINFO_DATA& info) {
    SysError error = kSuccess;
    std::string name;
    if (auto key = openDeviceHardwareKey(set, info, KeyAccess::Query, error))
      readPortName(*key, name);
    return name;
  }
};

}  // namespace

PortDeviceClass& systemPortDeviceClass() {
  static SetupDiPortDeviceClass portClass;
  return portClass;
}

}  // namespace platform
