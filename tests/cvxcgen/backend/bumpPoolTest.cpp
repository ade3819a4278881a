// The object file's pool: aligned pieces that never overlap, blocks that grow and are all given
// back, and containers over it.
#include "cvxcgen/backend/bumpPool.h"

#include "cvxcgen/backend/poolBlockSource.h"
#include "platform/committedPages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace cvx::cgen {
namespace {

// The blocks a pool takes and gives back, by address.
class recordingSource final : public std::pmr::memory_resource {
public:
  std::map<void*, std::size_t> held;
  std::vector<std::size_t> sizes; // in the order asked
  std::size_t returned = 0;

private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    void* block = std::pmr::new_delete_resource()->allocate(bytes, alignment);
    held[block] = bytes;
    sizes.push_back(bytes);
    return block;
  }
  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
    EXPECT_EQ(held.at(block), bytes);
    held.erase(block);
    ++returned;
    std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

// Pieces of every size and alignment, across several blocks and past the largest growth: each is
// aligned, none overlaps another (each keeps the bytes written into it), and every block goes back.
TEST(BumpPool, PiecesAreAlignedApartAndEveryBlockGoesBack) {
  struct ask {
    std::size_t bytes;
    std::size_t alignment;
  };
  const ask asks[] = {{1, 1}, {3, 2}, {8, 8}, {5, 4}, {2, 16}, {130, 8}, {1000, 64}, {7, 1}};
  recordingSource source;
  {
    bumpPool pool(256, source);
    struct piece {
      std::byte* at;
      std::size_t bytes;
      std::byte mark;
    };
    std::vector<piece> pieces;
    for (int round = 0; round < 8000; ++round)
      for (const ask& a : asks) {
        auto* at = static_cast<std::byte*>(pool.take(a.bytes, a.alignment));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % a.alignment, 0u) << a.bytes << " at " << a.alignment;
        const auto mark = static_cast<std::byte>(pieces.size() * 7 + 1);
        std::memset(at, static_cast<int>(mark), a.bytes);
        pieces.push_back({at, a.bytes, mark});
      }
    for (const piece& p : pieces)
      for (std::size_t i = 0; i < p.bytes; ++i) ASSERT_EQ(p.at[i], p.mark);
    EXPECT_GT(source.held.size(), 10u);
    EXPECT_EQ(source.returned, 0u);
  }
  EXPECT_TRUE(source.held.empty());
  EXPECT_EQ(source.returned, source.sizes.size());
}

// Blocks grow fourfold until that would pass a quarter of a large page (2 MB), then are large
// pages; an ask larger than the next block gets a block of its own size; an ask that fits takes
// exactly its bytes from the room left.
TEST(BumpPool, BlocksGrowFourfoldToALargePageAndFitLargeAsks) {
  constexpr std::size_t large = std::size_t(2) << 20;
  recordingSource source;
  bumpPool pool(1024, source);
  pool.take(8, 8);
  ASSERT_EQ(source.sizes.size(), 1u);
  const std::size_t room = pool.roomLeft();
  pool.take(24, 8);
  EXPECT_EQ(pool.roomLeft(), room - 24);
  pool.take(room, 1); // more than is left: a new block
  ASSERT_EQ(source.sizes.size(), 2u);
  pool.take(100000, 4); // more than the next block
  ASSERT_EQ(source.sizes.size(), 3u);
  EXPECT_GE(source.sizes[2], 100000u);
  EXPECT_LE(source.sizes[2], 100000u + 64);
  while (source.sizes.size() < 7) pool.take(pool.roomLeft() + 1, 1);
  const std::size_t expected[] = {1024, 4096, source.sizes[2], 65536, 262144, large, large};
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(source.sizes[i], expected[i]) << "block " << i;
}

