// The memory provider over a sparse image: planted breakpoints hidden from reads but not from the
// raw read, the saved byte kept by a second set, clearing, the text reads and their limits, and
// reads of unreadable memory.
#include "cvxdebug/core/memoryProvider.h"

#include "cvxdebug/core/sparseImage.h"

#include <gtest/gtest.h>

namespace cvx::debug {
namespace {

constexpr std::uint32_t base = 0x00401000;

// Sixteen bytes counting up from 0x10 at the base address, so a wrong value in a failed check
// shows which offset it came from. The image must stay declared before the provider, which is
// constructed from it.
struct providerTest : ::testing::Test {
  sparseImage image;
  memoryProvider provider{image};
  void SetUp() override {
    std::vector<std::uint8_t> bytes(16);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x10 + i);
    image.place(base, bytes);
  }
  // Reads past the hiding of breakpoints, to show what memory really holds.
  std::uint8_t rawByte(std::uint32_t address) {
    std::uint8_t b = 0;
    provider.rawRead(address, &b, 1);
    return b;
  }
};

TEST_F(providerTest, plantedBreakpointsAreHiddenFromReadsAndShownByTheRawRead) {
  provider.setBreakpoint(base + 2);
  provider.setBreakpoint(base + 9);
  std::uint8_t hidden[16], raw[16];
  provider.read(base, hidden, 16);
  EXPECT_EQ(provider.status(), 0u);
  provider.rawRead(base, raw, 16);
  for (std::uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(hidden[i], 0x10 + i) << i;
    EXPECT_EQ(raw[i], i == 2 || i == 9 ? 0xCC : 0x10 + i) << i;
  }
  EXPECT_TRUE(provider.isBreakpointByte(base + 2));
  EXPECT_TRUE(provider.hasBreakpoint(base + 9));
  EXPECT_FALSE(provider.hasBreakpoint(base + 3));
}

// Were the second set to save the byte found in memory, it would save the planted 0xCC, and
// clearing would then write 0xCC back in place of 0x14.
TEST_F(providerTest, aSecondSetKeepsTheFirstSavedByteAndClearingRestoresIt) {
  provider.setBreakpoint(base + 4);
  provider.setBreakpoint(base + 4);
  EXPECT_EQ(provider.readByte(base + 4), 0x14);
  provider.clearBreakpoint(base + 4);
  EXPECT_EQ(rawByte(base + 4), 0x14);
  EXPECT_FALSE(provider.hasBreakpoint(base + 4));
}

// Clearing may put the saved byte back only while the planted one is still there. Here 0x90 has
// replaced it, so restoring 0x15 would undo the program's own write; the breakpoint is forgotten
// all the same.
TEST_F(providerTest, clearingWritesOnlyOverAPlantedByte) {
  provider.clearBreakpoint(base + 1); // never set
  EXPECT_EQ(rawByte(base + 1), 0x11);
  provider.setBreakpoint(base + 5);
  std::uint8_t overwritten = 0x90;
  provider.write(base + 5, &overwritten, 1); // the program changed it since
  EXPECT_EQ(provider.readByte(base + 5), 0x90);
  provider.clearBreakpoint(base + 5);
  EXPECT_EQ(rawByte(base + 5), 0x90);
  EXPECT_FALSE(provider.hasBreakpoint(base + 5));
}

TEST_F(providerTest, unreadableMemoryChangesNothingAndReadsAsZero) {
  provider.setBreakpoint(0x00300000);
  EXPECT_FALSE(provider.hasBreakpoint(0x00300000));
  EXPECT_EQ(provider.readDword(0x00300000), 0u);
  EXPECT_EQ(provider.status(), 2u);
  EXPECT_EQ(provider.lastOsError(), sparseImage::partialCopyError);
  std::uint32_t into = 77;
  // The four bytes start two short of the page end at 0x00402000. The partial read sets status 1
  // and the target becomes zero, keeping neither its old 77 nor the two bytes that were readable.
  provider.readDwordInto(into, base + 0xFFE); // half readable
  EXPECT_EQ(into, 0u);
  EXPECT_EQ(provider.status(), 1u);
  provider.readDwordInto(into, base);
  EXPECT_EQ(into, 0x13121110u);
  EXPECT_EQ(provider.writeDword(0x00300000, 5), 2u);
}

TEST_F(providerTest, wideTexts) {
  std::u16string longText(700, u'x'); // 1400 bytes: the terminator lies beyond the first attempt
  image.placeWide(0x00600000, longText);
  EXPECT_EQ(provider.readWideText(0x00600000, memoryProvider::useTextLimit), longText);
  EXPECT_EQ(provider.readWideTextAnyLength(0x00600000), longText);
  // With its terminator this text takes 6002 bytes, so it crosses a 4096-byte page boundary and
  // must be put together whole.
  std::u16string veryLong(3000, u'y');
  image.placeWide(0x00700000, veryLong);
  EXPECT_EQ(provider.readWideTextAnyLength(0x00700000), veryLong);
  EXPECT_EQ(provider.readWideText(0x00800000, memoryProvider::useTextLimit), u"");
  // A text read that finds nothing readable reports 3, where the dword read of unreadable memory
  // above reports 2.
  EXPECT_EQ(provider.status(), 3u);
  // A text that runs into an unreadable page ends there.
  image.place(0x00900FFC, {'a', 0, 'b', 0});
  EXPECT_EQ(provider.readWideTextAnyLength(0x00900FFC), u"ab");
}

TEST_F(providerTest, ansiTextsAreLimitedByReadableMemoryAndTheLimit) {
  std::vector<std::uint8_t> bytes(100, 'q');
  image.place(0x00A00FFF - 99, bytes); // 100 readable bytes, then an unreadable page
  // The limit asked for, 1000, exceeds what is readable, so the text ends at the page boundary
  // after 100 characters without a terminator.
  EXPECT_EQ(provider.readAnsiText(0x00A00FFF - 99, 1000), std::string(100, 'q'));
  provider.setTextLimit(10);
  EXPECT_EQ(provider.textLimit(), 10u);
  // Passing useTextLimit makes the provider apply its own limit, just set to 10, although 100
  // characters are readable.
  EXPECT_EQ(provider.readAnsiText(0x00A00FFF - 99, memoryProvider::useTextLimit), std::string(10, 'q'));
}

TEST_F(providerTest, binaries) {
  EXPECT_TRUE(provider.readBinary(base, 0).empty());
  EXPECT_EQ(provider.readBinary(base, 3), (std::vector<std::uint8_t>{0x10, 0x11, 0x12}));
}

} // namespace
} // namespace cvx::debug
