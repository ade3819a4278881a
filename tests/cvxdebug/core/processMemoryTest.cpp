// The process-memory provider over this test's own process: reads and writes of memory placed at
// a fixed low address, readable lengths that stop at an unmapped page, and the failure of a read
// there; and a planted breakpoint hidden from the provider's reads.
#include "platform/processMemory.h"

#include "cvxdebug/core/memoryProvider.h"
#include "cvxdebug/core/processRawMemory.h"
#include "platform/committedPages.h"
#include "platform/fixedPages.h"

#include <cstring>
#include <gtest/gtest.h>

namespace cvx::debug {
namespace {

constexpr std::uintptr_t lowAddress = 0x2A000000;

struct processMemoryTest : ::testing::Test {
  std::uint8_t* pages = nullptr;
  std::size_t page = platform::pageSize();
  processRawMemory raw{platform::currentProcessHandle()};
  memoryProvider provider{raw};

  void SetUp() override {
    // Two pages at a 32-bit address, the second given back: readable memory then a hole.
    pages =
        static_cast<std::uint8_t*>(platform::commitPagesAt(reinterpret_cast<void*>(lowAddress), 2 * page));
    if (!pages) GTEST_SKIP() << "no memory at a fixed low address";
    platform::releasePages(pages + page, page);
    std::uint8_t probe = 0;
    platform::memoryTransfer t =
        platform::readProcessMemory(platform::currentProcessHandle(), lowAddress, &probe, 1);
    if (t.error) GTEST_SKIP() << "this system cannot read process memory (error " << t.error << ")";
  }
  void TearDown() override {
    if (pages) platform::releasePages(pages, page);
  }
  std::uint32_t at(std::size_t offset) { return static_cast<std::uint32_t>(lowAddress + offset); }
};

TEST_F(processMemoryTest, readsWritesAndReadableLengths) {
  std::memcpy(pages + 16, "\x11\x22\x33\x44", 4);
  EXPECT_EQ(provider.readDword(at(16)), 0x44332211u);
  EXPECT_EQ(provider.status(), 0u);
  EXPECT_EQ(provider.writeDword(at(20), 0xA1B2C3D4u), 0u);
  EXPECT_EQ(pages[20], 0xD4);
  EXPECT_EQ(provider.readableLength(at(page - 100), 1000), 100u);
  EXPECT_EQ(provider.readableLength(at(page), 4), 0u);
  provider.readDword(at(page - 2));
  EXPECT_EQ(provider.status(), 1u); // two of the four bytes
  provider.readDword(at(page));
  EXPECT_EQ(provider.status(), 2u);
  EXPECT_NE(provider.lastOsError(), 0u);
  std::memcpy(pages + page - 6, "a\0b\0\0\0", 6);
  EXPECT_EQ(provider.readWideText(at(page - 6), memoryProvider::useTextLimit), u"ab");
}

TEST_F(processMemoryTest, aPlantedBreakpointIsHiddenFromReads) {
  pages[40] = 0x55;
  provider.setBreakpoint(at(40));
  EXPECT_EQ(pages[40], 0xCC);
  EXPECT_EQ(provider.readByte(at(40)), 0x55);
  provider.clearBreakpoint(at(40));
  EXPECT_EQ(pages[40], 0x55);
}

} // namespace
} // namespace cvx::debug