// Containers of the standard library use the same memory.
TEST(BumpPool, ContainersOverThePoolKeepTheirElements) {
  recordingSource source;
  bumpPool pool(64, source);
  std::pmr::vector<std::uint32_t> numbers(&pool);
  for (std::uint32_t k = 0; k < 5000; ++k) numbers.push_back(k);
  for (std::uint32_t k = 0; k < 5000; ++k) ASSERT_EQ(numbers[k], k);
  EXPECT_NE(pool.allocate(0), nullptr);
}

// The object file's source of blocks: of any size, whole large pages among them, each starts at a
// page and keeps every byte written into it; the bytes held count the blocks as asked for.
TEST(PoolBlockSource, BlocksOfEverySizeStartAtAPageAndHoldTheirBytes) {
  const std::size_t large = platform::largePageSize;
  const std::size_t sizes[] = {1, 100, 4096, 5000, 0x4000 + 24, large - 1, large, 2 * large, large + 1};
  poolBlockSource source;
  struct block {
    std::byte* at;
    std::size_t bytes;
  };
  std::vector<block> blocks;
  std::size_t held = 0;
  for (std::size_t bytes : sizes) {
    auto* at = static_cast<std::byte*>(source.allocate(bytes, alignof(std::max_align_t)));
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % platform::pageSize(), 0u) << bytes;
    std::memset(at, static_cast<int>(blocks.size() + 1), bytes);
    blocks.push_back({at, bytes});
    held += bytes;
    EXPECT_EQ(source.bytesHeld(), held);
    EXPECT_EQ(source.newestBlockEnd(), at + bytes);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].at[0], static_cast<std::byte>(i + 1)) << sizes[i];
    EXPECT_EQ(blocks[i].at[blocks[i].bytes - 1], static_cast<std::byte>(i + 1)) << sizes[i];
  }
  for (const block& b : blocks) source.deallocate(b.at, b.bytes, alignof(std::max_align_t));
  EXPECT_EQ(source.bytesHeld(), 0u);
}

// Blocks given back stay mapped for the next object file, up to a limit: a block of the same size
// taken next is the one given back, and it reads as zeros, as fresh pages do; beyond the limit
// blocks go back to the system.
TEST(PoolBlockSource, BlocksGivenBackAreTakenAgainClearedWithinTheWarmLimit) {
  const std::size_t bytes = 5 * platform::pageSize() - 24;
  const std::size_t mapped = 5 * platform::pageSize();
  void* given;
  std::size_t before;
  {
    poolBlockSource first;
    given = first.allocate(bytes, alignof(std::max_align_t));
    std::memset(given, 0xAB, bytes);
    before = poolBlockSource::warmBytes();
    ASSERT_LE(before + mapped, poolBlockSource::warmBlockBytes);
    first.deallocate(given, bytes, alignof(std::max_align_t));
  }
  EXPECT_EQ(poolBlockSource::warmBytes(), before + mapped);
  poolBlockSource next;
  auto* taken = static_cast<unsigned char*>(next.allocate(bytes, alignof(std::max_align_t)));
  EXPECT_EQ(taken, given);
  EXPECT_EQ(poolBlockSource::warmBytes(), before);
  EXPECT_EQ(std::count(taken, taken + mapped, 0), static_cast<std::ptrdiff_t>(mapped));
  next.deallocate(taken, bytes, alignof(std::max_align_t));

  const std::size_t large = std::size_t{1} << 20;
  std::vector<void*> blocks;
  for (std::size_t k = 0; k < 2 * poolBlockSource::warmBlockBytes / large; ++k)
    blocks.push_back(next.allocate(large, alignof(std::max_align_t)));
  for (void* block : blocks) next.deallocate(block, large, alignof(std::max_align_t));
  EXPECT_LE(poolBlockSource::warmBytes(), poolBlockSource::warmBlockBytes);
  EXPECT_GT(poolBlockSource::warmBytes(), poolBlockSource::warmBlockBytes - large);
}

} // namespace
} // namespace cvx::cgen
