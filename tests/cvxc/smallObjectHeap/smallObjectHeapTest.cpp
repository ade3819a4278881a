// The heap of small objects: the class that serves each size, objects that hold their whole class
// size apart from their neighbours across slabs, objects given back and handed out again within
// their class only, what it refuses to take back, and threads that start with nothing of their own.
#include "cvxc/Support/smallObjectHeap/smallObjectHeap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace cvx::compiler::smallObjectHeap {
namespace {

TEST(SmallObjectHeap, EachSizeTakesTheSmallestClassThatHoldsIt) {
  struct row {
    std::size_t bytes, classSize;
  };
  const row rows[] = {{0, 16},  {1, 16},    {16, 16},   {17, 32},   {32, 32},
                      {33, 48}, {129, 144}, {240, 240}, {241, 256}, {256, 256}};
  for (const row& r : rows) EXPECT_EQ(classSizeFor(r.bytes), r.classSize) << r.bytes << " bytes";
}

// More objects of each size than one slab holds: every one aligned, given by the heap, and
// writable over its whole class size without touching another.
TEST(SmallObjectHeap, ObjectsFillTheirClassSizeWithoutOverlapAcrossSlabs) {
  for (std::size_t bytes : {std::size_t{1}, std::size_t{24}, std::size_t{200}, largest}) {
    const std::size_t size = classSizeFor(bytes);
    const std::size_t count = 2 * slabBytes / size + 3;
    std::vector<unsigned char*> objects;
    for (std::size_t k = 0; k < count; ++k) {
      auto* object = static_cast<unsigned char*>(allocate(bytes));
      ASSERT_NE(object, nullptr) << bytes << " bytes, object " << k;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object) % 16, 0u);
      std::memset(object, static_cast<int>(k & 0xff), size);
      objects.push_back(object);
    }
    for (std::size_t k = 0; k < count; ++k)
      for (std::size_t i = 0; i < size; ++i)
        ASSERT_EQ(objects[k][i], k & 0xff) << bytes << " bytes, object " << k << " byte " << i;
    std::vector<unsigned char*> sorted = objects;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t k = 1; k < sorted.size(); ++k)
      EXPECT_GE(sorted[k] - sorted[k - 1], static_cast<std::ptrdiff_t>(size));
    for (unsigned char* object : objects) EXPECT_TRUE(release(object));
  }
}

TEST(SmallObjectHeap, AGivenBackObjectServesItsOwnClassOnly) {
  void* small = allocate(40);
  void* large = allocate(200);
  ASSERT_TRUE(release(small));
  void* other = allocate(200);
  EXPECT_NE(other, small) << "a 48-byte object handed out for 200 bytes";
  EXPECT_EQ(allocate(33), small) << "the freed object of the class is taken first";
  EXPECT_TRUE(release(small));
  EXPECT_TRUE(release(large));
  EXPECT_TRUE(release(other));
}

TEST(SmallObjectHeap, GivesBackNothingItDidNotHandOut) {
  EXPECT_FALSE(release(nullptr));
  void* fromMalloc = std::malloc(32);
  EXPECT_FALSE(release(fromMalloc));
  std::free(fromMalloc);
  int onTheStack = 0;
  EXPECT_FALSE(release(&onTheStack));
}

// A new thread starts with no lists of its own; what it gives back of another thread's objects
// serves its own next requests.
TEST(SmallObjectHeap, ThreadsTakeAndGiveBackObjectsOfOtherThreads) {
  void* mine = allocate(64);
  ASSERT_NE(mine, nullptr);
  void* fresh = nullptr;
  void* reused = nullptr;
  bool given = false;
  std::thread([&] {
    fresh = allocate(64);
    given = release(mine);
    reused = allocate(64);
  }).join();
  EXPECT_NE(fresh, nullptr);
  EXPECT_NE(fresh, mine);
  EXPECT_TRUE(given);
  EXPECT_EQ(reused, mine);
  EXPECT_TRUE(release(fresh));
}

// Run in a child process: giving the uncut range back is for good.
TEST(SmallObjectHeapDeathTest, AfterTheUncutRangeIsGivenBackOnlyCutSlabsServe) {
  EXPECT_EXIT(
      {
        void* before = allocate(100);
        if (!before || !giveBackUncutRange()) std::_Exit(1);
        if (giveBackUncutRange()) std::_Exit(2); // nothing is left to give
        // A class whose slab was never cut has none; one already cut serves what it has.
        if (allocate(largest) != nullptr) std::_Exit(3);
        if (!release(before) || allocate(100) != before) std::_Exit(4);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace cvx::compiler::smallObjectHeap
