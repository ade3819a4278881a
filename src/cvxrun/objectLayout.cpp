// Implements objectLayout.h over the kernel's pointer tests.
#include "objectLayout.h"

#include "cvxkern/kernel.h"
#include "platform/applicationAddresses.h"

namespace cvx::runtime {
namespace {

// Reads compiled objects as raw 32-bit words, to test whether a reference is an object and to find
// the sub-object for an interface. The test walks from the reference to its virtual table, the
// locator and the class descriptor, checking addresses on the way. The look-up functions walk the
// same chain without checks, so a doubtful reference has to pass isValidObject first.
constexpr std::uint32_t descriptorNameWord = 1, identifierWord = 5, checkWord = 6;

const std::uint32_t* words(const void* address) {
  return static_cast<const std::uint32_t*>(address);
}

bool readable(const void* address, std::uint32_t bytes) {
  return !kernel::OSIsBadReadPtr(address, bytes);
}

bool inApplicationRange(std::uint32_t address) {
  // The range is fetched once, on the first call, and both of its bounds are excluded.
  static const platform::AddressRange range = platform::applicationAddressRange();
  return address > range.lowest && address < range.highest;
}

} // namespace

bool isValidObject(const void* reference) {
  if (!reference) return false;
  if (!readable(reference, 4) && !kernel::GetAllocatedMemoryBaseAddress(reference)) return false;
  const std::uint32_t table = words(reference)[0];
  const auto* locatorSlot = reinterpret_cast<const std::uint32_t*>(table - 4);
  if (!readable(locatorSlot, 4)) return false;
  const std::uint32_t locator = *locatorSlot;
  if (!inApplicationRange(locator) || !readable(reinterpret_cast<const void*>(locator), 4)) return false;
  const std::uint32_t descriptor = words(reinterpret_cast<const void*>(locator))[0];
  if (!inApplicationRange(descriptor)) return false;
  const auto* classDescriptor = reinterpret_cast<const std::uint32_t*>(descriptor);
  // Word 6 is the last one needed, so 4 * (6 + 1) = 28 bytes must be readable before the check
  // value is compared.
  return readable(classDescriptor, 4 * (checkWord + 1)) &&
         classDescriptor[checkWord] == classDescriptorCheckValue;
}

const ObjectLocator* objectLocator(const void* reference) {
  const std::uint32_t table = words(reference)[0];
  return reinterpret_cast<const ObjectLocator*>(*reinterpret_cast<const std::uint32_t*>(table - 4));
}

const std::uint32_t* findInterfaceEntry(const void* reference, const void* interfaceDescriptor) {
  const std::uint32_t identifier = words(interfaceDescriptor)[identifierWord];
  const std::uint32_t* table = objectLocator(reference)->interfaceTable;
  // Word 0 holds the count, so entries run from 1 up to and including it: a count of 2 visits
  // table[1] and table[2].
  for (std::uint32_t i = 1; i <= table[0]; ++i) {
    const auto* entry = reinterpret_cast<const std::uint32_t*>(table[i]);
    // Identifiers are compared, not descriptor addresses, so two descriptors at different
    // addresses match when their word 5 is equal.
    if (words(reinterpret_cast<const void*>(entry[0]))[identifierWord] == identifier) return entry;
  }
  return nullptr;
}

void* findInterface(const void* reference, const void* interfaceDescriptor) {
  const std::uint32_t* entry = findInterfaceEntry(reference, interfaceDescriptor);
  if (!entry) return nullptr;
  // Entry offsets count from the start of the whole object, so the reference is first moved back
  // by its own offset. A reference 0x1008 with offset 8 gives 0x1000, and an entry offset of 16
  // then gives 0x1010.
  const auto start = reinterpret_cast<std::uintptr_t>(reference) - objectLocator(reference)->subObjectOffset;
  return reinterpret_cast<void*>(start + entry[1]);
}

const char16_t* descriptorName(const void* descriptor) {
  return reinterpret_cast<const char16_t*>(words(descriptor)[descriptorNameWord]);
}

} // namespace cvx::runtime
