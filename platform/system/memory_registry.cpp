/*
 * In-memory registry values: keys opened on one MemoryRegistryValues share it through a shared
 * pointer, so writes outlive each key. Names compare ignoring case.
 */
#include "platform/system/memory_registry.h"

#include <cstring>

#include "platform/text/ascii_case.h"

namespace platform {

bool ValueNameLess::operator()(std::string_view a, std::string_view b) const {
  return lessIgnoringCase(a, b);
}

void MemoryRegistryValues::setString(const std::string& name, const std::string& text) {
  // Creates or replaces; a name differing only in case replaces the existing value and keeps its
  // first spelling.
  RegistryValue& value = values[name];
  value.type = kRegistryString;
  value.data.assign(text.begin(), text.end());
  // Stored with its terminating zero: "COM3" takes 5 bytes.
  value.data.push_back(0);
}

void MemoryRegistryValues::setDword(const std::string& name, std::uint32_t number) {
  RegistryValue& value = values[name];
  value.type = kRegistryDword;
  value.data.resize(sizeof number);
  // Stored in the machine's byte order.
  std::memcpy(value.data.data(), &number, sizeof number);
}

void MemoryRegistryValues::setBinary(const std::string& name, std::vector<std::uint8_t> bytes) {
  values[name] = RegistryValue{kRegistryBinary, std::move(bytes)};
}

MemoryRegistryKey::MemoryRegistryKey(std::shared_ptr<MemoryRegistryValues> values)
    : values_(std::move(values)) {}

SysError MemoryRegistryKey::queryValue(std::string_view name, std::uint32_t* type, void* data,
                                       std::uint32_t& size) {
  const auto found = values_->values.find(name);
  if (found == values_->values.end()) return kErrorNotFound;
  const RegistryValue& value = found->second;
  const auto length = static_cast<std::uint32_t>(value.data.size());
  // On too little room the needed length goes back in `size`; nothing is copied and `*type` is
  // left unchanged.
  if (length > size) {
    size = length;
    return kErrorMoreData;
  }
  // An empty value copies nothing, so `data` may then be null.
  if (length > 0) std::memcpy(data, value.data.data(), length);
  size = length;
  if (type != nullptr) *type = value.type;
  return kSuccess;
}

SysError MemoryRegistryKey::setValue(std::string_view name, std::uint32_t type, const void* data,
                                     std::uint32_t size) {
  // The setString, setDword and setBinary setters skip this check, so whoever makes a read-only
  // key can still fill it.
  if (values_->writeError != kSuccess) return values_->writeError;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  values_->values[std::string(name)] = RegistryValue{type, {bytes, bytes + size}};
  return kSuccess;
}

}  // namespace platform
