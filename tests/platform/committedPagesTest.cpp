// Committed pages: large-page blocks lie on a large-page boundary, hold exactly what was asked
// for, come zeroed and writable to their last byte, and go back with releasePages (executable no
// more where they were made so); no page of a block is faulted in before it is touched (mincore,
// the system's own account, tells).
#include "platform/committedPages.h"

#include "platform/executableMemory.h"
#include "platform/memoryProtection.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <vector>

namespace cvx::platform {
namespace {

TEST(committedPagesTest, largePageBlocksAreAlignedZeroedAndWritableToTheirEnd) {
  for (std::size_t pages : {1u, 3u}) {
    const std::size_t bytes = pages * largePageSize;
    auto* block = static_cast<unsigned char*>(commitLargePages(bytes));
    ASSERT_NE(block, nullptr) << pages;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % largePageSize, 0u) << pages;
    for (std::size_t at = 0; at < bytes; at += pageSize()) EXPECT_EQ(block[at], 0) << at;
    EXPECT_EQ(block[bytes - 1], 0);
    block[0] = 1;
    block[bytes - 1] = 2; // the last byte asked for belongs to the block
    EXPECT_EQ(block[bytes - 1], 2);
    releasePages(block, bytes);
  }
}

TEST(committedPagesTest, releasedPagesAreNoLongerExecutable) {
  const std::size_t bytes = 3 * pageSize();
  void* block = commitPages(bytes);
  ASSERT_NE(block, nullptr);
  std::uint32_t previous = 0;
  ASSERT_TRUE(protectPages(block, bytes, kPageExecuteReadWrite, &previous));
  auto* last = static_cast<unsigned char*>(block) + bytes - 1;
  EXPECT_TRUE(isExecutable(block));
  EXPECT_TRUE(isExecutable(last));
  releasePages(block, bytes);
  EXPECT_FALSE(isExecutable(block));
  EXPECT_FALSE(isExecutable(last));
}

// How many pages of [block, block + bytes) the system holds in memory.
std::size_t residentPages(void* block, std::size_t bytes) {
  std::vector<unsigned char> resident((bytes + pageSize() - 1) / pageSize());
  if (mincore(block, bytes, resident.data()) != 0) return ~std::size_t{0};
  std::size_t count = 0;
  for (unsigned char page : resident) count += page & 1;
  return count;
}

TEST(committedPagesTest, noPageIsPresentBeforeItIsTouched) {
  const struct {
    const char* how;
    void* (*commit)(std::size_t);
    std::size_t bytes;
  } cases[] = {{"commitPages", commitPages, 64 * pageSize()},
               {"commitLargePages", commitLargePages, 4 * largePageSize}};
  for (const auto& c : cases) {
    auto* block = static_cast<unsigned char*>(c.commit(c.bytes));
    ASSERT_NE(block, nullptr) << c.how;
    EXPECT_EQ(residentPages(block, c.bytes), 0u) << c.how;
    block[c.bytes - 1] = 1;
    EXPECT_GE(residentPages(block, c.bytes), 1u) << c.how;
    EXPECT_LT(residentPages(block, c.bytes / 2), 1u) << c.how << ": the untouched first half stays out";
    releasePages(block, c.bytes);
  }
}

} // namespace
} // namespace cvx::platform
