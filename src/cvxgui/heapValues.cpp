// Strings and binaries on the kernel heap.
#include "heapValues.h"

#include "cvxkern/heap.h"

#include <algorithm>

namespace cvx::gui {

char16_t* heapString(std::u16string_view text) {
  char16_t* copy =
      kernel::AllocHeapStringWithContext(static_cast<std::uint32_t>(text.size()), guiProfileContext);
  std::copy(text.begin(), text.end(), copy);
  // The count passed to the allocator leaves out this terminator, so the write relies on room for
  // one more unit.
  copy[text.size()] = 0;
  return copy;
}

// The size word in front counts itself: 3 data bytes store 7, and the caller gets the address just
// past it.
unsigned char* heapBinary(byteView data) {
  const auto size = static_cast<std::uint32_t>(data.size() + 4);
  unsigned char* block = kernel::AllocHeapWithContext(size, guiProfileContext, 0);
  storeU32(block, size);
  std::copy(data.begin(), data.end(), block + 4);
  return block + 4;
}

unsigned char* heapBinaryFromSizedBlock(byteView sizedBlock) {
  // The incoming size word is dropped, since heapBinary writes its own; under 4 bytes gives an
  // empty binary.
  return heapBinary(sizedBlock.size() >= 4 ? sizedBlock.subspan(4) : byteView{});
}

byteView binaryData(const unsigned char* binary) {
  if (!binary) return {};
  const std::uint32_t word = loadU32(binary - 4);
  // A word below 4 would wrap round when subtracted, so it reads as empty.
  return {binary, word >= 4 ? word - 4 : 0};
}

byteView binarySizedBlock(const unsigned char* binary) {
  if (!binary) return {};
  const std::uint32_t word = loadU32(binary - 4);
  return {binary - 4, std::max<std::uint32_t>(word, 4)};
}

} // namespace cvx::gui
