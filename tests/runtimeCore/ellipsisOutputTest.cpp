// Formatted output of argument blocks: the formatter's edge cases with arguments of each kind,
// errors raised after the text before them was written, and the binary, text and display modes of
// writing arguments.
#include "runtimeCore/ellipsisOutput.h"

#include "platform/textEncoding.h"
#include "runtimeCore/byteTarget.h"
#include "runtimeCore/coreError.h"
#include "runtimeCore/fastStringTarget.h"
#include "runtimeCore/numberText.h"
#include "termZoo.h"

#include <gtest/gtest.h>

namespace cvx::runtime::test {
namespace {

class EllipsisOutputFixture : public ::testing::Test {
protected:
  // The arena must stay the first member: members are initialised in declaration order, and both
  // the zoo and the memory view are made from it.
  TermArena arena{4u << 20};
  TermZoo zoo{arena};
  TermMemory memory = arena.memory();

  // The text written, and "error N" appended when formatting raised.
  std::string format(std::u16string_view format, std::vector<EllipsisArgument> arguments) {
    // The target lives outside the try block, so text written before an error can still be read
    // afterwards. With one argument, "a%db%dc" gives "a1b error 314".
    FastStringTarget target;
    OutputStream out(target);
    std::string error;
    try {
      formatToStream(out, memory, arena, format, arguments);
    } catch (const CoreError& e) {
      error = " error " + std::to_string(static_cast<std::uint32_t>(e.code()));
    }
    return platform::utf16ToUtf8(target.text(out)) + error;
  }
};

TEST_F(EllipsisOutputFixture, FormatsEachKindAsTheFormatSays) {
  // As a 32-bit word this is 0xFFFFFFFB. %x and %u show that bit pattern, as FFFFFFFB and
  // 4294967291, while %d and its variants give the signed value.
  const TermWord minusFive = static_cast<TermWord>(-5);
  // An 8-byte real is passed as the address of its value in the arena, whereas a real4 has its
  // bits in the argument word itself: 0x3FC00000 prints as 1.5. This value is negative but rounds
  // to zero at two decimals, and the expected "0.00" has no minus sign.
  const EllipsisArgument tiny{zoo.real, arena.real(-0.0000001)};
  // The words are the functor number, the integer 3 and the address of a real. The text
  // "point(3,0.5)" has 12 characters, so width 12 adds nothing, 14 adds two spaces before it, -13
  // adds one after it, and precision 5 cuts it to "point".
  const EllipsisArgument shape{zoo.shape, arena.words({1, 3, arena.real(0.5)})};
  struct Case {
    std::u16string_view format;
    std::vector<EllipsisArgument> arguments;
    std::string expected;
  };
  const Case cases[] = {
      {u"100%% sure", {}, "100% sure"},
      {u"%05d", {{zoo.integer, minusFive}}, "-0005"},
      {u"%x", {{zoo.integer, minusFive}}, "FFFFFFFB"},
      {u"%.3d", {{zoo.integer, minusFive}}, "-005"},
      {u"%u", {{zoo.integer, minusFive}}, "4294967291"},
      {u"%o", {{zoo.byte, 8}}, "10"},
      {u"%d", {{zoo.int8, 0xFF}}, "-1"},
      {u"%d", {{zoo.byte, 0xFF}}, "255"},
      {u"%d", {{zoo.int64, arena.integer64(~std::uint64_t{0})}}, "-1"},
      {u"%X", {{zoo.unsigned64, arena.integer64(0x123456789ull)}}, "123456789"},
      {u"%f", {{zoo.real, arena.real(2.5)}}, "2.5"},
      {u"%f", {{zoo.real, arena.real(1.0)}}, "1.0"},
      {u"%.2f", {tiny}, "0.00"},
      {u"%8.2f", {tiny}, "    0.00"},
      {u"%g", {{zoo.real4, 0x3FC00000}}, "1.5"},
      {u"%-6s|", {{zoo.string, arena.text(u"ab")}}, "ab    |"},
      {u"%6.3s", {{zoo.string, arena.text(u"abcdef")}}, "abc"},
      {u"%s", {{zoo.symbol, arena.text(u"sym")}}, "sym"},
      {u"%s", {{zoo.string8, arena.text8("narrow")}}, "narrow"},
      {u"[%3c]", {{zoo.character, u'x'}}, "[  x]"},
      {u"%B", {{zoo.binary, arena.binary({1, 0xFF})}}, "$[01,FF]"},
      {u"%5", {{zoo.integer, 7}}, "    7"},
      {u"=%", {{zoo.string, arena.text(u"bare")}}, "=bare"},
      {u"%q", {{zoo.string, arena.text(u"bare")}}, "bareq"},
      {u"%", {{zoo.character, u'c'}}, "c"},
      {u"%", {{zoo.real, arena.real(0.5)}}, "0.5"},
      {u"<%12>", {shape}, "<point(3,0.5)>"},
      {u"<%14>", {shape}, "<  point(3,0.5)>"},
      {u"<%-13>", {shape}, "<point(3,0.5) >"},
      {u"%.5", {shape}, "point"},
      {u"%", {{zoo.colour, 2}}, "green()"},
      {u"%", {{zoo.any, arena.words({zoo.integer, 4})}}, "@any(" + hex8Text(zoo.integer) + ",4)"},
      {u"%s", {shape}, " error 312"},
      {u"%d", {{zoo.string, arena.text(u"x")}}, " error 312"},
      {u"a%db%d", {{zoo.integer, 1}, {zoo.integer, 2}, {zoo.integer, 3}}, "a1b2 error 314"},
      {u"a%db%dc", {{zoo.integer, 1}}, "a1b error 314"},
      {u"x%d", {{zoo.facts, arena.words({2})}}, " error 339"},
  };
  // Among the error rows, 312 answers a directive that does not suit the argument's type, and 314
  // answers a count mismatch in either direction. With too many arguments, the whole format is
  // written before the error is raised.
  for (const Case& c : cases)
    EXPECT_EQ(format(c.format, c.arguments), c.expected) << platform::utf16ToUtf8(c.format);
}

TEST_F(EllipsisOutputFixture, WritesArgumentsInBinaryTextAndDisplayForms) {
  const std::vector<EllipsisArgument> arguments{
      {zoo.string, arena.text(u"a\"b")}, {zoo.character, u'c'}, {zoo.integer, 7}};
  FastStringTarget text;
  OutputStream textOut(text);
  writeArgumentsToStream(textOut, memory, arena, WriteMode::text, arguments);
  // Text mode quotes strings and characters and escapes the inner quote, while display mode writes
  // the bare contents. Neither puts a separator between arguments.
  EXPECT_EQ(text.text(textOut), u"\"a\\\"b\"'c'7");
  FastStringTarget display;
  OutputStream displayOut(display);
  writeArgumentsToStream(displayOut, memory, arena, WriteMode::display, arguments);
  EXPECT_EQ(display.text(displayOut), u"a\"bc7");
  ByteTarget bytes;
  OutputStream bytesOut(bytes);
  writeArgumentsToStream(bytesOut, memory, arena, WriteMode::binary, arguments);
  // The 14 bytes are the string as three UTF-16 units and a terminating zero unit (8 bytes), the
  // character (2 bytes) and the integer (4 bytes), each with its low byte first.
  EXPECT_EQ(bytes.bytes(bytesOut),
            (std::vector<std::uint8_t>{'a', 0, '"', 0, 'b', 0, 0, 0, 'c', 0, 7, 0, 0, 0}));
}

TEST_F(EllipsisOutputFixture, ReadsTheArgumentBlock) {
  // The second word of the type list is the argument count, and the library addresses follow it.
  // The block itself starts with the address of that list, with one value word per argument after
  // it, so a count of 0 yields an empty vector.
  const TermAddress types = arena.words({6, 2, zoo.integer, zoo.string});
  const TermAddress block = arena.words({types, 5, arena.text(u"s")});
  const std::vector<EllipsisArgument> arguments = ellipsisArguments(memory, block);
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_EQ(arguments[0].library, zoo.integer);
  EXPECT_EQ(arguments[0].value, 5u);
  EXPECT_EQ(arguments[1].library, zoo.string);
  EXPECT_TRUE(ellipsisArguments(memory, arena.words({arena.words({2, 0})})).empty());
}

} // namespace
} // namespace cvx::runtime::test
