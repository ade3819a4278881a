#include "runtimeCore/termLayout.h"

#include "runtimeCore/coreError.h"
#include "runtimeCore/typeDescriptorBuilder.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace cvx::runtime {
namespace {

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
  EXPECT_THROW(setAlignedField(memory, arena, name, block + 6, arena.text(u"abc")), CoreError);
}

TEST(ExtendedReals, ConvertToDoubles) {
  static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended reals");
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

// Known answers worked out from the two formats: {mantissa, sign and exponent} -> double bits.
TEST(ExtendedReals, RoundOnceAndRefuseInvalidEncodings) {
  struct Case {
    std::uint64_t mantissa;
    std::uint16_t signAndExponent;
    std::uint64_t expectedBits; // 0x7FF8... stands for any NaN
  };
  constexpr std::uint64_t nan = 0x7FF8000000000000;
  const Case cases[] = {
      {0x8000000000000000, 0x3FFF, 0x3FF0000000000000}, // 1
      {0x8000000000000000, 0xBFFF, 0xBFF0000000000000}, // -1
      {0x8000000000000000, 15309, 0x0000000000000001},  // 2^-1074, the smallest subnormal
      {0x8000000000000000, 15308, 0x0000000000000000},  // 2^-1075: a tie, to even (0)
      {0x8000000000000001, 15308, 0x0000000000000001},  // just above the tie
      {0xC000000000000000, 15309, 0x0000000000000002},  // 1.5 units: a tie, to even (2)
      // Just below 1.5 units: rounding to 53 bits first would make the tie above and give 2.
      {0xBFFFFFFFFFFFFFFF, 15309, 0x0000000000000001},
      // Just below 3.5 units (of 2^-1074): 3; rounded twice it would be the tie 3.5, then 4.
      {0xE000000000000000 - 1, 15310, 0x0000000000000003},
      {0xFFFFFFFFFFFFFBFF, 0x43FE, 0x7FEFFFFFFFFFFFFF}, // below the tie: the largest double
      {0xFFFFFFFFFFFFFC00, 0x43FE, 0x7FF0000000000000}, // the tie rounds up to infinity
      {0x8000000000000000, 0x7FFF, 0x7FF0000000000000}, // infinity
      {0x0000000000000000, 0x0000, 0x0000000000000000}, // zero
      {0x8000000000000000, 0x0000, 0x0000000000000000}, // a pseudo-denormal, far below doubles
      {0x4000000000000000, 0x3FFF, nan},                // unnormal: integer bit clear
      {0x0000000000000000, 0x0001, nan},                // unnormal zero
      {0x0000000000000000, 0x7FFF, nan},                // pseudo-infinity
      {0x4000000000000000, 0x7FFF, nan},                // pseudo-NaN
      {0xC000000000000000, 0xFFFF, nan},                // the x87's own NaN
  };
  for (const Case& c : cases) {
    std::uint8_t bytes[10];
    std::memcpy(bytes, &c.mantissa, 8);
    bytes[8] = static_cast<std::uint8_t>(c.signAndExponent);
    bytes[9] = static_cast<std::uint8_t>(c.signAndExponent >> 8);
    const double value = extendedToDouble(bytes);
    if (c.expectedBits == nan) {
      EXPECT_TRUE(std::isnan(value)) << std::hex << c.mantissa << " " << c.signAndExponent;
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(value), c.expectedBits)
          << std::hex << c.mantissa << " " << c.signAndExponent;
    }
  }
}

// Random valid encodings around the subnormal range, against the x87's own conversion.
TEST(ExtendedReals, AgreeWithTheProcessorAroundTheSubnormalRange) {
  std::mt19937_64 random(17);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t mantissa = random() | 0x8000000000000000;
    const auto exponent = static_cast<std::uint16_t>(15290 + random() % 80);
    std::uint8_t bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &mantissa, 8);
    bytes[8] = static_cast<std::uint8_t>(exponent);
    bytes[9] = static_cast<std::uint8_t>(exponent >> 8);
    long double extended;
    std::memcpy(&extended, bytes, sizeof extended);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(extendedToDouble(bytes)),
              std::bit_cast<std::uint64_t>(static_cast<double>(extended)))
        << std::hex << mantissa << " " << exponent;
  }
}

} // namespace
} // namespace cvx::runtime
