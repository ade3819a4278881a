// String-table blocks read back: ids from the block number, descending order, damaged blocks.
#include "cvxrtool/core/resStringTableReader.h"

#include "cvxrtool/core/resListing.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace cvx::rtool {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A block with "a" in slot 0 and "bc" in slot 5.
Bytes blockWithTwoStrings() {
  // A block has 16 slots, each a length word followed by that many characters, and an empty slot
  // is just a zero word. Here 1 + 4 + 1 + 10 slots take 38 bytes.
  Bytes block = {1, 0, 'a', 0};
  block.insert(block.end(), 4 * 2, 0);
  block.insert(block.end(), {2, 0, 'b', 0, 'c', 0});
  block.insert(block.end(), 10 * 2, 0);
  return block;
}

TEST(ResStringTableReader, ReadsFilledSlotsInDescendingIdOrder) {
  Bytes block = blockWithTwoStrings();
  // Block 2 starts at id (2 - 1) * 16 = 16, so slot 5 is id 21.
  EXPECT_EQ(res_get_str(block, 2), (std::vector<ResString>{{21, u"bc"}, {16, u"a"}}));
  // Sixteen empty slots are a valid block without strings, not a failure.
  EXPECT_EQ(res_get_str(Bytes(32, 0), 1), std::vector<ResString>{});

  Bytes cut = block;
  // Takes away the length word of the last slot.
  cut.resize(block.size() - 2);
  EXPECT_FALSE(res_get_str(cut, 2));
  Bytes lying = block;
  // Slot 5 now claims 32 characters, while only 12 words follow its length.
  lying[4 + 4 * 2] = 0x20;
  EXPECT_FALSE(res_get_str(lying, 2));
  // Block numbers start at 1.
  EXPECT_FALSE(res_get_str(block, 0));
}

#ifdef CVX_MIXED_RES
TEST(ResStringTableReader, ReadsWhatAnOutsideCompilerWrote) {
  std::ifstream in(CVX_MIXED_RES, std::ios::binary);
  Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::optional<ResLocation> at = locateResEntry(file, 6, 2);
  ASSERT_TRUE(at);
  Bytes data(file.begin() + static_cast<std::ptrdiff_t>(at->dataOffset),
             file.begin() + static_cast<std::ptrdiff_t>(at->dataOffset + at->dataSize));
  EXPECT_EQ(res_get_str(data, 2), (std::vector<ResString>{{17, u"seventeen"}}));
}
#endif

} // namespace
} // namespace cvx::rtool
