/*
 * Calls the term functions of the api namespace directly on hand-built terms, and two
 * compiled-convention entries through drv_callCompiled2. One arena supplies both the type
 * libraries and the term words; because it hands out machine addresses as plain words, lib() and
 * at() only have to cast them to the pointers the functions take. Calls expected to fail run
 * inside trapped(), whose result carries the raised flag, code and description that the tests
 * compare.
 */
#include "cvxrun/compiledConventionExports.h"
#include "cvxrun/termLayoutExports.h"
#include "cvxrun/termTextExports.h"
#include "runtimeCore/typeDescriptorBuilder.h"
#include "runtimeTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

// The routine goes in as a bare address with two pointers; the tests expect 1 back and read the
// output through the second pointer.
extern "C" int drv_callCompiled2(const void* routine, const void* first, const void* second);

namespace cvx::runtime::test {
namespace {

const rTypeLibrary* lib(TermAddress address) {
  return reinterpret_cast<const rTypeLibrary*>(address);
}
void* at(TermAddress address) {
  return reinterpret_cast<void*>(address);
}

class TermApiFixture : public ::testing::Test {
protected:
  // Declaration order matters from here on: types is built on arena, and integerList needs
  // integer.
  TermArena arena = TermArena::atMachineAddresses();
  TypeDescriptorBuilder types{arena};
  TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  TermAddress string = types.library(types.simple(TypeKind::stringType, u"string"));
  TermAddress binary = types.library(types.simple(TypeKind::binaryType, u"binary"));
  TermAddress integerList = types.library(types.list(u"integer*", integer));
  TermAddress nil = arena.words({2});
  TermAddress listOf(std::initializer_list<TermWord> elements) {
    TermAddress list = nil;
    std::vector<TermWord> all(elements);
    // Built from the back, so each cell {1, value, next} can take its successor's address; with no
    // elements the result is nil itself.
    for (auto it = all.rbegin(); it != all.rend(); ++it) list = arena.words({1, *it, list});
    return list;
  }
};

TEST_F(TermApiFixture, SizesAndListLength) {
  const TermAddress shape =
      types.library(types.compound(u"shape", {{u"point", {integer, integer}}, {u"none", {}}}));
  // The empty string still counts its two-byte terminator and the empty binary its four-byte size
  // word. Alternative none is the functor word alone, while point adds two integers: 4 + 2 * 4 =
  // 12.
  EXPECT_EQ(api::sizeOfTerm(lib(string), arena.text(u"")), 2u);
  EXPECT_EQ(api::sizeOfTerm(lib(binary), arena.binary({})), 4u);
  EXPECT_EQ(api::sizeOfTerm(lib(shape), arena.words({2})), 4u);
  EXPECT_EQ(api::sizeOfTerm(lib(shape), arena.words({1, 3, 4})), 12u);
  EXPECT_EQ(api::Length(at(listOf({1, 2, 3})), 0), 3u);
  EXPECT_EQ(api::Length(at(nil), 0), 0u);
  // The column keeps its low 12 bits and nothing carries into the line: 5000 - 4096 = 904.
  EXPECT_EQ(api::packCursor(3, 5000), 3u * 4096 + 904);
  std::uint32_t line = 0, column = 0;
  api::unpackCursor(api::packCursor(3, 5000), &line, &column);
  EXPECT_EQ(line, 3u);
  EXPECT_EQ(column, 904u);
  const auto* cell = static_cast<const std::uint32_t*>(api::AllocListElementByType(lib(integer)));
  EXPECT_EQ(cell[0], 1u);
}

TEST_F(TermApiFixture, InlineStringCopiesAndTheirErrors) {
  // Eight bytes hold four UTF-16 units, exactly "abc" with its terminator; the 0xEE fill shows
  // whether the terminator is really written.
  const TermAddress field = arena.allocate(8);
  std::memset(at(field), 0xEE, 8);
  api::copyString2inline(at(field), at(arena.text(u"abc")), 4, 2);
  EXPECT_EQ(std::memcmp(at(field), u"abc", 8), 0);
  const TrappedError overrun =
      trapped([&] { api::copyString2inline(at(field), at(arena.text(u"abcd")), 4, 2); });
  EXPECT_TRUE(overrun.raised);
  EXPECT_EQ(overrun.code, 330u);
  EXPECT_EQ(overrun.description, u"Size '5' of inline term overruns the maximal allowed size '4'");
  EXPECT_FALSE(trapped([&] { api::stringOverrunCheck(at(arena.text8("abc")), 4, 1); }).raised);
  EXPECT_EQ(trapped([&] { api::stringOverrunCheck(at(arena.text8("abcd")), 4, 1); }).code, 330u);
}

TEST_F(TermApiFixture, TextWriterOutputs) {
  const TermAddress pointer = types.library(types.simple(TypeKind::pointerType, u"pointer"));
  const TermAddress character = types.library(types.simple(TypeKind::characterType, u"char"));
  struct Case {
    TermAddress library;
    TermWord term;
    std::u16string_view expected;
  };
  const Case cases[] = {
      {binary, arena.binary({1, 255, 10}), u"$[01,FF,0A]"},
      {string, arena.text(u"a\"b\\\n"), u"\"a\\\"b\\\\\\n\""},
      {character, u'\t', u"'\\t'"},
      {character, 0, u"'\\u0000'"}, // the returned string itself must not end at the character
      {pointer, 0x12FF7C, u"0012FF7C"},
      {integerList, listOf({1, 2, 3}), u"[1,2,3]"},
      {integer, 0x80000000u, u"-2147483648"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string_view(api::toString(lib(c.library), c.term)), c.expected);
  const TermAddress colour = types.library(types.enumeric(u"colour", {u"red", u"green"}));
  // With two names, 0 and 3 lie just outside 1 and 2, and 0x80000000 would pass an upper bound
  // compared as signed.
  for (TermWord value : {0u, 3u, 0x80000000u})
    EXPECT_TRUE(trapped([&] { api::toString(lib(colour), value); }).raised) << "enumeration value " << value;
  // A hand-made descriptor of kind 26, which the message prints as 0x1a.
  const TermAddress odd = types.library(arena.words({26, arena.text(u"odd"), 0, 0}));
  const TrappedError unsupported = trapped([&] { api::toString(lib(odd), 0); });
  EXPECT_EQ(unsupported.code, 339u);
  EXPECT_EQ(unsupported.description, u"Unsupport type descriptor '0x1a'");
}

TEST(CompiledConvention, ExtendedRealAndHashEntriesReturnToTheirContinuation) {
  const long double value = -1234.5L;
  std::uint8_t real10[sizeof(long double)] = {};
  std::memcpy(real10, &value, sizeof value);
  const double* result = nullptr;
  EXPECT_EQ(drv_callCompiled2(reinterpret_cast<const void*>(&api::cvxr_getReal10_Ravave), real10, &result),
            1);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(*result, -1234.5);
  std::uint32_t hash = 0;
  EXPECT_EQ(drv_callCompiled2(reinterpret_cast<const void*>(&api::cvxr_HashValueString_Ravave), u"ab", &hash),
            1);
  EXPECT_EQ(hash, 0x1B7603E0u);
}

// Through the exported entry: a value just below 1.5 units of the smallest subnormal (rounded
// once: 1 unit), and an unnormal (integer bit clear), which is no number.
TEST(CompiledConvention, ExtendedRealsRoundOnceAndUnnormalsAreNaN) {
  struct Case {
    std::uint64_t mantissa;
    std::uint16_t exponent;
  };
  // 15309 - 16383 = -1074, so the first value is (1.5 - 2^-63) smallest units. Rounding to 53 bits
  // first would give 1.5, and the tie would then go to 2 units.
  const Case subnormal{0xBFFFFFFFFFFFFFFF, 15309}, unnormal{0x4000000000000000, 0x3FFF};
  auto convert = [](const Case& c) {
    std::uint8_t real10[10];
    std::memcpy(real10, &c.mantissa, 8);
    std::memcpy(real10 + 8, &c.exponent, 2);
    const double* result = nullptr;
    EXPECT_EQ(drv_callCompiled2(reinterpret_cast<const void*>(&api::cvxr_getReal10_Ravave), real10, &result),
              1);
    // The fallback 0.0 fails both checks below, so a missing result cannot pass.
    return result ? *result : 0.0;
  };
  EXPECT_EQ(convert(subnormal), std::numeric_limits<double>::denorm_min());
  EXPECT_TRUE(std::isnan(convert(unnormal)));
}

} // namespace
} // namespace cvx::runtime::test
