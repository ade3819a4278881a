// Committed pages: large-page blocks lie on a large-page boundary, hold exactly what was asked
// for, come zeroed and writable to their last byte, and go back with releasePages.
#include "platform/committedPages.h"

#include <cstdint>
#include <gtest/gtest.h>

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

} // namespace
} // namespace cvx::platform
