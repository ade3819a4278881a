// poolBlockSource: where the object file's pool takes its blocks from (the heap, through the
// standard new/delete resource). It keeps the bytes of the blocks it holds out and the end of the
// newest one, so that how much of the pool is in use can be read for memory figures.
#pragma once

#include <cstddef>
#include <memory_resource>

namespace cvx::cgen {

class poolBlockSource final : public std::pmr::memory_resource {
public:
  // The bytes of the blocks given and not yet taken back.
  std::size_t bytesHeld() const { return bytesHeld_; }
  // One past the last byte of the block given last; null before the first.
  const std::byte* newestBlockEnd() const { return newestBlockEnd_; }

private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    void* block = std::pmr::new_delete_resource()->allocate(bytes, alignment);
    bytesHeld_ += bytes;
    newestBlockEnd_ = static_cast<const std::byte*>(block) + bytes;
    return block;
  }
  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
    bytesHeld_ -= bytes;
    std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::size_t bytesHeld_ = 0;
  const std::byte* newestBlockEnd_ = nullptr;
};

} // namespace cvx::cgen
