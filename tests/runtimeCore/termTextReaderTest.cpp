// The term text reader: a table of texts with the value they read (shown in its text form) or the
// error they raise, with exact messages where they matter; round trips of random zoo terms through
// the writer; hostile "@" forms and addresses refused; and a fixed-seed mutation run.
#include "runtimeCore/termTextReader.h"

#include "platform/textEncoding.h"
#include "runtimeCore/coreError.h"
#include "runtimeCore/numberText.h"
#include "runtimeCore/termComparison.h"
#include "runtimeCore/termTextWriter.h"
#include "runtimeCore/typeLibrary.h"
#include "termZoo.h"

#include <gtest/gtest.h>

namespace cvx::runtime::test {
namespace {

class TextReaderFixture : public ::testing::Test {
protected:
  // Declared before zoo and memory, since members are initialised in declaration order and both
  // are made from the arena.
  TermArena arena{16u << 20};
  TermZoo zoo{arena};
  TermMemory memory = arena.memory();

  // A refused text leaves here as a CoreError; outcome turns it into a string, while tests that
  // call read directly let it fail them.
  TermWord read(TermAddress library, std::u16string_view text) {
    return stringToTerm(memory, arena, zoo.validator, library, text);
  }
  std::u16string written(TermAddress library, TermWord term) {
    return termToString(memory, arena, library, term);
  }
  // The value's text form, or "error N: message".
  std::string outcome(TermAddress library, std::u16string_view text) {
    // Reading and writing back share one try block, so an error raised while writing the value
    // shows up in the same "error N" form as a refusal by the reader.
    try {
      return platform::utf16ToUtf8(written(library, read(library, text)));
    } catch (const CoreError& e) {
      return "error " + std::to_string(static_cast<std::uint32_t>(e.code())) + ": " +
             fillErrorTemplate(errorTemplate(e.code()), e.arguments());
    }
  }
  // Cuts an error down to "error " and its three digits, nine characters, dropping the message. A
  // value passes through whole, so a text that was wrongly accepted shows what it was read as.
  std::string code(TermAddress library, std::u16string_view text) {
    const std::string o = outcome(library, text);
    return o.rfind("error ", 0) == 0 ? o.substr(0, 9) : o;
  }
};

TEST_F(TextReaderFixture, ReadsOrRefusesEachTextAsTheFormSays) {
  const TermAddress i = zoo.types.library(zoo.types.signedDomain(u"i", 4, INT32_MIN, INT32_MAX));
  // The first word of a library is the address of its descriptor, and the scope is set there. It
  // is set before the list domain is made from i; the list gets no scope of its own, yet its error
  // names it 'main::i*'.
  zoo.types.setScope(memory.word(i), u"main");
  const TermAddress iList = zoo.types.library(zoo.types.list(u"i*", i));
  const TermAddress b = zoo.types.library(zoo.types.unsignedDomain(u"b", 4, 0, 255));
  // The refused names poin, poke and pointy stop short of point, part from it midway or run past
  // it, so a shared beginning is not enough for a match.
  const TermAddress shape = zoo.types.library(
      zoo.types.compound(u"shape", {{u"point", {zoo.integer, zoo.integer}, 0}, {u"none", {}, 0}}));
  // Here the names share a beginning and hold a capital. Past the first letter a capital in the
  // text may stand for a small letter of the name, but not the reverse: mYA() reads as myA, while
  // mya() is refused with 309.
  const TermAddress ab = zoo.types.library(zoo.types.compound(u"ab", {{u"myA", {}, 0}, {u"myB", {}, 0}}));
  // These two names differ only in case. The text aBx() follows both for two letters and must
  // still be refused, with the whole of aBx in the message.
  const TermAddress twoCases =
      zoo.types.library(zoo.types.compound(u"cases", {{u"aB", {}, 0}, {u"ab", {}, 0}}));
  // Sixty characters, enough to show how a long name is cut in a message.
  const std::u16string longName = u"p" + std::u16string(59, u'a');
  const TermAddress longNames = zoo.types.library(zoo.types.compound(u"long", {{longName, {}, 0}}));
  // Case::text is a view, so this text and the next are named locals that outlive the table. The
  // error quotes the 51 matching characters and the first differing one, 52 in all; its context is
  // the last 12 characters, from index 44 of 56.
  const std::u16string longMatch = longName.substr(0, 51) + u"Zzz()"; // 51 characters match
  // No character matches here, and the error quotes 51 of the 60 letters. The context is again the
  // last 12 characters, ten q and the parentheses.
  const std::u16string noMatch = std::u16string(60, u'q') + u"()";
  const TermAddress tens = zoo.types.library(zoo.types.unsignedDomain(u"tens", 4, 10, 20));
  const TermAddress unit = zoo.types.library(zoo.types.realDomain(u"unit", 8, 0, 1, 15));
  // Descriptor words written by hand: after the size 8 come the two bounds, each with its low word
  // first. ~4u and ~0u make 0xFFFFFFFFFFFFFFFB, which is -5, and 5 and 0 make 5.
  const TermAddress small64 = zoo.types.library(arena.words({20, arena.text(u"s64"), 0, 8, ~4u, ~0u, 5, 0}));
  // The same layout without a sign: 10 and 0 give the lower bound 10, and 0 and 1 give the upper
  // bound 1 * 2^32 = 4294967296. A reader that looked at the low words alone would see an upper
  // bound of 0.
  const TermAddress tens64 = zoo.types.library(arena.words({21, arena.text(u"u64"), 0, 8, 10, 0, 0, 1}));
  const TermAddress pointer = zoo.types.library(zoo.types.simple(TypeKind::pointerType, u"pointer"));
  struct Case {
    TermAddress library;
    std::u16string_view text;
    std::string expected; // the value's text form, "error N" or "error N: message"
  };
  // Numbers too big for 32 or 64 bits raise 316, while those outside a narrower domain raise 302,
  // so int8 -129 gives 302. Hexadecimal is taken as a bit pattern: 0xFFFFFFFF reads as -1 although
  // decimal 4294967295 overflows. A leading zero does not mean octal: 010 is 10, but 0o17 is 15.
  // For reals, "1e" reads as 1 while "1e+" is refused. In an @ string a backslash is an ordinary
  // character and a doubled quote stands for one quote.
  const Case cases[] = {
      {zoo.integer, u"  42  ", "42"},
      {zoo.integer, u"42x", "error 322: Invalid term's text representation for domain '::integer' in 'x'"},
      {zoo.integer, u"-2147483648", "-2147483648"},
      {zoo.integer, u"-2147483649", "error 316: Arithmetic overflow"},
      {zoo.integer, u"4294967295", "error 316"},
      {zoo.integer, u"2147483648", "error 316"},
      {zoo.integer, u"2147483647", "2147483647"},
      {zoo.integer, u"0xFFFFFFFF", "-1"},
      {zoo.integer, u"0x1F", "31"},
      {zoo.integer, u"0o17", "15"},
      {zoo.integer, u"010", "10"},
      {zoo.integer, u"0", "0"},
      {zoo.integer, u"+7", "7"},
      {zoo.integer, u"- 7", "error 317: Integer expected: ' '. The nearest context is: '- 7'"},
      {zoo.integer, u"0x", "error 319"},
      {zoo.integer, u"0xG", "error 317"},
      {zoo.integer, u"0x100000000", "error 316"},
      {zoo.integer, u"1a", "error 322: Invalid term's text representation for domain '::integer' in 'a'"},
      {zoo.integer, u"0o18", "error 322: Invalid term's text representation for domain '::integer' in '8'"},
      {pointer, u"FFFFFFFF", "FFFFFFFF"},
      {pointer, u"100000000", "error 316"},
      {tens, u"9", "error 302: The value '9' is not in range [10 .. 20] of the domain '::tens'"},
      {tens, u"20", "20"},
      {small64, u"6", "error 302: The value '6' is not in range [-5 .. 5] of the domain '::s64'"},
      {small64, u"-6", "error 302"},
      {small64, u"5", "5"},
      {tens64, u"9", "error 302: The value '9' is not in range [10 .. 4294967296] of the domain '::u64'"},
      {tens64, u"4294967297", "error 302"},
      {tens64, u"4294967296", "4294967296"},
      {unit, u"2", "error 302: The value '2' is not in range [0 .. 1] of the domain '::unit'"},
      {unit, u"-0.5", "error 302"},
      {unit, u"1", "1"},
      {zoo.unsigned32, u"4294967295", "4294967295"},
      {zoo.unsigned32, u"4294967296", "error 316"},
      {zoo.unsigned32, u"-1", "error 317"},
      {b, u"300", "error 302: The value '300' is not in range [0 .. 255] of the domain '::b'"},
      {zoo.int8, u"-129", "error 302"},
      {zoo.int8, u"-128", "-128"},
      {zoo.int64, u"-9223372036854775808", "-9223372036854775808"},
      {zoo.int64, u"9223372036854775808", "error 316"},
      {zoo.unsigned64, u"18446744073709551615", "18446744073709551615"},
      {zoo.unsigned64, u"18446744073709551616", "error 316"},
      {zoo.real, u".5", "0.5"},
      {zoo.real, u"5.", "5"},
      {zoo.real, u"1e", "1"},
      {zoo.real, u"-2.5E2", "-250"},
      {zoo.real, u"-.5", "error 317"},
      {zoo.real, u"1e+", "error 317"},
      {zoo.real, u"abc", "error 322"},
      {zoo.real, u"1e999", "error 316"},
      {zoo.real4, u"0.25", "0.25"},
      {zoo.string, u"@\"a\"\"b\"", "\"a\\\"b\""},
      {zoo.string, u"@\"a\\b\"", "\"a\\\\b\""},
      {zoo.string, u"\"\\u0041\\n\"", "\"A\\n\""},
      {zoo.string, u"\"\\q\"", "error 303: Invalid string for the domain '::string' in ::toTerm( \"\\q\" )"},
      {zoo.string, u"\"\\u00G1\"", "error 317"},
      {zoo.string, u"\"open", "error 319"},
      {zoo.string, u"'a'", "error 327"},
      {zoo.string8, u"\"ab\"", "\"ab\""},
      {zoo.character, u"'\\n'", "'\\n'"},
      {zoo.character, u"'x'", "'x'"},
      {zoo.character, u"'''", "'''"},
      {zoo.character, u"'ab'",
       "error 327: Expected symbol ''', got 'b' for domain '::char'. The nearest context is: ''ab''"},
      {zoo.binary, u"$[01, ff ,0A]", "$[01,FF,0A]"},
      {zoo.binary, u"$[ ]", "$[]"},
      {zoo.binary, u"$[1]", "error 317"},
      {zoo.binary, u"$[01,,02]", "error 322"},
      {zoo.binary, u"$[01", "error 319"},
      {zoo.binary, u"[01]", "error 327"},
      {iList, u"[ ]", "[]"},
      {iList, u"[1, 2 ,3]", "[1,2,3]"},
      {iList, u"[1,2", "error 319"},
      {iList, u"[1;2]",
       "error 327: Expected symbol ']', got ';' for domain 'main::i*'. The nearest context is: '[1;2]'"},
      {shape, u"point(1,2)", "point(1,2)"},
      {shape, u"pOINT( 1 , 2 )", "point(1,2)"},
      {shape, u"Point(1,2)",
       "error 309: The functor 'Point' is not in the domain '::shape'. The nearest context is: 'Point(1,2)'"},
      {shape, u"pointy(1,2)",
       "error 309: The functor 'pointy' is not in the domain '::shape'. The nearest context is: "
       "'pointy(1,2)'"},
      {shape, u"poke(1,2)",
       "error 309: The functor 'poke' is not in the domain '::shape'. The nearest context is: 'poke(1,2)'"},
      {shape, u"poin", // the name ends the input: the context still shows it
       "error 309: The functor 'poin' is not in the domain '::shape'. The nearest context is: 'poin'"},
      {zoo.any, u"@anz",
       "error 309: The functor '@anz' is not in the domain '::any'. The nearest context is: '@anz'"},
      {shape, u"none", "none()"},
      {shape, u"none()", "none()"},
      {shape, u"none(", "error 319"},
      {shape, u"none(1)", "error 327"},
      {shape, u"point(1;2)",
       "error 327: Expected symbol ',', got ';' for domain '::shape'. The nearest context is: 'point(1;2)'"},
      {shape, u"point(1,2,3)", "error 327"},
      {shape, u"point 1", "error 327"},
      {shape, u"(1,2)",
       "error 309: The functor '(' is not in the domain '::shape'. The nearest context is: '(1,2)'"},
      {shape, u"", "error 319"},
      {twoCases, u"aBx()",
       "error 309: The functor 'aBx' is not in the domain '::cases'. The nearest context is: 'aBx()'"},
      {longNames, longMatch,
       "error 309: The functor '" + platform::utf16ToUtf8(longMatch.substr(0, 52)) +
           "' is not in the domain '::long'. The nearest context is: '" +
           platform::utf16ToUtf8(longMatch.substr(44)) + "'"},
      {longNames, noMatch,
       "error 309: The functor '" + std::string(51, 'q') +
           "' is not in the domain '::long'. The nearest context is: '" + std::string(10, 'q') + "()'"},
      {ab, u"myB()", "myB()"},
      {ab, u"mYA()", "myA()"},
      {ab, u"mya()",
       "error 309: The functor 'mya' is not in the domain '::ab'. The nearest context is: 'mya()'"},
      {zoo.colour, u"GREEN", "error 309"},
      {zoo.colour, u"bLUE()", "blue()"},
      {zoo.pair, u"pair([none,point(1,2.5)],$[],red)", "pair([none(),point(1,2.5)],$[],red())"},
      {zoo.pair, u"Pair([],$[],red)", "pair([],$[],red())"},
      {zoo.pair, u"pairs([],$[],red)", "error 309"},
      {zoo.record, u"record('a',-1,7,2.5,-3,\"abc\",9)", "record('a',-1,7,2.5,-3,\"abc\",9)"},
      {zoo.record, u"record('a',-1,7,2.5,-3,\"abcd\",9)", "error 330"},
      {zoo.any, u"@any(00000000,1)", "error 322"},
      {zoo.facts, u"item(\"x\",1)", "item(\"x\",1)"},
  };
  for (const Case& c : cases) {
    // An expected text of exactly nine characters is a bare "error N" and is compared by code
    // alone; a longer one must match the whole message. Adding a message to a row therefore makes
    // its check stricter.
    const std::string got = c.expected.rfind("error ", 0) == 0 && c.expected.size() == 9
                                ? code(c.library, c.text)
                                : outcome(c.library, c.text);
    EXPECT_EQ(got, c.expected) << platform::utf16ToUtf8(c.text);
  }
}

TEST_F(TextReaderFixture, WrittenTermsOfEveryZooDomainReadBackEqual) {
  // The fixed seed repeats the same sequence of random numbers on each run, so a failure can be
  // reproduced.
  std::mt19937 random(136);
  for (TermAddress library : zoo.domains) {
    for (int n = 0; n < 60; ++n) {
      const TermWord term = zoo.randomTerm(library, random);
      const std::u16string text = written(library, term);
      const TermWord back = read(library, text);
      // Comparing the two texts comes first and covers each domain, including those that skip the
      // comparison of terms below.
      ASSERT_EQ(written(library, back), text);
      // Facts databases are checked by their text alone; for other kinds the two terms must also
      // compare equal, which would show a difference that the text hides.
      if (TypeView(memory, library).kind() != TypeKind::classFactsDatabaseType) {
        ASSERT_EQ(compareTerms(memory, arena, library, term, back), CompareResult::equal)
            << platform::utf16ToUtf8(text) << " of " << platform::utf16ToUtf8(qualifiedName(memory, library));
      }
    }
  }
}

TEST_F(TextReaderFixture, HostileAddressesAreRefusedNotDereferenced) {
  const TermAddress interfaceType = zoo.types.library(zoo.types.simple(TypeKind::interfaceType, u"i"));
  const TermAddress predicate = zoo.types.library(zoo.types.simple(TypeKind::ravaveArrowType, u"p"));
  const TermAddress database = zoo.types.library(zoo.types.simple(TypeKind::factDbType, u"d"));
  // An address that lies within the arena but holds characters instead of a type library. It shows
  // that being inside the arena does not make an address acceptable.
  const TermAddress text = arena.text(u"data");
  const std::u16string textAddress = platform::utf8ToUtf16(hex8Text(text));
  const std::u16string integerLibrary = platform::utf8ToUtf16(hex8Text(zoo.integer));
  const TermAddress codeWord = arena.words({0xC3}), object = arena.words({0});
  // The validator accepts just the code and object addresses entered in these sets. Without the
  // two inserts the @obj_proc row that should succeed would be refused like its neighbours.
  zoo.validator.code.insert(codeWord);
  zoo.validator.objects.insert(object);
  const std::u16string codeAddress = platform::utf8ToUtf16(hex8Text(codeWord));
  const std::u16string objectAddress = platform::utf8ToUtf16(hex8Text(object));
  struct Case {
    TermAddress library;
    // Owns its characters, unlike the view in the first test's table: these texts are joined from
    // temporaries, and a view of one would dangle once its row was built.
    std::u16string text;
    std::string expected;
  };
  // The integer library is good inside @any but refused inside @factDB, so an address is judged by
  // what the form needs there. The @ANY row shows that the name may be in capitals and that spaces
  // may replace the parentheses and the comma. In the @obj_proc rows both words must pass: a good
  // object does not make up for a code address of 0, nor good code for a text given as the object.
  const Case cases[] = {
      {zoo.any, u"@any(DEADBEEF,1)", "error 322"},
      {zoo.any, u"@any(" + textAddress + u",1)", "error 322"},
      {zoo.any, u"@any(" + integerLibrary + u",1)", "@any(" + hex8Text(zoo.integer) + ",1)"},
      {zoo.any, u"@ANY " + integerLibrary + u" 1", "@any(" + hex8Text(zoo.integer) + ",1)"},
      {interfaceType, u"12345678", "error 306"},
      {interfaceType, u"0", "00000000"},
      {predicate, u"@obj_proc(" + textAddress + u",0)", "error 322"},
      {predicate, u"@obj_proc(" + codeAddress + u"," + objectAddress + u")", "@obj_proc"},
      {predicate, u"@obj_proc(" + codeAddress + u"," + textAddress + u")", "error 322"},
      {predicate, u"@obj_proc(0," + objectAddress + u")", "error 322"},
      {database, u"@factDB(" + textAddress + u",0)", "error 322"},
      {database, u"@factDB(" + integerLibrary + u",0)", "error 322"},
  };
  for (const Case& c : cases) {
    const std::string got = c.expected.size() == 9 ? code(c.library, c.text) : outcome(c.library, c.text);
    // "@obj_proc" is nine characters long, like an error code, but here it is the start of an
    // accepted value. code returns such a value whole, so it is cut to nine characters before the
    // comparison; an error would give "error 322" and fail.
    if (c.expected == "@obj_proc") {
      EXPECT_EQ(got.substr(0, 9), c.expected) << platform::utf16ToUtf8(c.text);
      continue;
    }
    EXPECT_EQ(got, c.expected) << platform::utf16ToUtf8(c.text);
    if (c.expected.rfind("error", 0) == 0) {
      // The variant that returns an optional must report the same refusal as an empty result; a
      // CoreError escaping from it would fail the test.
      EXPECT_FALSE(tryStringToTerm(memory, arena, zoo.validator, c.library, c.text));
    }
  }
}

// A union value is an alternative's lowered name without the union's dropped prefix, then that
// structure's fields. A union's word carries no tag, so a text that gives the word itself (0,
// the address of a text the reader made, past the arena) is refused with 339, never followed.
TEST_F(TextReaderFixture, UnionValuesAreReadThroughTheirAlternativesOnly) {
  const TermAddress circle = zoo.types.aligned(u"s_Circle", u"circle", {{zoo.integer, 0}}, 4);
  // Two 2-byte fields share one 4-byte block, the second in the upper half of the word.
  // square(1,-1) therefore gives FFFF0001 and square(2,3) gives 00030002.
  const TermAddress square = zoo.types.aligned(u"s_Square", u"square", {{zoo.int16, 0}, {zoo.int16, 2}}, 4);
  // Unlike the other two alternatives this is a functorless structure, not an aligned one. Being
  // listed in the union does not make it readable: loose(1) is refused with 339.
  const TermAddress loose = zoo.types.functorless(u"s_Loose", {u"loose", {zoo.integer}, 0});
  const TermAddress shapes =
      zoo.types.library(arena.words({24, arena.text(u"shapes"), 0, 2, 3, circle, square, loose}));
  struct Case {
    std::u16string_view text;
    // The union's word does not tell which alternative was read, so the content of the block is
    // compared instead.
    std::string expected; // the block's first word in hexadecimal, the word, or "error N"
  };
  const Case cases[] = {
      {u"circle(7)", "00000007"},  {u" square( 1 , -1 )", "FFFF0001"}, {u"sQUARE(2,3)", "00030002"},
      {u"Circle(7)", "error 309"}, {u"s_circle(7)", "error 309"},      {u"loose(1)", "error 339"},
  };
  // The address of a string block the reader has just made: it is real and readable memory, yet it
  // must not be taken as a union value.
  const std::u16string insideTheReader = platform::utf8ToUtf16(hex8Text(read(zoo.string, u"\"abcdefgh\"")));
  // A fresh block's address plus 64 << 20, in an arena created with 16 << 20, lands beyond the
  // arena's end.
  const std::u16string pastTheArena = platform::utf8ToUtf16(hex8Text(arena.allocate(4) + (64u << 20)));
  const std::u16string words[] = {u"00000000",       u"0000ABCD",         insideTheReader, pastTheArena,
                                  u"$[01,02,03,04]", u"@any(00000000,0)", u"(circle(1))"};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // The reference matters: each Case keeps a view of w, so w must be the element of words itself.
  // A copy made for each round would be gone before the loop below uses the view.
  for (const std::u16string& w : words) all.push_back({w, "error 339"});
  for (const Case& c : all) {
    std::string got;
    try {
      got = hex8Text(memory.word(read(shapes, c.text)));
    } catch (const CoreError& e) {
      got = "error " + std::to_string(static_cast<std::uint32_t>(e.code()));
    }
    EXPECT_EQ(got, c.expected) << platform::utf16ToUtf8(c.text);
    if (got.rfind("error", 0) == 0) {
      EXPECT_FALSE(tryStringToTerm(memory, arena, zoo.validator, shapes, c.text))
          << platform::utf16ToUtf8(c.text);
    }
  }
  // The zoo's union is read the same way inside other terms: an any naming it, a list of it.
  EXPECT_EQ(code(zoo.any, u"@any(" + platform::utf8ToUtf16(hex8Text(zoo.shapes)) + u",0000ABCD)"),
            "error 339");
  const TermAddress shapesList = zoo.types.library(zoo.types.list(u"shapes*", zoo.shapes));
  // The first element is good and the second is a bare word, which refuses the whole list.
  EXPECT_EQ(code(shapesList, u"[circle(1),00000010]"), "error 339");
  const TermAddress firstCell = read(shapesList, u"[circle(1), square(2,3)]");
  // A cell is three words: tag, head and tail. The tail at byte 8 leads to the second cell, whose
  // head at byte 4 is the address of the square block; its first word packs 2 in the low half and
  // 3 in the high half.
  EXPECT_EQ(memory.word(memory.word(memory.word(firstCell + 8) + 4)), 0x00030002u);
}

// A structure or union held inline is read straight into its field, its own fields included (a
// copy of a block taken before its fields were read would leave the field empty); the field
// keeps the text a structure holds, and the rest of the union's place is zero.
TEST_F(TextReaderFixture, InlineStructuresAndUnionAlternativesAreReadIntoTheirField) {
  const TermAddress labelled =
      zoo.types.library(zoo.types.aligned(u"labelled", u"labelled", {{zoo.integer, 0}, {zoo.string, 4}}, 8));
  // An inline array of one element places that element's own bytes in the enclosing field, where
  // the plain domain would place an address.
  const auto inlineOf = [&](TermAddress element) {
    return zoo.types.library(zoo.types.inlineArray(1, element));
  };
  // Layout in bytes: labelled takes 0 to 7, the union 8 to 11 and the integer 12 to 15. The checks
  // below index by word, so word 1 is the address of labelled's text, word 2 the union and word 3
  // the last integer.
  const TermAddress holder = zoo.types.library(zoo.types.aligned(
      u"holder", u"holder", {{inlineOf(labelled), 0}, {inlineOf(zoo.shapes), 8}, {zoo.integer, 12}}, 16));
  const TermAddress square = read(holder, u"holder(labelled(7,\"ab\"),square(2,-3),9)");
  EXPECT_EQ(memory.word(square, 0), 7u);
  EXPECT_EQ(memory.text(memory.word(square, 1)), u"ab");
  // 2 fills the low half and -3, which is FFFD in 16 bits, the high half.
  EXPECT_EQ(memory.word(square, 2), 0xFFFD0002u);
  EXPECT_EQ(memory.word(square, 3), 9u);
  const TermAddress circle = read(holder, u"holder(labelled(-1,\"\"),circle(5),0)");
  EXPECT_EQ(memory.word(circle, 0), 0xFFFFFFFFu);
  EXPECT_EQ(memory.word(circle, 2), 5u);
  // A bare word is refused for an inline union just as it is for one held by address.
  EXPECT_EQ(code(holder, u"holder(labelled(1,\"a\"),00000010,0)"), "error 339");
}

// Blocks are allocated as the collector must scan them, and empty values are the shared words;
// a fact term always gets a block of its own.
TEST_F(TextReaderFixture, BlocksAreAllocatedAsTheCollectorMustScanThem) {
  using Allocation = RecordingAllocator::Allocation;
  // Differs from zoo.binary in the descriptor. The same text must then be recorded with 'p'
  // instead of 'f', so the kind of allocation follows the domain and not the bytes read.
  const TermAddress scannedBinary = zoo.types.library(zoo.types.simple(TypeKind::binaryType, u"binary", 0));
  const TermAddress stringList = zoo.types.library(zoo.types.list(u"s*", zoo.string));
  struct Case {
    const char* what;
    TermAddress library;
    std::u16string_view text;
    std::vector<Allocation> expected;
  };
  // The last number of each record is a size in bytes: two data bytes after a 4-byte word make 6,
  // a list cell of three words 12, and an empty text 2 for its terminator. Order counts as well,
  // so the cell must be requested before the text it holds. The list [5] records one block, since
  // its end uses the shared word.
  const Case cases[] = {
      {"pointer-free binary", zoo.binary, u"$[01,02]", {{'f', 0, 6}}},
      {"scanned binary", scannedBinary, u"$[01,02]", {{'p', 0, 6}}},
      {"the empty binary", zoo.binary, u"$[]", {}},
      {"cells of numbers, the shared empty list", zoo.integerList, u"[5]", {{'m', 4, 12}}},
      {"cells of texts", stringList, u"[\"\"]", {{'p', 0, 12}, {'f', 0, 2}}},
      {"an argument-less functor", zoo.shape, u"none", {}},
      {"an argument-less fact", zoo.facts, u"flag", {{'m', 0, 4}}},
  };
  for (const Case& c : cases) {
    // A new recorder for each row, so that made holds the requests of this text alone.
    RecordingAllocator recorder(arena);
    const TermWord value = stringToTerm(memory, recorder, zoo.validator, c.library, c.text);
    EXPECT_TRUE(recorder.made == c.expected) << c.what;
    if (c.expected.empty()) {
      // An empty record is not enough; the value must also be the shared word itself, 5 for the
      // binary and 3 for the argument-less functor.
      EXPECT_EQ(value, recorder.sharedWord(c.library == zoo.binary ? 5 : 3)) << c.what;
    } else {
      // For the fact flag the first word of the value is its functor number. The value must not be
      // the shared word for that number, although its content would be the same.
      EXPECT_NE(value, recorder.sharedWord(memory.word(value))) << c.what;
    }
  }
}

TEST_F(TextReaderFixture, MutatedTextsAreReadOrRefused) {
  std::mt19937 random(17);
  static const std::u16string noise = u"()[],\"'\\@$ 0x9-.e_aZ";
  for (TermAddress library : zoo.readerDomains) {
    for (int n = 0; n < 30; ++n) {
      // A union's texts are made directly, since its word does not tell which alternative a random
      // value would be.
      const std::u16string text =
          library == zoo.shapes ? zoo.shapesText(random) : written(library, zoo.randomTerm(library, random));
      for (int m = 0; m < 8; ++m) {
        // Each round starts again from the unchanged text, so a mutated text is one edit away from
        // a well-formed one.
        std::u16string mutated = text;
        // The position may equal the length. Inserting there appends and cutting there changes
        // nothing; replacing needs the bounds check below.
        const std::size_t at = random() % (mutated.size() + 1);
        switch (random() % 3) {
        case 0:
          mutated.insert(at, 1, noise[random() % noise.size()]);
          break;
        case 1:
          mutated.resize(at);
          break;
        default:
          if (at < mutated.size()) mutated[at] = noise[random() % noise.size()];
        }
        const std::optional<TermWord> back = tryStringToTerm(memory, arena, zoo.validator, library, mutated);
        // Both outcomes are allowed. A value that was accepted must be sound enough to be written
        // back, and an exception out of either call fails the test.
        if (back) {
          EXPECT_FALSE(written(library, *back).empty());
        }
      }
    }
  }
}

TEST_F(TextReaderFixture, DeepNestingAndLongListsNeedNoMachineStack) {
  // The argument of node starts as 0 because the domain it should refer to, the library made on
  // the next line, does not exist yet.
  const TermAddress self = zoo.types.compound(u"tree", {{u"node", {0}, 0xFFFF}, {u"leaf", {}, 0}});
  const TermAddress tree = zoo.types.library(self);
  // Closes the circle: the word after functorCount holds the address of the first functor record,
  // that of node, and firstArgument counts words, so it is multiplied by 4 to give bytes.
  memory.setWord(memory.word(self, descriptor::functorCount + 1) + 4 * functorRecord::firstArgument, tree);
  std::u16string deep;
  for (int n = 0; n < 100000; ++n) deep += u"node(";
  deep += u"leaf";
  for (int n = 0; n < 100000; ++n) deep += u")";
  const TermWord term = read(tree, deep);
  std::uint32_t depth = 0;
  // Functor numbers start at 1, so 1 is node and the walk ends at leaf, which is 2. It is a loop
  // because a recursive walk 100000 levels deep could exhaust the stack of the test itself.
  for (TermWord t = term; memory.word(t) == 1; t = memory.word(t, 1)) ++depth;
  EXPECT_EQ(depth, 100000u);
  EXPECT_EQ(written(tree, term).size(), deep.size() + 2) << "leaf written as leaf()";
  std::u16string list = u"[";
  // The comma goes before each element but the first. The 70000 elements exceed what a 16-bit
  // count can hold.
  for (int n = 0; n < 70000; ++n) list += n ? u",1" : u"1";
  list += u"]";
  EXPECT_EQ(written(zoo.integerList, read(zoo.integerList, list)), list);
}

} // namespace
} // namespace cvx::runtime::test
