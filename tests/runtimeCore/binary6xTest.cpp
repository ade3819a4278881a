// The older binary layout: known bytes worked out by hand from the packed positions, the ordinary
// binary form for other top-level kinds, small arguments round-tripping, random zoo terms of the
// kinds the layout has, and offsets that point past the data, at their own block or backwards
// refused with 304.
#include "runtimeCore/binary6x.h"

#include "platform/textEncoding.h"
#include "runtimeCore/coreError.h"
#include "runtimeCore/termBinaryForm.h"
#include "runtimeCore/termTextWriter.h"
#include "termZoo.h"

#include <gtest/gtest.h>

namespace cvx::runtime::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class Binary6xFixture : public ::testing::Test {
protected:
  TermArena arena{8u << 20};
  TermZoo zoo{arena};
  TermMemory memory = arena.memory();
  TermAddress f = zoo.types.library(zoo.types.compound(u"f", {{u"f", {zoo.string}, 0xFFFF}}));
  // Small arguments side by side: g(char, int8, int16, real, char, integer).
  TermAddress g = zoo.types.library(zoo.types.compound(
      u"g", {{u"g", {zoo.character, zoo.int8, zoo.int16, zoo.real, zoo.character, zoo.integer}, 0xFFFF}}));

  Bytes write(TermAddress library, TermWord term) { return termToBinary6x(memory, arena, library, term); }
  TermWord read(TermAddress library, const Bytes& bytes) {
    return binary6xToTerm(memory, arena, zoo.validator, library, bytes);
  }
  std::u16string text(TermAddress library, TermWord term) {
    return termToString(memory, arena, library, term);
  }
  std::uint32_t readError(TermAddress library, const Bytes& bytes) {
    try {
      read(library, bytes);
    } catch (const CoreError& e) {
      return static_cast<std::uint32_t>(e.code());
    }
    return 0;
  }
};

