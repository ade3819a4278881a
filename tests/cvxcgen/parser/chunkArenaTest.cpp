// The chunk arena behind the syntax trees: every request is aligned as asked, lies apart from
// every other and is writable, also across chunk boundaries, for blocks larger than a chunk, for
// alignments larger than a page, for requests taken from a chunk's end and after the arena was
// released; those taken from the end leave no padding between the nodes taken from its start.
#include "cvxcgen/parser/chunkArena.h"

#include "platform/committedPages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using cvx::compiler::yTree::ChunkArena;

TEST(ChunkArena, RequestsAreAlignedDisjointAndWritable) {
  struct Request {
    std::size_t bytes;
    std::size_t alignment;
    bool fromEnd = false;
  } requests[] = {
      {1, 1},
      {16, 8},
      {2, 2},
      {2, 2, true},
      {40, 8},
      {0, 8},
      {3, 4},
      {6, 2, true},
      {24, 16},
      {1000, 64},
      {5000, 8192},
      {20000, 8},
      {20000, 2, true},
      {300000, 8}, // more than a quarter of a small chunk: a block of its own
      {300000, 2, true},
      {1, 1},
      {48, 8},
      {0, 2, true},
      {std::size_t{2} << 20, 8}, // a block of whole large pages
  };
  // Small chunks, and chunks of one large page each (as the run-wide arena has them).
  for (const std::size_t chunkBytes : {std::size_t{64} * 1024, cvx::platform::largePageSize}) {
    ChunkArena arena(chunkBytes);
    std::vector<std::pair<std::uintptr_t, std::size_t>> taken;
    // Enough rounds that the requests run over several chunks.
    for (int round = 0; round < 12; ++round) {
      // Halfway, the arena is released: it gives its memory back and starts afresh.
      if (round == 6) {
        arena.release();
        EXPECT_EQ(arena.committedBytes(), 0u);
        taken.clear();
      }
      for (const Request& r : requests) {
        void* p =
            r.fromEnd ? arena.allocateFromEnd(r.bytes, r.alignment) : arena.allocate(r.bytes, r.alignment);
        ASSERT_NE(p, nullptr);
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        EXPECT_EQ(at % r.alignment, 0u) << r.bytes << " bytes aligned to " << r.alignment;
        std::memset(p, 0xA5, r.bytes);
        if (r.bytes) taken.emplace_back(at, r.bytes);
      }
    }
    std::sort(taken.begin(), taken.end());
    for (std::size_t i = 1; i < taken.size(); ++i)
      ASSERT_LE(taken[i - 1].first + taken[i - 1].second, taken[i].first)
          << "requests " << i - 1 << " and " << i << " with chunks of " << chunkBytes << " bytes";
  }
}

TEST(ChunkArena, TextsFromTheEndLeaveNoPaddingBetweenNodes) {
  ChunkArena arena(64 * 1024);
  auto* first = static_cast<char*>(arena.allocate(16, 8));
  for (int i = 1; i < 1000; ++i) {
    EXPECT_NE(arena.allocateFromEnd(2 + 2 * (i % 3), 2), nullptr);
    EXPECT_EQ(arena.allocate(16, 8), first + 16 * i) << i;
  }
  EXPECT_EQ(arena.committedBytes(), 64u * 1024);
}

} // namespace
