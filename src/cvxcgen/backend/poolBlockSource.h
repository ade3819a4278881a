// poolBlockSource: where the object file's pool takes its blocks from. The pool fills its blocks
// from start to end, and a unit with tens of thousands of texts lays megabytes in it: a block of
// whole large pages is backed by large pages where the system has them (one fault per large page
// rather than per small one); nothing is faulted in before it is touched. It keeps the bytes of
// the blocks it holds out and the end of the newest one, so that how much of the pool is in use
// can be read for memory figures. Blocks given back stay warm for the next object file (below).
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

  // Blocks given back stay mapped, shared by every source of the process, up to warmBlockBytes
  // together; a later block of the same mapped size is one of them, cleared (it reads as zeros,
  // as fresh pages do). A run of many small files thus has the system map, clear and unmap no
  // pages for each file's object. The rest go back to the system.
  static constexpr std::size_t warmBlockBytes = std::size_t{4} << 20;
  // The mapped bytes of the blocks kept warm now (for tests).
  static std::size_t warmBytes();

private:
  // Blocks start at a page (any alignment up to a page's is met).
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::size_t bytesHeld_ = 0;
  const std::byte* newestBlockEnd_ = nullptr;
};

} // namespace cvx::cgen
