// Memory for the token records of a parse: the blocks that a parse's record pool takes are kept
// when the parse ends and handed to the next parse on the same thread, so that each parse does not
// fault in fresh pages for its records. ParseSession's pool (TokenRecords) takes its blocks here.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

namespace cvx::cgen::parser {

class RecycledBlocks final : public std::pmr::memory_resource {
public:
  RecycledBlocks() = default;
  RecycledBlocks(const RecycledBlocks&) = delete;
  RecycledBlocks& operator=(const RecycledBlocks&) = delete;
  ~RecycledBlocks() override;

  // The calling thread's instance.
  static RecycledBlocks& forThisThread();

  // The most it keeps between parses; blocks beyond go back to the heap (a very large file's
  // records are not held for the rest of the run).
  static constexpr std::size_t keptLimit = std::size_t{64} << 20;

private:
  struct Block {
    void* memory;
    std::size_t bytes;
    std::size_t alignment;
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* memory, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::vector<Block> kept_;
  std::size_t keptBytes_ = 0;
};

} // namespace cvx::cgen::parser
