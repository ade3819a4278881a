// The library's side of the boundary: results as blocks of the collected heap, counted under the
// resource tools' memory-profile context, and the program's lists and binaries read into plain
// values. A list that is null or does not end within `longestList` cells is refused.
#pragma once

#include "cvxkern/heap.h"
#include "cvxrtool/resourceExports.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvx::rtool {

inline constexpr std::uint32_t resourceContextKind = 17;
inline constexpr std::size_t longestList = 1u << 16;

char16_t* heapText(std::u16string_view text);
// A pointer-free block; its contents are not cleared.
unsigned char* heapBytes(std::uint32_t size);
TBinary* heapBinary(std::span<const std::uint8_t> bytes);
// The data of a binary; empty for null.
std::span<std::uint8_t> binaryData(const TBinary* binary);

CVX_XGI::ilist_struct* heapIntegerList(const std::vector<std::int32_t>& values);
CVX_XGI::slist_struct* heapTextList(const std::vector<std::u16string>& texts);
// A zeroed list cell with its tag ({1, value, next} or the end cell {2}), scanned by the
// collector.
template <class Cell> Cell* heapCell(std::uint32_t tag) {
  auto* cell = reinterpret_cast<Cell*>(kernel::AllocHeapWithContext(sizeof(Cell), resourceContextKind, 0));
  std::memset(static_cast<void*>(cell), 0, sizeof(Cell));
  cell->tag = tag;
  return cell;
}
// A zeroed block scanned by the collector (records that hold pointers).
void* heapRecord(std::uint32_t size);

std::optional<std::vector<std::int32_t>> integersOf(const CVX_XGI::ilist_struct* list);
std::optional<std::vector<std::u16string>> textsOf(const CVX_XGI::slist_struct* list);
// A program's text; null reads as empty.
std::u16string textOf(const char16_t* text);

} // namespace cvx::rtool
