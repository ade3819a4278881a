// Tests of format2String: each placeholder form against the argument kinds, the display and text
// forms, and the two errors (314 for a count mismatch, 312 for a letter that does not fit).
#include "runtimeCore/format2String.h"

#include "runtimeCore/coreError.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::runtime {
namespace {

// Copies each UTF-16 unit into one char instead of encoding it, so U+00E9 becomes a single byte.
// The texts compared here stay within 0xFF, where this loses nothing.
std::string utf8(const std::u16string& s) {
  return std::string(s.begin(), s.end());
}

// One row of the table. The C++ type of an argument picks its kind through formatArgument's
// conversions: -3 is an integer, 7u an unsigned, 2.5 a real, a u"" literal a string and a char16_t
// a character. Dropping the u suffix from a number therefore tests another path.
struct formatCase {
  const char16_t* format;
  std::vector<formatArgument> arguments;
  const char16_t* expected;
};

class Format2StringCases : public ::testing::TestWithParam<formatCase> {};

// Both sides are narrowed before the comparison so that a mismatch prints as plain text, and the
// format is added because rows carry no name of their own.
TEST_P(Format2StringCases, FormatsAsExpected) {
  const formatCase& c = GetParam();
  EXPECT_EQ(utf8(format2String(c.format, c.arguments)), utf8(c.expected)) << utf8(c.format);
}

// Shown by the %B row as $[01,FF,0A]: two uppercase hexadecimal digits for each byte, including
// the leading zero of 1 and 10.
const std::uint8_t someBytes[] = {1, 255, 10};

// Some rows fix less obvious rules. A zero-filled width counts the sign (%05d of -5 is -0005), but
// a precision counts digits alone (%.3d gives -005), and a minus flag beats the zero flag. A
// string precision cuts the text, and %6.3s then adds no padding. Both x and X print uppercase,
// with the width of the argument's type: -5 gives FFFFFFFB, while a 64-bit -1 gives sixteen F
// digits. A negative real that rounds to zero loses its sign. A pointer has eight digits by
// default but no leading zeros under %X.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, Format2StringCases,
    ::testing::Values(
        // literal text and the percent sign
        formatCase{u"no placeholders", {}, u"no placeholders"}, formatCase{u"100%%", {}, u"100%"},
        formatCase{u"", {}, u""},
        // default placeholder: followed by a blank, a quote, a bracket, a comma, a full stop, the end
        formatCase{u"The file '%' is not found", {u"a.cvx"}, u"The file 'a.cvx' is not found"},
        formatCase{u"(% %)", {-3, 7u}, u"(-3 7)"}, formatCase{u"%,%.", {u"a", u"b"}, u"a,b."},
        formatCase{u"at end %", {u"x"}, u"at end x"},
        formatCase{u"% is", {u"50%.cvx"}, u"50%.cvx is"}, // arguments are not scanned again
        formatCase{u"'%'", {u""}, u"''"},
        formatCase{u"[%..%]", {u"1", u"8"}, u"[1..8]"}, // "." without digits stays text
        formatCase{u"%a", {42}, u"42a"},                // a letter that is no conversion
        formatCase{u"%", {2.5}, u"2.5"},                // display form of a real
        // strings
        formatCase{u"%s", {u"abc"}, u"abc"}, formatCase{u"%6s|", {u"ab"}, u"    ab|"},
        formatCase{u"%-6s|", {u"ab"}, u"ab    |"}, formatCase{u"%6.3s|", {u"abcdef"}, u"abc|"},
        formatCase{u"%.2s", {u"abcdef"}, u"ab"}, formatCase{u"%1s", {u"abc"}, u"abc"},
        formatCase{u"%s", {formatArgument::symbol(u"sym")}, u"sym"},
        formatCase{u"%s", {formatArgument::string8("caf\xE9")}, u"caf\u00E9"},
        // integers
        formatCase{u"%d", {-5}, u"-5"}, formatCase{u"%05d", {-5}, u"-0005"},
        formatCase{u"%-05d", {-5}, u"-5   "}, formatCase{u"%5d", {-5}, u"   -5"},
        formatCase{u"%-5d|", {-5}, u"-5   |"}, formatCase{u"%.3d", {-5}, u"-005"},
        formatCase{u"%x", {-5}, u"FFFFFFFB"}, formatCase{u"%X", {255u}, u"FF"},
        formatCase{u"%08X", {0xABCu}, u"00000ABC"}, formatCase{u"%08x", {0xabcu}, u"00000ABC"},
        formatCase{u"%o", {8}, u"10"}, formatCase{u"%u", {-1}, u"4294967295"},
        formatCase{u"%.4u", {7u}, u"0007"}, formatCase{u"%5", {42}, u"   42"}, formatCase{u"%D", {12}, u"12"},
        formatCase{u"%d", {-2147483647 - 1}, u"-2147483648"}, formatCase{u"c%03d", {25u}, u"c025"},
        formatCase{u"c%03d", {998u}, u"c998"}, formatCase{u"c%03d", {1234u}, u"c1234"},
        formatCase{u"0x%04X", {31u}, u"0x001F"}, formatCase{u"0x%04X", {0x12345u}, u"0x12345"},
        formatCase{u"%s_%08X", {u"name", 0x1Fu}, u"name_0000001F"},
        formatCase{u"%d", {formatArgument::integer64(-9223372036854775807LL - 1)}, u"-9223372036854775808"},
        formatCase{u"%u", {formatArgument::unsigned64(18446744073709551615ULL)}, u"18446744073709551615"},
        formatCase{u"%x", {formatArgument::integer64(-1)}, u"FFFFFFFFFFFFFFFF"},
        // reals
        formatCase{u"%f", {2.5}, u"2.5"}, formatCase{u"%f", {1.0}, u"1.0"},
        formatCase{u"%.2f", {-0.0000001}, u"0.00"}, formatCase{u"%8.2f", {-0.0000001}, u"    0.00"},
        formatCase{u"%.3", {1.23456}, u"1.235"}, formatCase{u"%20f|", {2.5}, u"                 2.5|"},
        formatCase{u"%-20f|", {2.5}, u"2.5                 |"},
        formatCase{u"%-10f|", {1.5}, u"1.5              |"}, formatCase{u"%6.1f", {2.5}, u"   2.5"},
        formatCase{u"%e", {1500.0}, u"1.5e+03"}, formatCase{u"%g", {0.5}, u"0.5"},
        formatCase{u"%f", {2.5f}, u"2.5"},
        formatCase{u"Compiled %d lines in %.3 sec (%d lines per second)\n",
                   {10, 0.5, 20},
                   u"Compiled 10 lines in 0.500 sec (20 lines per second)\n"},
        // characters, binaries, pointers, other terms
        formatCase{u"%c", {char16_t(u'x')}, u"x"}, formatCase{u"%3c", {char16_t(u'x')}, u"  x"},
        formatCase{u"%B", {formatArgument::binary(someBytes)}, u"$[01,FF,0A]"},
        formatCase{u"%", {formatArgument::binary({})}, u"$[]"},
        formatCase{u"%", {formatArgument::pointer(0x12FF7C)}, u"0012FF7C"},
        formatCase{u"%X", {formatArgument::pointer(0x12FF7C)}, u"12FF7C"},
        formatCase{u"%8x", {formatArgument::pointer(0x12FF7C)}, u"  12FF7C"},
        formatCase{u"%6|", {formatArgument::term(u"f(1)")}, u"  f(1)|"}));

