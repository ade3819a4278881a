// Values of literal texts: integral literals up to 64 bits unsigned, 32-bit elements of binary
// literals, reals with the digit warning, and the bytes of binary literals with their range check.
#include "cvxc/y2eTranslator/y2eLiteralValues.h"
#include "eTreeTestSupport.h"
#include "treeMaker.h"

#include <gtest/gtest.h>

namespace cvx::compiler::y2eTranslator {
namespace {

using Lines = std::vector<std::string>;
using yTree::testing::recordedLines;

// Literal nodes and cursors are built directly with the tree maker, so the values are tested
// without running the parser.
class LiteralValues : public eTree::testing::entityTest {
protected:
  yTree::testing::treeMaker t;
};

// The 64 bits are read unsigned but stored signed: 18446744073709551615 is 2^64 - 1, has every bit
// set and compares as -1. One more no longer fits and gives the value 0 with a message.
TEST_F(LiteralValues, IntegralLiteralsAreUnsigned64BitValues) {
  struct Case {
    std::u16string_view text;
    std::int64_t value;
    bool overflow;
  } cases[] = {
      {u"0", 0, false},
      {u"2147483648", 2147483648, false},
      {u"18446744073709551615", -1, false}, // all 64 bits, read unsigned
      {u"0xFFFFFFFFFFFFFFFF", -1, false},
      {u"0x1F", 31, false},
      {u"0o17", 15, false},
      {u"18446744073709551616", 0, true},
      {u"0x10000000000000000", 0, true},
  };
  for (const Case& c : cases) {
    messageMgr::reset();
    const auto value = _mk_IntegralValue(c.text, t.at(1, 5, 3));
    EXPECT_EQ(value, (basicTypes::compileTimeInt_ex{c.value, false})) << yTree::testing::narrow(c.text);
    // The message quotes the literal as it was written, so a hexadecimal text comes back in
    // hexadecimal.
    const Lines expected =
        c.overflow ? Lines{"1,5 c302 Numeric overflow for the value '" + yTree::testing::narrow(c.text) + "'"}
                   : Lines{};
    EXPECT_EQ(recordedLines(), expected) << yTree::testing::narrow(c.text);
  }
}

// The bound depends on the notation. Decimal 2147483648 is one above the largest signed value and
// is refused, while 0xFFFFFFFF fills exactly 32 bits and is taken as -1. The octal 0o40000000000
// is 4 * 8^10 = 2^32, one bit too many.
TEST_F(LiteralValues, Integers32AsTheRunTimeReadsThem) {
  struct Case {
    std::u16string_view text;
    std::int32_t value;
    bool overflow;
  } cases[] = {
      {u"255", 255, false},        {u"2147483647", 2147483647, false}, {u"2147483648", 0, true},
      {u"0xFFFFFFFF", -1, false},  {u"0x100000000", 0, true},          {u"0o377", 255, false},
      {u"0o40000000000", 0, true},
  };
  for (const Case& c : cases) {
    messageMgr::reset();
    EXPECT_EQ(_mk_IntegralValue32(c.text, t.at(2, 1)), c.value) << yTree::testing::narrow(c.text);
    EXPECT_EQ(recordedLines().size(), c.overflow ? 1u : 0u) << yTree::testing::narrow(c.text);
  }
}

// Despite the wording of the warning, the expected value is the double nearest to the full text.
// For 1.2345678901234567 the 17th digit still takes part, and a value cut to 16 digits would
// compare unequal.
TEST_F(LiteralValues, RealsAndTheirSignificantDigits) {
  struct Case {
    std::u16string_view text;
    double value;
    Lines messages;
  } cases[] = {
      {u"1.5", 1.5, {}},
      {u"1.5e10", 1.5e10, {}},
      {u"1.234567890123456", 1.234567890123456, {}},
      {u"1.2345678901234567",
       1.2345678901234567,
       {"3,1 c300 Too many significant digits (17). It is truncated to maximal supported (16)"}},
      {u"12345678901234567.8",
       12345678901234567.8,
       {"3,1 c300 Too many significant digits (18). It is truncated to maximal supported (16)"}},
      // Leading zeros carry no precision.
      {u"0.00000000000000001", 1e-17, {}},
      {u"0.10000000000000001",
       0.10000000000000001,
       {"3,1 c300 Too many significant digits (17). It is truncated to maximal supported (16)"}},
      // Only the digits before the exponent count, whatever the exponent's letter.
      {u"1.2345678901234567E5",
       1.2345678901234567e5,
       {"3,1 c300 Too many significant digits (17). It is truncated to maximal supported (16)"}},
      {u"1.5E10", 1.5e10, {}},
      {u"1e20", 1e20, {}}, // no point: never counted
      {u"12345678901234567890e0", 12345678901234567890e0, {}},
      {u"1.0e400", 0.0, {"3,1 c302 Numeric overflow for the value '1.0e400'"}},
      {u"1.0e-400", 0.0, {}}, // below the smallest double: zero, as the run time reads it
  };
  for (const Case& c : cases) {
    messageMgr::reset();
    // The comparison is exact, without a tolerance, so the conversion must round just as the C++
    // literal does.
    EXPECT_EQ(_mk_FloatValue(c.text, t.at(3, 1)), c.value) << yTree::testing::narrow(c.text);
    EXPECT_EQ(recordedLines(), c.messages) << yTree::testing::narrow(c.text);
  }
}

TEST_F(LiteralValues, BinaryBytes) {
  // Memory handed out again after a release holds the poison pattern: a byte left unwritten
  // after c224 must read zero all the same.
  eTree::currentRegion().allocate(4096, 1);
  // The allocation above must come first, so that there is memory to release and hand out again.
  eTree::currentRegion().release();
  // The second and fourth elements fail at different steps: 256 is a valid 32-bit value but no
  // byte, which gives c224, while 2147483648 already fails as a 32-bit value and gives c302 alone.
  const auto elements = t.list({t.integer(1, 3, u"1"), t.integer(1, 6, u"256"), t.integer(1, 11, u"0xFF"),
                                t.integer(1, 17, u"2147483648"), t.integer(1, 29, u"0o7")});
  ASSERT_TRUE(isOnlyIntegralConstant(elements));
  const eTree::eBinary bytes = _termList2binary(elements);
  // A refused element keeps its place as a zero byte, so the size equals the number of elements
  // and later bytes do not shift. The check is fatal because the next line reads that many bytes.
  ASSERT_EQ(bytes.size, 5u);
  EXPECT_EQ(std::vector<int>(bytes.bytes, bytes.bytes + bytes.size), (std::vector<int>{1, 0, 255, 0, 7}));
  EXPECT_EQ(recordedLines(),
            (Lines{"1,6 c224 The value 256 is out of the range [ 0 .. 255 ] for the domain '$byte'",
                   "1,17 c302 Numeric overflow for the value '2147483648'"}));
  // An empty list passes the integral check and yields zero bytes.
  EXPECT_EQ(_termList2binary({}).size, 0u);
}

// One element that is not an integral literal is enough to refuse the list, be it a name, a string
// or a real.
TEST_F(LiteralValues, OnlyIntegralLiteralsMakeNativeBytes) {
  EXPECT_TRUE(isOnlyIntegralConstant({}));
  EXPECT_FALSE(isOnlyIntegralConstant(t.list({t.integer(1, 1, u"1"), t.named(1, 4, u"k")})));
  EXPECT_FALSE(isOnlyIntegralConstant(t.list({t.str(1, 1, u"a")})));
  EXPECT_FALSE(isOnlyIntegralConstant(t.list({t.b().mk_FloatLiteral(t.at(1, 1), u"1.5")})));
}

} // namespace
} // namespace cvx::compiler::y2eTranslator
