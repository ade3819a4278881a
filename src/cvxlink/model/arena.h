// Chunk arenas of the linker: zero-filled memory handed out by a pointer increment and released
// a whole arena at a time. Requests are rounded up to 8 bytes; chunks hold 64000 usable bytes and
// requests above 32000 bytes get a chunk of their own, so large blocks never waste a chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cvx::link {

class Arena {
public:
  static constexpr std::size_t chunkBytes = 64000;
  static constexpr std::size_t ownChunkAbove = 32000;

  // Zero-filled memory of at least `size` bytes, 8-byte aligned. Throws std::bad_alloc when the
  // allocator fails (the driver reports it as message 2504).
  void* allocate(std::size_t size);
  // Frees every chunk of this arena.
  void release();
  std::size_t chunkCount() const { return chunks_.size(); }

private:
  std::vector<std::unique_ptr<std::uint64_t[]>> chunks_;
  std::uint8_t* position_ = nullptr;
  std::size_t left_ = 0;
};

} // namespace cvx::link