// Holds the numeric code and the whole message, so a change in the wording of an error fails here
// just as a change of code does.
struct errorCase {
  const char16_t* format;
  std::vector<formatArgument> arguments;
  std::uint32_t code;
  const char16_t* text;
};

class Format2StringErrors : public ::testing::TestWithParam<errorCase> {};

// Passes only if a CoreError arrives with the expected code and text. An exception of another type
// is not caught here, and GoogleTest reports it as a failure.
TEST_P(Format2StringErrors, RaisesRunTimeError) {
  const errorCase& c = GetParam();
  try {
    format2String(c.format, c.arguments);
    // Reached when the call returns normally. FAIL records the failure and leaves the test body,
    // so the handler below plays no part.
    FAIL() << "no error for " << utf8(c.format);
  } catch (const CoreError& error) {
    EXPECT_EQ(static_cast<std::uint32_t>(error.code()), c.code);
    EXPECT_EQ(std::string(error.what()), utf8(c.text));
  }
}

// Code 314 covers both directions: too few arguments, and arguments left over. A doubled percent
// sign consumes none, so "%%" with one argument is a mismatch. For 312 the message names the
// letter and the domain of the argument. Kinds are not converted to suit a letter: an unsigned 5
// is refused by %f and a real 2.5 by %d. A term reports the domain name it was given, here
// myDomain.
INSTANTIATE_TEST_SUITE_P(
    Errors, Format2StringErrors,
    ::testing::Values(
        errorCase{u"%d", {}, 314, u"Wrong number of arguments in the format string"},
        errorCase{u"% %", {1}, 314, u"Wrong number of arguments in the format string"},
        errorCase{u"%d %d", {1, 2, 3}, 314, u"Wrong number of arguments in the format string"},
        errorCase{u"%%", {1}, 314, u"Wrong number of arguments in the format string"},
        errorCase{u"%d", {u"text"}, 312, u"Invalid format 'd' for the domain 'string'"},
        errorCase{u"%s", {5}, 312, u"Invalid format 's' for the domain 'integer'"},
        errorCase{u"%f", {5u}, 312, u"Invalid format 'f' for the domain 'unsigned'"},
        errorCase{u"%d", {2.5}, 312, u"Invalid format 'd' for the domain 'real'"},
        errorCase{u"%x", {char16_t(u'a')}, 312, u"Invalid format 'x' for the domain 'char'"},
        errorCase{u"%d", {formatArgument::pointer(1)}, 312, u"Invalid format 'd' for the domain 'pointer'"},
        errorCase{u"%s",
                  {formatArgument::term(u"f()", u"myDomain")},
                  312,
                  u"Invalid format 's' for the domain 'myDomain'"}));

