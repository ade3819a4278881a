/*
 * Checks how terms lie in memory: which words of a functor's block count as pointers, how packed
 * fields narrow and widen their values, and how x87 extended reals become doubles. The fixture
 * builds type descriptors in an arena and reads them through its memory view. The field test
 * stores every field of one block before it reads any, so a store that spills into its neighbour
 * shows.
 */
#include "cvxrun/core/termLayout.h"

#include "cvxrun/core/coreError.h"
#include "cvxrun/core/typeDescriptorBuilder.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace cvx::runtime {
namespace {

// The order of the members matters: the builder and the memory view are made from the arena, and
// the two library types from the builder.
class TermLayoutFixture : public ::testing::Test {
protected:
  TermArena arena;
  TypeDescriptorBuilder types{arena};
  TermMemory memory = arena.memory();
  TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  TermAddress string = types.library(types.simple(TypeKind::stringType, u"string"));
};

TEST_F(TermLayoutFixture, PointerMasksOfGenericInstancesFollowTheirArguments) {
  // generic{A, B}: g(A, integer, B) with the stored mask 0xFFFF.
  const TermAddress generic =
      types.compound(u"generic", {{u"g", {3 + 4, integer, 3 + 8}, 0xFFFF}}, TypeKind::compoundType, 2);
  // A has bit 1 and B bit 3, since word 0 of the block holds the functor number. With {string,
  // integer} only A is a pointer, which gives 0b10; the stored 0xFFFF must not come through.
  const TermAddress record = memory.word(generic, descriptor::functorCount + 1);
  EXPECT_EQ(blockPointerMask(memory, arena, types.genericLibrary(generic, {string, integer}), record), 0b10u);
  EXPECT_EQ(blockPointerMask(memory, arena, types.genericLibrary(generic, {integer, string}), record),
            0b1000u);
  EXPECT_EQ(blockPointerMask(memory, arena, types.genericLibrary(generic, {integer, integer}), record), 0u);
  // A pointer argument at index 6 needs bit 7: the stored mask is used.
  std::vector<TermWord> seven(7, integer);
  seven[6] = 3 + 4;
  const TermAddress wide = types.compound(u"wide", {{u"w", seven, 0x1234}}, TypeKind::compoundType, 1);
  const TermAddress wideRecord = memory.word(wide, descriptor::functorCount + 1);
  // Bit 7 alone would be 0x80, so 0x1234 can only be the stored mask. With integer for the
  // parameter no pointer needs a bit, and the result is 0.
  EXPECT_EQ(blockPointerMask(memory, arena, types.genericLibrary(wide, {string}), wideRecord), 0x1234u);
  EXPECT_EQ(blockPointerMask(memory, arena, types.genericLibrary(wide, {integer}), wideRecord), 0u);
  // Functorless structures count from word 0; domains without type parameters keep the stored mask.
  const TermAddress pair = types.functorless(u"pair", {u"pair", {3 + 4, integer}, 0xFFFF}, 1);
  EXPECT_EQ(blockPointerMask(memory, arena, types.genericLibrary(pair, {string}),
                             memory.word(pair, descriptor::singleFunctor)),
            1u);
  const TermAddress plain = types.compound(u"plain", {{u"p", {string}, 0x2}});
  EXPECT_EQ(
      blockPointerMask(memory, arena, types.library(plain), memory.word(plain, descriptor::functorCount + 1)),
      2u);
}

TEST_F(TermLayoutFixture, AlignedFieldsStoreAndReadBack) {
  const TermAddress int16 = types.library(types.signedDomain(u"int16", 2, -32768, 32767));
  const TermAddress byte = types.library(types.unsignedDomain(u"byte", 1, 0, 255));
  const TermAddress character = types.library(types.simple(TypeKind::characterType, u"char"));
  const TermAddress name = types.library(types.inlineArray(3, string));
  const TermAddress block = arena.allocate(16);
  std::memset(memory.writableBytes(block), 0xEE, 16);
  // Stores keep the low bytes: 0xFFFF8001 becomes 0x8001, read back with its sign as -32767, and
  // 0x1FF becomes 0xFF, read back without one.
  setAlignedField(memory, arena, int16, block, 0xFFFF8001);
  setAlignedField(memory, arena, byte, block + 2, 0x1FF);
  setAlignedField(memory, arena, character, block + 3, u'z');
  setAlignedField(memory, arena, name, block + 6, arena.text(u"ab"));
  setAlignedField(memory, arena, string, block + 12, 0xCAFE);
  EXPECT_EQ(alignedFieldValue(memory, block, int16, false), static_cast<TermWord>(-32767));
  EXPECT_EQ(alignedFieldValue(memory, block + 2, byte, false), 0xFFu);
  EXPECT_EQ(alignedFieldValue(memory, block + 3, character, false), static_cast<TermWord>(u'z'));
  EXPECT_EQ(memory.text(alignedFieldValue(memory, block + 6, name, false)), u"ab");
  EXPECT_EQ(alignedFieldValue(memory, block + 12, string, false), 0xCAFEu);
  // An array of 3 takes "ab" with its end mark; a third character leaves no room for the mark.
  EXPECT_THROW(setAlignedField(memory, arena, name, block + 6, arena.text(u"abc")), CoreError);
}

TEST(ExtendedReals, ConvertToDoubles) {
  static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended reals");
  // 0.1L must be rounded from 64 to 53 significant bits, and 3.0e-320L is normal as an extended
  // real but denormal as a double.
  for (long double value : {1.5L, -2.25L, 0.1L, 1e300L, -1e-300L, 0.0L, 3.0e-320L}) {
    std::uint8_t bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &value, sizeof value);
    EXPECT_EQ(extendedToDouble(bytes), static_cast<double>(value)) << static_cast<double>(value);
  }
  long double infinity = std::numeric_limits<long double>::infinity();
  std::uint8_t bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &infinity, sizeof infinity);
  EXPECT_TRUE(std::isinf(extendedToDouble(bytes)));
}

} // namespace
} // namespace cvx::runtime
