// The recycled blocks behind the token-record pools. A pool asks for the same sequence of block
// sizes in every parse, so a kept block of exactly the requested size is
// reused; any other request goes to the global heap.
#include "cvxcgen/parser/tokenMemory.h"

#include <new>

namespace cvx::cgen::parser {

RecycledBlocks::~RecycledBlocks() {
  for (const Block& b : kept_) ::operator delete(b.memory, b.bytes, std::align_val_t(b.alignment));
}

RecycledBlocks& RecycledBlocks::forThisThread() {
  thread_local RecycledBlocks blocks;
  return blocks;
}

void* RecycledBlocks::do_allocate(std::size_t bytes, std::size_t alignment) {
  for (std::size_t i = kept_.size(); i-- > 0;) {
    if (kept_[i].bytes == bytes && kept_[i].alignment == alignment) {
      void* memory = kept_[i].memory;
      keptBytes_ -= bytes;
      kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
      return memory;
    }
  }
  return ::operator new(bytes, std::align_val_t(alignment));
}

void RecycledBlocks::do_deallocate(void* memory, std::size_t bytes, std::size_t alignment) {
  if (bytes > keptLimit - keptBytes_) {
    ::operator delete(memory, bytes, std::align_val_t(alignment));
    return;
  }
  kept_.push_back(Block{memory, bytes, alignment});
  keptBytes_ += bytes;
}

} // namespace cvx::cgen::parser
