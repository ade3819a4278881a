// Implements termBlocks.h over the kernel's plain, atomic and typed allocations.
#include "termBlocks.h"

#include "runtimeCore/termLayout.h"
#include "runtimeErrors.h"

#include <cstring>

namespace cvx::runtime {
namespace {

// Chooses a block's allocation by its pointer mask and returns the block zeroed. allocateTermBlock
// works out the mask from the functor record inside callCore, then hands over to
// allocateTermBlockWithMask.
constexpr std::uint32_t termContext = 3, typeContext = 50;

} // namespace

void* allocateTermBlockWithMask(std::uint32_t mask, std::uint32_t bytes) {
  void* block = mask == 0        ? kernel::AllocAtomicHeapWithContext(bytes, termContext, 0)
                : mask == 0xFFFF ? kernel::AllocHeapWithContext(bytes, termContext, 0)
                                 : kernel::AllocHeapWCTS(mask, bytes, termContext, 0);
  // Clearing leaves no stale words that the collector could take for references before the caller
  // fills the fields.
  std::memset(block, 0, bytes);
  return block;
}

void* allocateTermBlock(const rTypeLibrary* library, const void* functorRecord, std::uint32_t bytes) {
  const std::uint32_t mask = callCore([&] {
    HeapTermAllocator allocator(typeContext);
    return blockPointerMask(processMemory(), allocator, addressOf(library), addressOf(functorRecord));
  });
  return allocateTermBlockWithMask(mask, bytes);
}

} // namespace cvx::runtime
