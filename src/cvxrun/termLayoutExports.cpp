// Exported term-layout functions over the portable core's layout operations.
#include "termLayoutExports.h"

#include "runtimeCore/packedCursor.h"
#include "runtimeCore/termLayout.h"
#include "runtimeErrors.h"

#include <cstring>

namespace cvx::runtime::api {

// Gives the language direct access to the core's term-layout operations. Pointers are passed on as
// word addresses within the process's memory, and sizing, inline-string and element-type calls run
// inside callCore. List cells come straight from the kernel, and the raw stores write to the
// destination without involving the core.
std::uint32_t CVX_STDCALL sizeOfTerm(const rTypeLibrary* library, std::uint32_t term) {
  return callCore([&] {
    HeapTermAllocator allocator(50);
    return cvx::runtime::sizeOfTerm(processMemory(), allocator, addressOf(library), term);
  });
}

void CVX_STDCALL stringOverrunCheck(const void* text, std::uint32_t maximum, std::uint32_t characterSize) {
  callCore(
      [&] { cvx::runtime::stringOverrunCheck(processMemory(), addressOf(text), maximum, characterSize); });
}

void CVX_STDCALL copyString2inline(void* field, const void* text, std::uint32_t maximum,
                                   std::uint32_t characterSize) {
  callCore([&] {
    copyStringToInline(processMemory(), addressOf(field), addressOf(text), maximum, characterSize);
  });
}

// The unnamed second argument has no effect on the count.
std::uint32_t CVX_STDCALL Length(const void* list, std::uint32_t) {
  return listLength(processMemory(), addressOf(list));
}

void* CVX_STDCALL AllocListElementByType(const rTypeLibrary* elementType) {
  const bool pointer = callCore([&] { return isPointerWord(processMemory(), addressOf(elementType)); });
  // A cell whose head the collector traces only when the element is a pointer word.
  const kernel::ListCell* cell =
      pointer ? kernel::MEM_alloc_listElement() : kernel::MEM_alloc_listElementWCA();
  // The kernel hands out a const cell; the cast lets the caller fill in its head and tail.
  return const_cast<kernel::ListCell*>(cell);
}

void CVX_STDCALL setMemory8(void* destination, std::uint8_t value) {
  std::memcpy(destination, &value, 1);
}
// Copying bytes puts no alignment demand on the destination, so the value may go to an odd
// address; the 32-bit and 64-bit stores rely on the same.
void CVX_STDCALL setMemory16(void* destination, std::uint16_t value) {
  std::memcpy(destination, &value, 2);
}
void CVX_STDCALL setMemory32(void* destination, std::uint32_t value) {
  std::memcpy(destination, &value, 4);
}
// The double's eight bytes are stored as they are, with no conversion.
void CVX_STDCALL setMemory64(void* destination, double value) {
  std::memcpy(destination, &value, 8);
}

std::uint32_t CVX_STDCALL packCursor(std::uint32_t line, std::uint32_t column) {
  return cvx::runtime::packCursor(line, column);
}

// Both outputs are written unconditionally, so neither pointer may be null.
void CVX_STDCALL unpackCursor(std::uint32_t packed, std::uint32_t* line, std::uint32_t* column) {
  const LineColumn position = cvx::runtime::unpackCursor(packed);
  *line = position.line;
  *column = position.column;
}

} // namespace cvx::runtime::api
