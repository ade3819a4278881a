// The segmented array of member tables: items keep their values across the first segment's
// doublings and the segment edges, a visit stops when asked, and a large array takes from its
// memory resource little more than it holds (no copies of large blocks), giving everything back.
#include "cvxc/eTree/Scope/nameTable/segmentedArray.h"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <memory_resource>

namespace cvx::compiler::eTree {
namespace {

// Counts what is taken and given back, and the most ever held at once.
class countingMemory : public std::pmr::memory_resource {
public:
  std::size_t taken = 0, held = 0, mostHeld = 0;

private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    taken += bytes;
    held += bytes;
    if (held > mostHeld) mostHeld = held;
    return std::pmr::new_delete_resource()->allocate(bytes, alignment);
  }
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
    held -= bytes;
    std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
  }
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
};

struct item {
  std::uint64_t a;
  std::uint32_t b;
};

TEST(segmentedArray, KeepsItemsAcrossGrowthAndSegmentEdgesAndTakesLittleMoreThanItHolds) {
  // Small segments (8 items), so that the edges lie at small indices.
  using array = segmentedArray<item, 3>;
  for (const std::uint32_t count : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 200u}) {
    countingMemory memory;
    {
      array items(&memory);
      for (std::uint32_t i = 0; i < count; ++i) items.push_back(item{i * 3ull, i});
      ASSERT_EQ(items.size(), count);
      for (std::uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(items[i].a, i * 3ull) << count;
        ASSERT_EQ(items[i].b, i) << count;
      }
      std::uint32_t visited = 0;
      EXPECT_TRUE(items.each([&](const item& it) { return it.b == visited++; }));
      EXPECT_EQ(visited, count);
      // Item memory taken: the first segment's doublings (1 + 2 + 4 + 8 items at most) and one
      // segment per further 8 items; the list of segments comes on top.
      const std::size_t segments = count <= 8 ? 0 : (count - 8 + 7) / 8;
      const std::size_t firstSegment = count == 0 ? 0 : 15;
      EXPECT_LE(memory.taken,
                (firstSegment + segments * 8) * sizeof(item) + (segments + 1) * 4 * sizeof(void*))
          << count;
      if (count > 0) {
        items[count / 2].b = 1000; // writable in place
        EXPECT_EQ(items[count / 2].b, 1000u);
      }
    }
    EXPECT_EQ(memory.held, 0u) << count;
  }
}

// An array reserved before it is filled takes its first segment once at the reserved size (a
// segment at most), moving the items it holds already; it is filled up to that size without taking
// more, and past it the first segment doubles no further than a segment before whole segments come.
TEST(segmentedArray, AReservedArrayTakesItsFirstSegmentOnceAndGrowsOnFromThere) {
  using array = segmentedArray<item, 4>; // 16 items a segment
  struct row {
    std::uint32_t before;   // items pushed before the reservation
    std::uint32_t reserved; // the reservation
    std::uint32_t count;    // items in the end
    std::uint32_t newBlock; // items of the block the reservation takes (0: none)
  };
  const row rows[] = {
      {0, 5, 5, 5},      // exactly the reservation
      {0, 5, 40, 5},     // past it: 5 -> 10 -> 16 items, then whole segments
      {0, 16, 16, 16},   // a whole segment
      {0, 100, 100, 16}, // more than a segment: the first one whole, the rest as they come
      {3, 12, 12, 12},   // the three items (in a block of 4) move into the reserved block
      {9, 4, 9, 0},      // less than the array holds already: nothing changes
      {0, 0, 3, 0},
  };
  for (const row& r : rows) {
    countingMemory memory;
    {
      array items(&memory);
      for (std::uint32_t i = 0; i < r.before; ++i) items.push_back(item{i * 5ull, i});
      const std::size_t takenBefore = memory.taken;
      items.reserve(r.reserved);
      // An array that held nothing starts its list of segments too.
      const std::size_t list = r.before == 0 && r.newBlock ? sizeof(item*) : 0;
      EXPECT_EQ(memory.taken - takenBefore, r.newBlock * sizeof(item) + list) << r.reserved;
      const std::size_t takenAtReservation = memory.taken;
      const std::uint32_t fitting = std::min(r.count, std::max(r.newBlock, r.before));
      for (std::uint32_t i = r.before; i < fitting; ++i) items.push_back(item{i * 5ull, i});
      EXPECT_EQ(memory.taken, takenAtReservation) << r.reserved;
      for (std::uint32_t i = items.size(); i < r.count; ++i) items.push_back(item{i * 5ull, i});
      ASSERT_EQ(items.size(), r.count);
      std::uint32_t visited = 0;
      EXPECT_TRUE(items.each([&](const item& it) { return it.a == visited * 5ull && it.b == visited++; }));
      EXPECT_EQ(visited, r.count);
      for (std::uint32_t i = 0; i < r.count; ++i) ASSERT_EQ(items[i].b, i) << r.reserved;
    }
    EXPECT_EQ(memory.held, 0u) << r.reserved;
  }
}

TEST(segmentedArray, VisitStopsWhereTheVisitorSays) {
  countingMemory memory;
  segmentedArray<item, 2> items(&memory);
  for (std::uint32_t i = 0; i < 11; ++i) items.push_back(item{i, i});
  for (std::uint32_t stopAt : {0u, 3u, 4u, 10u}) {
    std::uint32_t visited = 0;
    EXPECT_FALSE(items.each([&](const item& it) {
      ++visited;
      return it.b != stopAt;
    }));
    EXPECT_EQ(visited, stopAt + 1);
  }
}

} // namespace
} // namespace cvx::compiler::eTree
