// Page protection: each change answers the protection the first page had before it, page by page
// through changes of part of a block, and a block released and mapped afresh starts over with the
// system's plain read-write pages.
#include "platform/memoryProtection.h"

#include "platform/committedPages.h"
#include "platform/executableMemory.h"
#include "platform/fixedPages.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace cvx::platform {
namespace {

constexpr std::uint32_t readOnly = 0x02, readWrite = 0x04, executeRead = 0x20, executeReadWrite = 0x40;

TEST(memoryProtectionTest, previousProtectionFollowsEveryChangePageByPage) {
  const std::size_t page = pageSize();
  auto* block = static_cast<unsigned char*>(commitPages(3 * page));
  ASSERT_NE(block, nullptr);
  const struct {
    std::size_t firstPage, pages;
    std::uint32_t protection, previous;
  } steps[] = {
      {0, 3, executeReadWrite, readWrite}, // fresh pages are read-write
      {1, 1, readOnly, executeReadWrite},  // the middle page alone
      {0, 1, executeRead, executeReadWrite},
      {1, 2, readWrite, readOnly}, // the middle page kept its own change
      {2, 1, executeReadWrite, readWrite},
      {0, 3, readWrite, executeRead},
  };
  for (const auto& step : steps) {
    std::uint32_t previous = 0;
    ASSERT_TRUE(protectPages(block + step.firstPage * page, step.pages * page, step.protection, &previous));
    EXPECT_EQ(previous, step.previous) << "pages " << step.firstPage << "+" << step.pages;
    for (std::size_t i = step.firstPage; i < step.firstPage + step.pages; ++i)
      EXPECT_EQ(isExecutable(block + i * page),
                step.protection == executeRead || step.protection == executeReadWrite)
          << "page " << i;
  }
  block[2 * page] = 1; // read-write again to the end
  releasePages(block, 3 * page);
}

TEST(memoryProtectionTest, pagesMappedAgainStartWithTheSystemsProtection) {
  const std::size_t page = pageSize();
  void* block = commitPages(page);
  ASSERT_NE(block, nullptr);
  std::uint32_t previous = 0;
  ASSERT_TRUE(protectPages(block, page, readOnly, &previous));
  releasePages(block, page);
  EXPECT_EQ(recordedProtection(block), 0u);
  void* again = commitPagesAt(block, page);
  ASSERT_EQ(again, block) << "the released address was taken meanwhile";
  ASSERT_TRUE(protectPages(again, page, executeRead, &previous));
  EXPECT_EQ(previous, readWrite);
  releasePages(again, page);
}

} // namespace
} // namespace cvx::platform
