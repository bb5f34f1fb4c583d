#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Only where member pointers are laid out as below; elsewhere (MSVC, other processors) the
// session locks from transferCodeAnchor(), the first function of the operations' own file.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define SPEEDCONF_READABLE_MEMBER_POINTERS 1
#endif

const void* transferCodeAnchor();

#ifdef SPEEDCONF_READABLE_MEMBER_POINTERS

// The entry of the code that a call of the virtual `member` on `object` runs: the
// implementation of the object's own class. A pointer to a virtual member function holds 1 + the
// byte offset of its slot in the virtual table and the adjustment of `this`, as the Itanium C++
// ABI of GCC and Clang (Linux, MinGW-w64) lays it out on x86.
template <typename Class, typename Function>
std::uintptr_t codeEntryOf(const Class& object, Function Class::*member) {
  static_assert(sizeof member == 2 * sizeof(std::uintptr_t), "an Itanium C++ ABI member pointer");
  std::uintptr_t slot = 0;
  std::ptrdiff_t thisAdjustment = 0;
  std::memcpy(&slot, &member, sizeof slot);
  std::memcpy(&thisAdjustment, reinterpret_cast<const char*>(&member) + sizeof slot,
              sizeof thisAdjustment);
  const char* virtualTable = nullptr;
  std::memcpy(&virtualTable, reinterpret_cast<const char*>(&object) + thisAdjustment,
              sizeof virtualTable);
  std::uintptr_t entry = 0;
  std::memcpy(&entry, virtualTable + (slot - 1), sizeof entry);
  return entry;
}
#endif
