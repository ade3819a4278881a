// The chunk arena behind the syntax trees: every request is aligned as asked, lies apart from
// every other and is writable, also across chunk boundaries, for blocks larger than a chunk, for
// alignments larger than a page, for requests taken from a chunk's end and after the arena was
// released; those taken from the end leave no padding between the nodes taken from its start.
// Chunks are numbered in the order they begin; the chunks between two numbers are given back
// while the others, the current one and blocks of their own stay; watchers hear of each chunk.
// tryAllocate and tryAllocateFromEnd give room only inside the current chunk and take nothing
// when they give none. Rewinding to a mark gives back all taken since, and the arena goes on
// from the mark's places.
#include "cvxcgen/parser/chunkArena.h"

#include "platform/committedPages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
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

// Six chunks of 64 KB (the sixth current) with a block of its own made while the fourth began;
// each case gives back the chunks between two numbers, and the chunks left are exactly the others.
TEST(ChunkArena, ChunksBetweenTwoNumbersAreGivenBack) {
  constexpr std::size_t chunk = 64 * 1024;
  struct Case {
    std::uint64_t after, before;
    std::set<std::uint64_t> left;
  } cases[] = {
      {1, 4, {1, 4, 5, 6}},       {2, 6, {1, 2, 6}},          {0, 7, {6}}, // the current chunk stays
      {0, 1, {1, 2, 3, 4, 5, 6}}, {3, 4, {1, 2, 3, 4, 5, 6}}, {5, 2, {1, 2, 3, 4, 5, 6}},
      {4, 6, {1, 2, 3, 4, 6}},
  };
  for (const Case& c : cases) {
    ChunkArena arena(chunk);
    std::vector<std::pair<std::uint64_t, char*>> nodes; // the chunk number of each node
    void* ownBlock = nullptr;
    while (nodes.empty() || nodes.back().first < 6) {
      auto* node = static_cast<char*>(arena.allocate(4000, 8));
      const ChunkArena::chunkPlace place = arena.chunkOf(node);
      ASSERT_GE(place.number, 1u);
      ASSERT_TRUE(place.start <= reinterpret_cast<std::uintptr_t>(node) &&
                  reinterpret_cast<std::uintptr_t>(node) + 4000 <= place.end);
      if (!nodes.empty()) {
        ASSERT_LE(place.number - nodes.back().first, 1u) << "numbers in the order of beginning";
      }
      if (place.number == 4 && !ownBlock) ownBlock = arena.allocate(300000, 8);
      nodes.emplace_back(place.number, node);
    }
    EXPECT_EQ(arena.chunkOf(ownBlock).number, 0u) << "a block of its own is no chunk";
    int elsewhere = 0;
    EXPECT_EQ(arena.chunkOf(&elsewhere).number, 0u);
    const std::size_t ownBytes = arena.committedBytes() - 6 * chunk;

    arena.releaseChunksBetween(c.after, c.before);
    EXPECT_EQ(arena.committedBytes(), c.left.size() * chunk + ownBytes) << c.after << ".." << c.before;
    for (const auto& [number, node] : nodes) {
      const bool left = c.left.contains(number);
      EXPECT_EQ(arena.chunkOf(node).number, left ? number : 0u) << "chunk " << number;
      if (left) std::memset(node, 0x5A, 4000); // still writable
    }
    std::memset(ownBlock, 0x5A, 300000);
    // The arena goes on in its current chunk, then in new ones with new numbers.
    std::uint64_t last = 0;
    for (int i = 0; i < 40; ++i) last = arena.chunkOf(arena.allocate(4000, 8)).number;
    EXPECT_GT(last, 6u);
  }
}

