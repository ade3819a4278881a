// What the run time reads of a compiled object: the validity test of an object reference and the
// interface look-up. An object reference points to a sub-object whose word 0 points into a
// virtual table; the word before that table points to the locator {class descriptor, offset of
// the sub-object, interface table}; the interface table is {n, n pointers to entries
// {interface descriptor, offset of the implementing sub-object}}. Descriptors hold their name at
// word 1 and the identifier that conversion compares at word 5; a class descriptor holds the
// check value 0xCCEEDDAA at word 6.
#pragma once

#include <cstdint>

namespace cvx::runtime {

inline constexpr std::uint32_t classDescriptorCheckValue = 0xCCEEDDAA;

struct ObjectLocator {
  const std::uint32_t* classDescriptor;
  std::uint32_t subObjectOffset;
  const std::uint32_t* interfaceTable;
};

// Whether the reference reads as an object: its first word readable (or inside a collected-heap
// block), the word before its virtual table readable, locator and class descriptor readable and
// within the application's addresses, and the class descriptor's check value present.
bool isValidObject(const void* reference);
// The locator of a reference that passed the validity test.
const ObjectLocator* objectLocator(const void* reference);
// The entry of the object's interface table for the interface (by identifier), or null.
const std::uint32_t* findInterfaceEntry(const void* reference, const void* interfaceDescriptor);
// The sub-object that implements the interface, or null when the object has no such interface.
void* findInterface(const void* reference, const void* interfaceDescriptor);
// The name of a class or interface descriptor.
const char16_t* descriptorName(const void* descriptor);

} // namespace cvx::runtime
