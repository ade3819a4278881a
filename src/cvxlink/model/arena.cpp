// Chunk arenas: allocation by pointer increment inside 64000-byte chunks.
#include "cvxlink/model/arena.h"

namespace cvx::link {

namespace {
// Serves requests from the current chunk while its remainder suffices and otherwise adds a chunk.
// chunks_ owns the memory, so pointers handed out stay valid until release or the arena's
// destruction.
std::unique_ptr<std::uint64_t[]> zeroedChunk(std::size_t bytes) {
  return std::make_unique<std::uint64_t[]>((bytes + 7) / 8); // value-initialised: all zero
}
} // namespace

void* Arena::allocate(std::size_t size) {
  size = (size + 7) & ~std::size_t{7};
  if (size <= left_) {
    void* result = position_;
    position_ += size;
    left_ -= size;
    return result;
  }
  // position_ and left_ stay untouched here, so a partly filled current chunk keeps serving later
  // requests.
  if (size > ownChunkAbove) {
    chunks_.push_back(zeroedChunk(size));
    return chunks_.back().get();
  }
  chunks_.push_back(zeroedChunk(chunkBytes));
  position_ = reinterpret_cast<std::uint8_t*>(chunks_.back().get()) + size;
  left_ = chunkBytes - size;
  return chunks_.back().get();
}

void Arena::release() {
  chunks_.clear();
  position_ = nullptr;
  left_ = 0;
}

} // namespace cvx::link
