// The segmented array of member tables: items keep their values across the first segment's
// doublings and the segment edges, a visit stops when asked, and a large array takes from its
// memory resource little more than it holds (no copies of large blocks), giving everything back.
#include "cvxc/eTree/Scope/nameTable/segmentedArray.h"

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
