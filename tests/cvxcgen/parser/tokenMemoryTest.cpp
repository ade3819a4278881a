// The recycled blocks behind the token-record arenas: a parse's blocks serve the next parse, two
// arenas alive at once never share a block, and no more than the limit is kept.
#include "cvxcgen/parser/tokenMemory.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory_resource>

namespace {

using cvx::cgen::parser::RecycledBlocks;

TEST(RecycledBlocks, AParsesBlocksServeTheNextParse) {
  RecycledBlocks blocks;
  void* first = nullptr;
  {
    std::pmr::monotonic_buffer_resource arena(4096, &blocks);
    first = arena.allocate(100);
    std::memset(first, 0x5A, 100);
  }
  std::pmr::monotonic_buffer_resource arena(4096, &blocks);
  EXPECT_EQ(arena.allocate(100), first);
}

TEST(RecycledBlocks, ArenasAliveAtOnceGetTheirOwnBlocks) {
  RecycledBlocks blocks;
  {
    std::pmr::monotonic_buffer_resource warmUp(4096, &blocks);
    EXPECT_NE(warmUp.allocate(100), nullptr);
  }
  std::pmr::monotonic_buffer_resource a(4096, &blocks);
  std::pmr::monotonic_buffer_resource b(4096, &blocks);
  auto* x = static_cast<char*>(a.allocate(2000));
  auto* y = static_cast<char*>(b.allocate(2000));
  EXPECT_TRUE(x + 2000 <= y || y + 2000 <= x);
}

TEST(RecycledBlocks, KeepsNoMoreThanTheLimit) {
  RecycledBlocks blocks;
  // Blocks are only reserved, never touched: the test costs address space, not memory.
  const std::size_t big = RecycledBlocks::keptLimit / 2 + 1;
  void* p = blocks.allocate(big);
  void* q = blocks.allocate(big);
  blocks.deallocate(p, big);
  blocks.deallocate(q, big); // over the limit: goes back to the heap
  EXPECT_EQ(blocks.allocate(big), p);
  void* fresh = blocks.allocate(big);
  EXPECT_NE(fresh, p);
  blocks.deallocate(fresh, big);
  blocks.deallocate(p, big);
}

} // namespace
