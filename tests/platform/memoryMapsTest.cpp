// The region of the calling process that holds an address, read from its maps: the stack, code,
// an unmapped address, and regions listed after a line longer than the reader's buffer (a file
// mapped from a deep folder), whose extent must come out exact.
#include "platform/memoryMaps.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace cvx::platform {
namespace {

TEST(MemoryMapsTest, RegionsOfTheStackAndTheCode) {
  int local = 0;
  auto stack = reinterpret_cast<std::uintptr_t>(&local);
  std::optional<mappedRegion> region = findMappedRegion(0, stack);
  ASSERT_TRUE(region);
  EXPECT_LE(region->start, stack);
  EXPECT_GT(region->end, stack);
  EXPECT_TRUE(region->readable && region->writable);
  EXPECT_LE(region->previousEnd, region->start);

  auto code = reinterpret_cast<std::uintptr_t>(&findMappedRegion);
  region = findMappedRegion(0, code);
  ASSERT_TRUE(region);
  EXPECT_TRUE(region->readable && !region->writable);

  EXPECT_FALSE(findMappedRegion(0, 0)) << "the first page is never mapped";
  EXPECT_EQ(findMappedRegion(static_cast<std::uint32_t>(getpid()), stack)->start,
            findMappedRegion(0, stack)->start);
}

TEST(MemoryMapsTest, RegionsAfterALineLongerThanTheBuffer) {
  // A file whose path makes its maps line longer than 4096 bytes, mapped between two anonymous
  // regions of known extent.
  std::string folder = ::testing::TempDir() + "/mapsTest";
  std::string deep = folder; // at most the longest path the system opens, less the file's name
  while (deep.size() < 4040) deep += "/" + std::string(std::min<std::size_t>(200, 4040 - deep.size()), 'd');
  std::filesystem::create_directories(deep);
  std::string path = deep + "/mapped";
  int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  long page = sysconf(_SC_PAGESIZE);
  ASSERT_EQ(ftruncate(file, page), 0);
  // Three pages reserved, then the middle one replaced by the file and the last made read-only,
  // so that the maps list three regions in a row: read-write, the file, read-only.
  auto* area =
      static_cast<char*>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  ASSERT_NE(mmap(area + page, page, PROT_READ, MAP_SHARED | MAP_FIXED, file, 0), MAP_FAILED);
  ASSERT_EQ(mprotect(area + 2 * page, page, PROT_READ), 0);
  ::close(file);

  auto at = [&](int pageIndex) { return reinterpret_cast<std::uintptr_t>(area + pageIndex * page); };
  std::optional<mappedRegion> mapped = findMappedRegion(0, at(1));
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped->start, at(1));
  EXPECT_EQ(mapped->end, at(2));
  EXPECT_TRUE(mapped->readable && !mapped->writable);
  std::optional<mappedRegion> after = findMappedRegion(0, at(2));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->start, at(2));
  EXPECT_EQ(after->previousEnd, at(2)) << "the long line counts as the region before";
  EXPECT_TRUE(after->readable && !after->writable);

  munmap(area, 3 * page);
  std::filesystem::remove_all(folder);
}

} // namespace
} // namespace cvx::platform
