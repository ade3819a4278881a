// The block allocator and free space of a file database: size rounding by version, exact-size
// reuse, splitting of larger free blocks, garbage collection that merges neighbours.
#include "chainTestSupport.h"

namespace cvx::chain::test {
namespace {

struct allocatorCase {
  const char* what;
  std::uint32_t freedSize; // a block of this size is made and freed first (0: none)
  std::uint32_t request;
  std::uint32_t takenFromFreed; // 1: the request takes the freed block's position
  std::uint32_t usedGrowth;     // how much usedBytes grows by the request
  std::uint32_t remainderList;  // list that holds the split-off rest (0: none)
  std::uint32_t remainderSize;
  std::uint32_t topAfter;             // topFreeList after the request
  std::uint32_t tailOffset, tailSize; // an odd tail freed apart (size 0: none)
};

TEST(BlockAllocator, AllocationTable) {
  const allocatorCase cases[] = {
      {"exact size reused", 16, 16, 1, 16, 0, 0, 0, 0, 0},
      {"rest below 8 stays inside", 24, 20, 1, 20, 0, 0, 0, 0, 0},
      {"rest of 8 is split off", 24, 16, 1, 16, 8, 8, 8, 0, 0},
      {"1100 bytes from a 2048 block leave 768", 2048, 1100, 1, 1280, 768, 768, 768, 0, 0},
      {"1300 bytes take 1536", 0, 1300, 0, 1536, 0, 0, 0, 0, 0},
      {"small from large leaves a rounded rest", 2048, 40, 1, 40, 1024 + 1792 / 256, 1792, 1031, 40 + 1792,
       216},
      {"rest above 1024 not a multiple of 256", 1536, 100, 1, 100, 1024 + 1280 / 256, 1280, 1029, 100 + 1280,
       156},
      // The rest 1032 keeps an 8-byte tail; the block of 1032 - 255 bytes is not rounded up.
      {"rest of 1024 and 8", 2048, 1016, 1, 1016, 777, 777, 777, 1016 + 1024, 8},
      {"a block past the last list's size", 100000, 100000, 1, 100096, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    scratchFolder folder;
    auto db = database::createFile(engineKind::wide, folder.path("a"), u"Z:\\a");
    std::uint32_t freed = 0;
    if (c.freedSize) {
      freed = db->allocBlock(c.freedSize);
      db->freeBlock(freed, c.freedSize);
    }
    std::uint32_t used = db->stored().usedBytes;
    std::uint32_t pos = db->allocBlock(c.request);
    EXPECT_EQ(pos == freed, c.takenFromFreed == 1) << c.what;
    EXPECT_EQ(db->stored().usedBytes - used, c.usedGrowth) << c.what;
    EXPECT_EQ(db->stored().topFreeList, c.topAfter) << c.what;
    if (c.tailSize) {
      EXPECT_EQ(db->readWord(pos + c.tailOffset, 0), c.tailSize) << c.what;
      EXPECT_EQ(db->allocBlock(c.tailSize), pos + c.tailOffset) << c.what;
    }
    if (c.remainderList) {
      EXPECT_EQ(db->readWord(pos + c.usedGrowth, 0), c.remainderSize) << c.what;
      EXPECT_GE(db->stored().topFreeList, c.remainderList) << c.what;
      // The rest is found again by a request of its own size.
      EXPECT_EQ(db->allocBlock(c.remainderSize), pos + c.usedGrowth) << c.what;
    }
    db->close();
  }
}

TEST(BlockAllocator, FreedListIndexesByVersion) {
  // Versions 700 and 303 round blocks above 1024 bytes to multiples of 256; 302 keeps exact sizes
  // one list lower, and a request looks one list higher, where every block is large enough: the
  // freed block does not serve the same request again.
  struct versionCase {
    std::uint16_t version;
    std::uint32_t taken, list;
    bool reused;
  };
  const versionCase cases[] = {{700, 1536, 1030, true}, {302, 1300, 1029, false}};
  for (const auto& c : cases) {
    scratchFolder folder;
    database::createFile(engineKind::wide, folder.path("a"), u"Z:\\a")->close();
    auto bytes = readFile(folder.path("a"));
    bytes[24] = std::uint8_t(c.version);
    bytes[25] = std::uint8_t(c.version >> 8);
    writeFile(folder.path("a"), bytes);
    auto db = database::openFile(engineKind::wide, folder.path("a"), u"Z:\\a", database::openMode::normal);
    std::uint32_t pos = db->allocBlock(1300);
    EXPECT_EQ(db->stored().storageEnd, pos + c.taken) << c.version;
    db->freeBlock(pos, 1300);
    EXPECT_EQ(db->stored().topFreeList, c.list) << c.version;
    EXPECT_EQ(db->readWord(pos, 0), c.taken) << c.version;
    EXPECT_EQ(db->allocBlock(1300) == pos, c.reused) << c.version;
    db->close();
  }
}

TEST(BlockAllocator, GarbageCollectMergesNeighbours) {
  struct gcCase {
    std::uint32_t first, second;
    std::uint32_t mergedFirstSize, mergedSecondSize; // second 0: one block
    std::uint32_t secondOffset;
  };
  const gcCase cases[] = {
      {16, 32, 48, 0, 0},
      {1024, 600, 88, 1536, 88},
  };
  for (const auto& c : cases) {
    scratchFolder folder;
    auto db = database::createFile(engineKind::wide, folder.path("g"), u"Z:\\g");
    std::uint32_t a = db->allocBlock(c.first);
    std::uint32_t b = db->allocBlock(c.second);
    ASSERT_EQ(b, a + c.first);
    std::uint32_t keeper = db->allocBlock(8); // keeps the pair away from the end
    db->freeBlock(a, c.first);
    db->freeBlock(b, c.second);
    std::uint32_t used = db->stored().usedBytes;
    db->garbageCollect();
    EXPECT_EQ(db->stored().usedBytes, used);
    EXPECT_EQ(db->readWord(a, 0), c.mergedFirstSize);
    if (c.mergedSecondSize) {
      EXPECT_EQ(db->readWord(a + c.secondOffset, 0), c.mergedSecondSize);
    }
    EXPECT_EQ(db->allocBlock(c.mergedFirstSize), a);
    // Given back, the raw blocks leave the bytes in use to the structures the checker reaches.
    db->freeBlock(a, c.mergedFirstSize);
    db->freeBlock(keeper, 8);
    EXPECT_EQ(db->checkConsistency(), "");
    db->close();
  }
}

TEST(BlockAllocator, GrowthPastTwoGigabytesIsRefused) {
  scratchFolder folder;
  auto db = database::createFile(engineKind::wide, folder.path("big"), u"Z:\\big");
  // Appending near the limit must not wrap onto the header.
  db->allocBlock(0x7FFFFF00u - db->stored().storageEnd);
  try {
    db->allocBlock(4096);
    FAIL() << "no error";
  } catch (const chainError& e) {
    EXPECT_EQ(e.code(), osNativeError);
    EXPECT_EQ(e.text(), "OS error: 223");
  }
}

} // namespace
} // namespace cvx::chain::test