// Chunks given back are taken again by later arenas (a run's next file) and must read as zeros
// wherever the earlier arena wrote: from the start, from the end, in a chunk that was current and
// in ones that were not, given back one by one or all at once.
TEST(ChunkArena, ChunksTakenAgainReadAsZeros) {
  constexpr std::size_t chunk = 64 * 1024;
  for (const bool betweenFirst : {false, true}) {
    std::set<std::uintptr_t> written;
    {
      ChunkArena arena(chunk);
      ChunkArena::chunkPlace place;
      while (place.number < 4) {
        auto* node = arena.allocate(3000, 8);
        std::memset(node, 0xA5, 3000);
        std::memset(arena.allocateFromEnd(500, 2), 0xA5, 500);
        place = arena.chunkOf(node);
        written.insert(place.start);
      }
      if (betweenFirst) arena.releaseChunksBetween(0, place.number);
    }
    ChunkArena later(chunk);
    std::set<std::uintptr_t> seen;
    for (int i = 0; i < 8 * 16; ++i) {
      auto* node = static_cast<unsigned char*>(later.allocate(chunk / 16, 8));
      const ChunkArena::chunkPlace place = later.chunkOf(node);
      if (!seen.insert(place.start).second) continue;
      const auto* bytes = reinterpret_cast<const unsigned char*>(place.start);
      EXPECT_TRUE(
          std::all_of(bytes, bytes + (place.end - place.start), [](unsigned char b) { return b == 0; }))
          << "chunk " << place.number << (written.contains(place.start) ? " (taken again)" : "");
    }
    EXPECT_FALSE(std::none_of(seen.begin(), seen.end(), [&](std::uintptr_t at) {
      return written.contains(at);
    })) << "no chunk was taken again";
  }
}

TEST(ChunkArena, TryAllocationsGiveRoomOnlyInsideTheCurrentChunk) {
  constexpr std::size_t chunkBytes = 64 * 1024;
  struct Case {
    const char* what;
    std::size_t taken;   // bytes taken from the chunk's start before (0: no chunk begun)
    std::size_t fromEnd; // and from its end
    std::size_t bytes, alignment;
    bool given;
    bool tryFromEnd = false; // tryAllocateFromEnd instead of tryAllocate
  } cases[] = {
      {"no chunk begun", 0, 0, 0, 4, false},
      {"the whole rest", 1, 0, chunkBytes - 1, 1, true},
      {"one byte more than the rest", 1, 0, chunkBytes, 1, false},
      {"the rest after aligning", 2, 0, chunkBytes - 4, 4, true},
      {"aligning leaves less than asked", 2, 0, chunkBytes - 3, 4, false},
      {"the rest below a text from the end", 1, 1, chunkBytes - 2, 1, true},
      {"aligning passes the end below a text", chunkBytes - 3, 1, 0, 4, false},
      {"from the end: no chunk begun", 0, 0, 2, 4, false, true},
      {"from the end: the whole rest", 1, 0, chunkBytes - 1, 1, true, true},
      {"from the end: one byte more than the rest", 1, 0, chunkBytes, 1, false, true},
      {"from the end: the rest after aligning", 1, 2, chunkBytes - 6, 4, true, true},
      {"from the end: aligning leaves less than asked", 1, 2, chunkBytes - 5, 4, false, true},
  };
  for (const Case& c : cases) {
    ChunkArena arena(chunkBytes);
    // Taken in pieces a chunk holds (a large request would get a block of its own).
    char* start = nullptr;
    for (std::size_t taken = 0; taken < c.taken;) {
      const std::size_t piece = std::min(c.taken - taken, chunkBytes / 8);
      char* p = static_cast<char*>(arena.allocate(piece, 1));
      if (!start) start = p;
      ASSERT_EQ(p, start + taken) << c.what;
      taken += piece;
    }
    if (c.fromEnd) arena.allocateFromEnd(c.fromEnd, 1);
    void* room = c.tryFromEnd ? arena.tryAllocateFromEnd(c.bytes, c.alignment)
                              : arena.tryAllocate(c.bytes, c.alignment);
    EXPECT_EQ(room != nullptr, c.given) << c.what;
    if (room) {
      const std::size_t at = c.tryFromEnd ? (chunkBytes - c.fromEnd - c.bytes) / c.alignment * c.alignment
                                          : (c.taken + c.alignment - 1) / c.alignment * c.alignment;
      EXPECT_EQ(room, start + at) << c.what;
      std::memset(room, 0xA5, c.bytes);
    } else if (start) {
      // Nothing was taken: the next request goes on where the chunk's room began.
      EXPECT_EQ(arena.allocate(1, 1), start + c.taken) << c.what;
    }
  }
}

