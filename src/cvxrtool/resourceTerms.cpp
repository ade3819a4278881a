// Heap results and the program's lists and binaries (see resourceTerms.h).
#include "cvxrtool/resourceTerms.h"

#include "cvxkern/heap.h"

#include <algorithm>
#include <cstring>

namespace cvx::rtool {

char16_t* heapText(std::u16string_view text) {
  const auto units = static_cast<std::uint32_t>(text.size());
  char16_t* copy = kernel::AllocHeapStringWithContext(units, resourceContextKind);
  std::copy(text.begin(), text.end(), copy);
  return copy;
}

unsigned char* heapBytes(std::uint32_t size) {
  return kernel::AllocAtomicHeapWithContext(size, resourceContextKind, 0);
}

void* heapRecord(std::uint32_t size) {
  void* block = kernel::AllocHeapWithContext(size, resourceContextKind, 0);
  // The collector scans this block, so it is cleared before use to keep leftover data from being
  // taken for pointers.
  std::memset(block, 0, size);
  return block;
}

TBinary* heapBinary(std::span<const std::uint8_t> bytes) {
  const auto size = static_cast<std::uint32_t>(bytes.size());
  // The length word comes first and the result points just past it: 10 data bytes make a 14-byte
  // block that begins with the value 14, and the pointer returned is block + 4.
  unsigned char* block = heapBytes(size + 4);
  const std::uint32_t sizeWord = size + 4;
  std::memcpy(block, &sizeWord, 4);
  std::copy(bytes.begin(), bytes.end(), block + 4);
  return reinterpret_cast<TBinary*>(block + 4);
}

std::span<std::uint8_t> binaryData(const TBinary* binary) {
  if (!binary) return {};
  auto* data = reinterpret_cast<std::uint8_t*>(const_cast<TBinary*>(binary));
  std::uint32_t sizeWord = 0;
  std::memcpy(&sizeWord, data - 4, 4);
  // The word counts itself, so 14 means 10 data bytes; a value below 4 gives an empty span instead
  // of wrapping round.
  return {data, sizeWord < 4 ? 0u : sizeWord - 4};
}

namespace {

// Builds the list front to back with an end cell always in hand: {5, 7} becomes {1, 5}, {1, 7},
// {2}. An empty vector gives a lone end cell, not null.
template <class Cell, class Value> Cell* heapList(const std::vector<Value>& values, auto convert) {
  Cell* head = heapCell<Cell>(2);
  Cell* at = head;
  for (const Value& value : values) {
    at->tag = 1;
    at->value = convert(value);
    Cell* next = heapCell<Cell>(2);
    at->next = next;
    at = next;
  }
  return head;
}

template <class Cell, class Value>
std::optional<std::vector<Value>> listValues(const Cell* list, auto convert) {
  std::vector<Value> values;
  for (const Cell* at = list; at; at = at->next) {
    // Any tag other than 1 ends the list, not just 2.
    if (at->tag != 1) return values;
    // Up to 65536 values are accepted and one more is refused, which also stops a list that loops
    // back on itself.
    if (values.size() >= longestList) return std::nullopt;
    values.push_back(convert(at->value));
  }
  // Reached when the list is null or a next pointer is null before an end cell, so a broken list
  // differs from an empty one.
  return std::nullopt;
}

} // namespace

CVX_XGI::ilist_struct* heapIntegerList(const std::vector<std::int32_t>& values) {
  return heapList<CVX_XGI::ilist_struct>(values, [](std::int32_t v) { return v; });
}

CVX_XGI::slist_struct* heapTextList(const std::vector<std::u16string>& texts) {
  // Each text gets its own heap copy, so the list does not depend on the vector it was made from.
  return heapList<CVX_XGI::slist_struct>(
      texts, [](const std::u16string& t) -> const char16_t* { return heapText(t); });
}

std::optional<std::vector<std::int32_t>> integersOf(const CVX_XGI::ilist_struct* list) {
  return listValues<CVX_XGI::ilist_struct, std::int32_t>(list, [](std::int32_t v) { return v; });
}

std::optional<std::vector<std::u16string>> textsOf(const CVX_XGI::slist_struct* list) {
  return listValues<CVX_XGI::slist_struct, std::u16string>(list, [](const char16_t* t) { return textOf(t); });
}

std::u16string textOf(const char16_t* text) {
  // The copy ends at the first zero unit, so the text must be zero-terminated.
  return text ? std::u16string(text) : std::u16string();
}

} // namespace cvx::rtool