TEST_F(Binary6xFixture, WritesTheKnownImages) {
  const Bytes fab{1, 0, 0, 0, 8, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(write(f, arena.words({1, arena.text(u"ab")})), fab);
  EXPECT_EQ(text(f, read(f, fab)), u"f(\"ab\")");
  // [1,2]: cell {1, 1, 12} at 0, cell {1, 2, 24} at 12, the empty list {2} at 24; the tails' slots
  // are at 8 and 20.
  const TermAddress list = arena.words({1, 1, arena.words({1, 2, arena.words({2})})});
  const Bytes image{1,  0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 1,  0, 0, 0, 2, 0, 0, 0,
                    24, 0, 0, 0, 2, 0, 0, 0, 8,  0, 0, 0, 20, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(write(zoo.integerList, list), image);
  EXPECT_EQ(text(zoo.integerList, read(zoo.integerList, image)), u"[1,2]");
  // g('A', -1, 0x1234, 1.0, 'B', 7): char at 4, int8 at 6, int16 at 8, real at 12, char at 20,
  // integer at 24; block of 28 bytes, no slots.
  const Bytes packed{1, 0, 0,    0,    'A', 0, 0xFF, 0, 0x34, 0x12, 0, 0, 0, 0, 0, 0,
                     0, 0, 0xF0, 0x3F, 'B', 0, 0,    0, 7,    0,    0, 0, 0, 0, 0, 0};
  const TermAddress term = arena.words({1, u'A', 0xFFFFFFFF, 0x1234, arena.real(1.0), u'B', 7});
  EXPECT_EQ(write(g, term), packed);
  EXPECT_EQ(text(g, read(g, packed)), u"g('A',-1,4660,1,'B',7)");
}

TEST_F(Binary6xFixture, OtherTopLevelKindsHaveTheOrdinaryBinaryForm) {
  const struct {
    TermAddress library;
    TermWord term;
  } cases[] = {
      {zoo.integer, 5}, {zoo.string, arena.text(u"xy")}, {zoo.colour, 2}, {zoo.real, arena.real(0.5)}};
  for (const auto& c : cases) {
    const Bytes bytes = write(c.library, c.term);
    EXPECT_EQ(bytes, termToBinaryBytes(memory, arena, c.library, c.term));
    EXPECT_EQ(text(c.library, read(c.library, bytes)), text(c.library, c.term));
  }
}

TEST_F(Binary6xFixture, RandomTermsOfTheLayoutsKindsComeBack) {
  std::mt19937 random(134);
  for (TermAddress library : {zoo.shape, zoo.shapeList, zoo.integerList, zoo.pair, g}) {
    for (int n = 0; n < 60; ++n) {
      const TermWord term = library == g ? arena.words({1, u'x', 3, 4, arena.real(2.5), u'y', 5})
                                         : zoo.randomTerm(library, random);
      EXPECT_EQ(text(library, read(library, write(library, term))), text(library, term));
    }
  }
}

TEST_F(Binary6xFixture, OffsetsMustPointForwardInsideTheData) {
  const Bytes fab{1, 0, 0, 0, 8, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
  struct Case {
    const char* what;
    std::uint32_t offset;
  };
  const Case cases[] = {{"past the data", 40},
                        {"at the end", 22},
                        {"its own slot", 4},
                        {"its own block", 0},
                        {"without a terminator inside", 21}};
  for (const Case& c : cases) {
    Bytes bad = fab;
    std::memcpy(bad.data() + 4, &c.offset, 4);
    EXPECT_EQ(readError(f, bad), 304u) << c.what;
  }
  // A cell whose tail points back at the first cell, and two tails sharing a cell.
  Bytes loop{1, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(readError(zoo.integerList, loop), 304u);
  Bytes shared{1, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(readError(zoo.integerList, shared), 304u) << "a cell whose tail is itself";
  EXPECT_EQ(readError(zoo.integerList, {1, 0, 0, 0}), 304u) << "a cell cut short";
  EXPECT_EQ(readError(f, {3, 0, 0, 0}), 304u) << "a functor outside the domain";
  EXPECT_EQ(readError(zoo.record, write(f, arena.words({1, arena.text(u"")}))), 339u) << "inline arrays";
  try {
    read(f, {1, 0, 0, 0, 40, 0, 0, 0});
  } catch (const CoreError& e) {
    EXPECT_EQ(fillErrorTemplate(errorTemplate(e.code()), e.arguments()),
              "Invalid binary for the domain '::f' in ::toTerm( $[01,00,00,00,28,00,00,00] )");
  }
}

// Packed positions of small arguments: an odd position rounds to 2 before a 2-byte value and to 4
// before a 4-byte one, and narrow signed values are sign-extended.
TEST_F(Binary6xFixture, PacksSmallArgumentsAndSignExtendsThem) {
  const TermAddress h =
      zoo.types.library(zoo.types.compound(u"h", {{u"h", {zoo.int8, zoo.int16, zoo.int8, zoo.integer}, 0}}));
  // int8 at 4, int16 at 6, int8 at 8, integer at 12; no slots, so the count 0 follows.
  const Bytes image{1, 0, 0, 0, 0xFF, 0, 0xFE, 0xFF, 5, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  const TermWord term = read(h, image);
  EXPECT_EQ(text(h, term), u"h(-1,-2,5,7)");
  EXPECT_EQ(memory.word(term, 1), 0xFFFFFFFFu) << "a whole word for an 8-bit -1";
  EXPECT_EQ(memory.word(term, 2), 0xFFFFFFFEu) << "a whole word for a 16-bit -2";
}

// Values that take no bytes may share one offset; every other value is read from its own bytes.
TEST_F(Binary6xFixture, EachValueIsReadFromBytesOfItsOwn) {
  const TermAddress empty = zoo.types.library(zoo.types.functorless(u"empty", {u"empty", {}, 0}));
  const TermAddress k = zoo.types.library(zoo.types.compound(u"k", {{u"k", {empty, empty}, 0xFFFF}}));
  const TermAddress twoTexts =
      zoo.types.library(zoo.types.compound(u"t", {{u"t", {zoo.string, zoo.string}, 0xFFFF}}));
  const TermAddress twoBinaries =
      zoo.types.library(zoo.types.compound(u"b", {{u"b", {zoo.binary, zoo.binary}, 0xFFFF}}));
  const TermAddress oneBinary = zoo.types.library(zoo.types.compound(u"b", {{u"b", {zoo.binary}, 0xFFFF}}));
  const TermAddress kTerm = arena.words({1, arena.words({0}), arena.words({0})});
  EXPECT_EQ(text(k, read(k, write(k, kTerm))), u"k(empty(),empty())");
  // b($[1,2]): the block of 8 bytes, the size word 6 at 8, the data at 12, the slot's offset 4 and
  // the count 1.
  const Bytes binaryImage{1, 0, 0, 0, 12, 0, 0, 0, 6, 0, 0, 0, 1, 2, 4, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(write(oneBinary, arena.words({1, arena.binary({1, 2})})), binaryImage);
  EXPECT_EQ(text(oneBinary, read(oneBinary, binaryImage)),
            text(oneBinary, arena.words({1, arena.binary({1, 2})})));
  const struct {
    const char* what;
    TermAddress library;
    Bytes image;
  } refused[] = {
      {"two slots at one text", twoTexts, {1, 0, 0, 0, 12, 0, 0, 0, 12, 0, 0, 0, 'a', 0, 0, 0}},
      {"two slots at one binary", twoBinaries, {1, 0, 0, 0, 16, 0, 0, 0, 16, 0,
                                                0, 0, 6, 0, 0,  0, 1, 2, 0,  0}},
      {"a binary whose size word is the block's slot", oneBinary, {1, 0, 0, 0, 8, 0, 0, 0, 9, 9, 9, 9}},
  };
  for (const auto& c : refused) EXPECT_EQ(readError(c.library, c.image), 304u) << c.what;
}

// Words that the run time would follow are validated; enumeration numbers and reals are checked
// against their domains.
TEST_F(Binary6xFixture, ArgumentsAreCheckedAgainstTheirKinds) {
  const TermAddress interfaceType = zoo.types.library(zoo.types.simple(TypeKind::interfaceType, u"obj"));
  const TermAddress arrow = zoo.types.library(zoo.types.simple(TypeKind::ravaveArrowType, u"p"));
  const TermAddress unit = zoo.types.library(zoo.types.realDomain(u"unit", 8, 0, 1, 15));
  const auto single = [&](TermAddress argument) {
    return zoo.types.library(zoo.types.compound(u"c", {{u"c", {argument}, 0xFFFF}}));
  };
  const TermAddress field = zoo.types.library(zoo.types.aligned(u"field", u"field", {{interfaceType, 0}}, 4));
  const TermAddress object = arena.words({0}), code = arena.words({0xC3});
  zoo.validator.objects.insert(object);
  zoo.validator.code.insert(code);
  const auto w = [](std::uint32_t v) {
    return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                 static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  const auto image = [&](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Bytes two{0, 0, 0, 0, 0, 0, 0, 0x40}, half{0, 0, 0, 0, 0, 0, 0xE0, 0x3F};
  const struct {
    const char* what;
    TermAddress library;
    Bytes image;
    std::uint32_t error; // 0: read
  } cases[] = {
      {"enumeration value 2", single(zoo.colour), image({w(1), w(8), w(2)}), 0},
      {"enumeration value 0", single(zoo.colour), image({w(1), w(8), w(0)}), 304},
      {"a valid object", single(interfaceType), image({w(1), w(object)}), 0},
      {"no object", single(interfaceType), image({w(1), w(0)}), 0},
      {"a word that is no object", single(interfaceType), image({w(1), w(object + 4)}), 304},
      {"a field that is no object", field, image({w(object + 4)}), 304},
      {"a field holding an object", field, image({w(object)}), 0},
      {"known code and object", single(arrow), image({w(1), w(8), w(code), w(object)}), 0},
      {"code 0", single(arrow), image({w(1), w(8), w(0), w(object)}), 304},
      {"unknown code", single(arrow), image({w(1), w(8), w(code + 4), w(0)}), 304},
      {"a predicate's object that is no object", single(arrow), image({w(1), w(8), w(code), w(code)}), 304},
      {"a real inside its bounds", single(unit), image({w(1), half}), 0},
      {"a real outside its bounds", single(unit), image({w(1), two}), 302},
  };
  for (const auto& c : cases) EXPECT_EQ(readError(c.library, c.image), c.error) << c.what;
}

// Mutated images are read or refused with an error, never followed into a crash or a hang.
TEST_F(Binary6xFixture, MutatedImagesAreReadOrRefused) {
  std::mt19937 random(6);
  for (TermAddress library : {zoo.shape, zoo.shapeList, zoo.pair}) {
    for (int n = 0; n < 40; ++n) {
      const Bytes image = write(library, zoo.randomTerm(library, random));
      for (int m = 0; m < 10; ++m) {
        Bytes mutated = image;
        if (random() % 2 != 0) {
          mutated[random() % mutated.size()] = static_cast<std::uint8_t>(random());
        } else {
          mutated.resize(random() % mutated.size());
        }
        try {
          read(library, mutated);
        } catch (const CoreError& e) {
          EXPECT_TRUE(e.code() == ErrorCode::invalidBinary || e.code() == ErrorCode::valueOutOfRange);
        }
      }
    }
  }
}

} // namespace
} // namespace cvx::runtime::test
