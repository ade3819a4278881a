// Heap results of the library (see debugHeap.h).
#include "cvxdebug/debugHeap.h"

#include "cvxkern/heap.h"

#include <cstring>

namespace cvx::debug {

// The length passed on is in UTF-16 units, not bytes.
char16_t* heapText(std::u16string_view text) {
  const auto units = static_cast<std::uint32_t>(text.size());
  char16_t* copy = kernel::AllocHeapStringWithContext(units, debuggerContextKind);
  // An empty view may carry a null data pointer, which memcpy must not receive even for zero
  // bytes. Five units copy 10 bytes.
  if (units) std::memcpy(copy, text.data(), units * sizeof(char16_t));
  return copy;
}

std::uint8_t* heapBlock(std::uint32_t size) {
  return kernel::AllocHeapWithContext(size, debuggerContextKind, 0);
}

// Store no heap pointers in this block: it does not keep what they refer to alive.
std::uint8_t* heapBytes(std::uint32_t size) {
  return kernel::AllocAtomicHeapWithContext(size, debuggerContextKind, 0);
}

} // namespace cvx::debug
