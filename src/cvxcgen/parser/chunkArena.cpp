// The chunk arena: a bump pointer in the current chunk; new chunks and large blocks are blocks of
// the tree space.
#include "cvxcgen/parser/chunkArena.h"

#include "cvxcgen/parser/treeSpace.h"
#include "platform/committedPages.h"

#include <cstdint>
#include <new>

namespace cvx::compiler::yTree {
namespace {

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

// `alignment` is a power of two.
std::uintptr_t alignUp(std::uintptr_t address, std::size_t alignment) {
  return (address + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
}

} // namespace

ChunkArena::ChunkArena(std::size_t chunkBytes) : chunkBytes_(roundUp(chunkBytes, platform::pageSize())) {}

ChunkArena::~ChunkArena() {
  release();
}

void ChunkArena::release() {
  for (const Block& b : blocks_) giveBackTreeSpaceBlock(b.address, b.bytes);
  blocks_.clear();
  next_ = end_ = nullptr;
  committedBytes_ = 0;
}

void* ChunkArena::allocateSlow(std::size_t bytes, std::size_t alignment, bool fromEnd) {
  // Blocks start on a page; larger alignments are made inside a block with room to spare.
  const std::size_t padding = alignment > platform::pageSize() ? alignment : 0;
  if (bytes > (std::size_t(-1) >> 1) - padding) throw std::bad_alloc();
  if (bytes + padding > chunkBytes_ / 4) {
    void* block = newBlock(roundUp(bytes + padding, platform::pageSize()));
    return reinterpret_cast<void*>(alignUp(reinterpret_cast<std::uintptr_t>(block), alignment));
  }
  next_ = static_cast<char*>(newBlock(chunkBytes_));
  end_ = next_ + chunkBytes_;
  return fromEnd ? allocateFromEnd(bytes, alignment) : allocateDirect(bytes, alignment);
}

void* ChunkArena::newBlock(std::size_t bytes) {
  blocks_.reserve(blocks_.size() + 1); // before the pages, so that a failure here leaks none
  // Whole large pages where the size allows (the space aligns such blocks): fewer faults and
  // address-translation misses while the tree is filled and walked.
  void* address = takeTreeSpaceBlock(bytes);
  blocks_.push_back(Block{address, bytes});
  committedBytes_ += bytes;
  return address;
}

} // namespace cvx::compiler::yTree