// Each case takes some nodes and texts, marks, takes more (`chunksAfter` chunks' worth, and a
// block of its own where asked), and rewinds: what was taken since is given back and reads as
// zeros, and the next node and text come where they would have come after the mark.
TEST(ChunkArena, RewindingGivesBackAllTakenSinceTheMark) {
  constexpr std::size_t chunk = 64 * 1024, piece = 4000;
  struct Case {
    const char* what;
    int piecesBefore; // nodes and texts of `piece` bytes each, before the mark
    int piecesAfter;
    bool ownBlockAfter;
  } cases[] = {
      {"inside the mark's chunk", 3, 4, false},
      {"over chunks begun since", 3, 40, false},
      {"with a block of its own since", 3, 2, true},
      {"from before any chunk", 0, 40, true},
  };
  for (const Case& c : cases) {
    ChunkArena arena(chunk);
    for (int i = 0; i < c.piecesBefore; ++i) {
      std::memset(arena.allocate(piece, 8), 0xA5, piece);
      std::memset(arena.allocateFromEnd(piece, 2), 0xA5, piece);
    }
    const std::size_t committed = arena.committedBytes();
    const ChunkArena::mark mark = arena.markNow();
    std::vector<unsigned char*> takenInTheMarksChunk;
    for (int i = 0; i < c.piecesAfter; ++i) {
      for (auto* taken : {static_cast<unsigned char*>(arena.allocate(piece, 8)),
                          static_cast<unsigned char*>(arena.allocateFromEnd(piece, 2))}) {
        std::memset(taken, 0xA5, piece);
        if (mark.chunk != 0 && arena.chunkOf(taken).number == mark.chunk)
          takenInTheMarksChunk.push_back(taken);
      }
    }
    if (c.ownBlockAfter) std::memset(arena.allocate(300000, 8), 0xA5, 300000);

    arena.rewindTo(mark);
    EXPECT_EQ(arena.committedBytes(), committed) << c.what;
    for (const unsigned char* taken : takenInTheMarksChunk)
      EXPECT_TRUE(std::all_of(taken, taken + piece, [](unsigned char b) { return b == 0; })) << c.what;
    if (mark.chunk == 0) continue;
    const auto* node = static_cast<char*>(arena.allocate(piece, 8));
    const auto* text = static_cast<char*>(arena.allocateFromEnd(piece, 2));
    EXPECT_EQ(node, mark.next) << c.what;
    EXPECT_EQ(text, mark.end - piece) << c.what;
  }
}

TEST(ChunkArena, WatchersHearOfEachChunkBegun) {
  struct counter final : ChunkArena::chunkWatcher {
    int begun = 0;
    void chunkBegun() override { ++begun; }
  } first, second;
  ChunkArena arena(64 * 1024);
  arena.watch(&first);
  arena.watch(&second);
  arena.allocateDirect(16, 8);
  EXPECT_EQ(first.begun, 1);
  arena.allocateDirect(300000, 8); // a block of its own begins no chunk
  for (int i = 0; i < 20; ++i) arena.allocateDirect(4000, 8);
  EXPECT_EQ(first.begun, 2);
  arena.unwatch(&first);
  for (int i = 0; i < 12; ++i) arena.allocateDirect(4000, 8); // the second chunk is full
  EXPECT_EQ(second.begun, 2);
  arena.allocateFromEnd(4000, 2); // from a new chunk's end
  EXPECT_EQ(first.begun, 2);
  EXPECT_EQ(second.begun, 3);
}

} // namespace
