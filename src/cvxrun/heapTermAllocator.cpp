// The collected heap as the portable core's term allocator: pointer-free blocks, blocks scanned
// by a functor's pointer mask, the kernel's shared small words and the process's symbols; the
// type libraries that writers put out are recorded for the readers.
#include "runtimeCore/symbolTable.h"
#include "runtimeTypes.h"
#include "termBlocks.h"
#include "writtenTypeLibraries.h"

#include <cstring>

namespace cvx::runtime {

TermAddress HeapTermAllocator::allocatePointerFree(std::uint32_t bytes) {
  void* block = kernel::AllocAtomicHeapWithContext(bytes, context_, 0);
  std::memset(block, 0, bytes);
  return addressOf(block);
}

TermAddress HeapTermAllocator::allocateWithMask(std::uint32_t mask, std::uint32_t bytes) {
  return addressOf(allocateTermBlockWithMask(mask, bytes));
}

TermAddress HeapTermAllocator::sharedWord(std::uint32_t value) {
  return value <= 256 ? addressOf(kernel::MEM_alloc_nullfunctor(4 * value)) : 0;
}

TermAddress HeapTermAllocator::symbol(std::u16string_view text) {
  return addressOf(InsertSymbol(text));
}

void HeapTermAllocator::typeLibraryWritten(TermAddress library) {
  noteWrittenTypeLibrary(library);
}

} // namespace cvx::runtime