// The text form wraps strings in double and characters in single quotes and escapes special
// characters, so a quote, a backslash and a line feed each become two characters. The display form
// leaves the quote as it is. A whole real prints as "1" here, whereas %f prints 1.0 as "1.0".
TEST(Format2StringForms, TextFormQuotesAndEscapes) {
  EXPECT_EQ(utf8(textForm(u"a\"b\\\n")), "\"a\\\"b\\\\\\n\"");
  EXPECT_EQ(utf8(textForm(char16_t(u'\t'))), "'\\t'");
  EXPECT_EQ(utf8(textForm(char16_t(u'x'))), "'x'");
  EXPECT_EQ(utf8(textForm(0.1)), "0.1");
  EXPECT_EQ(utf8(textForm(1.0)), "1");
  EXPECT_EQ(utf8(displayForm(u"a\"b")), "a\"b");
}

TEST(Format2StringForms, RandomFormatsEitherFormatOrRaise) {
  // Bounded, deterministic: any mix of placeholder characters and arguments ends in a text or a
  // run-time error, never in anything else.
  const char16_t alphabet[] = u"%%-.0123456789BDOPRUXcdefgosux a'[,";
  // Mixes argument kinds so that a randomly drawn letter often meets a kind it does not fit, which
  // exercises the 312 path as well as the successful one.
  const std::vector<formatArgument> pool = {u"text",
                                            -7,
                                            7u,
                                            2.5,
                                            char16_t(u'q'),
                                            formatArgument::pointer(16),
                                            formatArgument::integer64(-1),
                                            formatArgument::term(u"f(1)")};
  // A fixed seed makes each run produce the same formats, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // A linear congruential generator on wrapping unsigned arithmetic. The low 16 bits are dropped
  // because they repeat after short periods, which leaves draws from 0 to 32767. The first draw is
  // 21468, and 21468 % 12 is 0, so round 0 tries the empty format.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 3000; ++round) {
    std::u16string format;
    // Lengths run from 0 to 11. The alphabet index excludes the array's last element, which is the
    // literal's terminating zero.
    for (std::uint32_t i = next() % 12; i > 0; --i)
      format.push_back(alphabet[next() % (std::size(alphabet) - 1)]);
    std::vector<formatArgument> arguments;
    // Draws 0 to 3 arguments independently of the format, so their count often disagrees with the
    // placeholders. The same pool entry may come up twice.
    for (std::uint32_t i = next() % 4; i > 0; --i) arguments.push_back(pool[next() % pool.size()]);
    try {
      const std::u16string text = format2String(format, arguments);
      // Digits can follow one another in a random format and form a very large width or precision,
      // so the limit on the length catches output that grows with such a number.
      EXPECT_LT(text.size(), 2000u) << utf8(format);
    } catch (const CoreError& error) {
      // Other CoreError codes fail the test too: bad formats may end in just these two.
      EXPECT_TRUE(error.code() == ErrorCode::invalidFormat || error.code() == ErrorCode::wrongArgumentCount)
          << utf8(format);
    }
  }
}

} // namespace
} // namespace cvx::runtime
