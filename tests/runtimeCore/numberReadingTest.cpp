// The shared number reader: reals in the term text's notation without the locale, and 32-bit
// integers in the three bases with their bounds.
#include "runtimeCore/numberReading.h"

#include <cfloat>
#include <gtest/gtest.h>

namespace cvx::runtime {
namespace {

TEST(NumberReading, Reals) {
  // The length is the number of characters the real takes up, so a caller can go on reading behind
  // it. It is 0 when no number starts the text, but an overflowing number still reports its full
  // length: 7 for "1.8e308".
  struct Case {
    std::string_view text;
    double value;
    std::size_t length;
    NumberTextError error;
  } cases[] = {
      {"1.5", 1.5, 3, NumberTextError::none},
      {"-7.25E+10", -7.25e10, 9, NumberTextError::none},
      {"+2e-3", 2e-3, 5, NumberTextError::none},
      {"5.", 5.0, 2, NumberTextError::none},
      {".25", 0.25, 3, NumberTextError::none},
      {"3.5x", 3.5, 3, NumberTextError::none}, // the longest real at the start
      {"4e", 4.0, 1, NumberTextError::none},   // an exponent needs a digit
      {"0.1", 0.1, 3, NumberTextError::none},  // the nearest double
      {"1.7976931348623157e308", DBL_MAX, 22, NumberTextError::none},
      {"1.8e308", 0, 7, NumberTextError::overflow},
      {"-1e400", 0, 6, NumberTextError::overflow},
      {"0.000001e-400", 0.0, 13, NumberTextError::none}, // too small: zero
      {"4.9e-324", 4.9e-324, 8, NumberTextError::none},  // the smallest subnormal
      {"", 0, 0, NumberTextError::notANumber},
      {".", 0, 0, NumberTextError::notANumber},
      {"-", 0, 0, NumberTextError::notANumber},
      {"e5", 0, 0, NumberTextError::notANumber},
      {"inf", 0, 0, NumberTextError::notANumber},
      {"1,5", 1.0, 1, NumberTextError::none}, // a comma is never a decimal point
  };
  for (const Case& c : cases) {
    // Reading stops at the first character that cannot continue the number: "4e" yields 4.0 with
    // length 1, because the exponent has no digit.
    const RealFromText read = realFromText(c.text);
    EXPECT_EQ(read.error, c.error) << c.text;
    EXPECT_EQ(read.length, c.length) << c.text;
    // The value column of failing rows is a filler and is not compared. A number too small for a
    // double counts as a success with value 0.
    if (c.error == NumberTextError::none) {
      // Compared exactly, without a tolerance: the reader must return the nearest double.
      EXPECT_EQ(read.value, c.value) << c.text;
    }
  }
  EXPECT_EQ(realFromText(std::u16string_view(u"2.5\u00e9")).value, 2.5);
}

// Unlike the reals, the whole text must be a number. Decimal stops at 2147483647, while 0x and 0o
// may fill all 32 bits and are reread as signed, so 0xFFFFFFFF is -1. A sign is not accepted. A
// bad character outranks an overflow: "99999999999x" is notANumber.
TEST(NumberReading, Int32) {
  struct Case {
    std::u16string_view text;
    std::int32_t value;
    NumberTextError error;
  } cases[] = {
      {u"0", 0, NumberTextError::none},
      {u"2147483647", 2147483647, NumberTextError::none},
      {u"2147483648", 0, NumberTextError::overflow},
      {u"99999999999999999999999", 0, NumberTextError::overflow},
      {u"0xFFFFFFFF", -1, NumberTextError::none},
      {u"0Xff", 255, NumberTextError::none},
      {u"0x100000000", 0, NumberTextError::overflow},
      {u"0o37777777777", -1, NumberTextError::none},
      {u"0o40000000000", 0, NumberTextError::overflow},
      {u"0x", 0, NumberTextError::notANumber},
      {u"0o8", 0, NumberTextError::notANumber},
      {u"12a", 0, NumberTextError::notANumber},
      {u"99999999999x", 0, NumberTextError::notANumber},
      {u"-1", 0, NumberTextError::notANumber},
      {u"", 0, NumberTextError::notANumber},
  };
  for (const Case& c : cases) {
    const Int32FromText read = int32FromText(c.text);
    // The message gives the length because char16_t text has no plain output to a narrow stream.
    EXPECT_EQ(read.error, c.error) << static_cast<int>(c.text.size());
    // Checked for failing rows as well, so the value must be 0 on an error.
    EXPECT_EQ(read.value, c.value) << static_cast<int>(c.text.size());
  }
}

} // namespace
} // namespace cvx::runtime
