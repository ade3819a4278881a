/*
 * Builds type descriptors and terms by hand in an arena, writes them with the term writer and
 * compares the text, or the error code, with what the memory layout calls for. Data flows from a
 * descriptor to the library that wraps it, then with a term word to termToString. The fixture's
 * domains, end-of-list word and helpers are shared by its tests, and each test gets a fresh
 * fixture. The later tests cover very deep terms, type arguments resolved through tagged
 * references, and the size and inline-copy rules that the writer's layouts rest on.
 */
#include "runtimeCore/termTextWriter.h"

#include "runtimeCore/coreError.h"
#include "runtimeCore/fastStringTarget.h"
#include "runtimeCore/termLayout.h"
#include "runtimeCore/typeDescriptorBuilder.h"

#include <cstring>
#include <gtest/gtest.h>

namespace cvx::runtime {
namespace {

// Common domains of the tests, built in one arena.
class TermTextFixture : public ::testing::Test {
protected:
  // Must stay the first member: the builder, the memory view and the domains below are initialised
  // from it in declaration order.
  TermArena arena;
  TypeDescriptorBuilder types{arena};
  TermMemory memory = arena.memory();
  TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  TermAddress string = types.library(types.simple(TypeKind::stringType, u"string"));
  TermAddress integerList = types.library(types.list(u"integer*", integer));
  // The one-word block that ends a list. Its tag is 2, where a cell's tag is 1.
  TermAddress nil = arena.words({2});

  std::u16string text(TermAddress library, TermWord term) {
    return termToString(memory, arena, library, term);
  }
  // Takes the display path of the writer, which leaves out quotes and escapes, so a string shows
  // as its bare characters.
  std::u16string display(TermAddress library, TermWord term) {
    FastStringTarget target;
    OutputStream out(target);
    TermTextWriter(out, memory, arena).writeForDisplay(library, term);
    return target.text(out);
  }
  TermAddress listOf(std::initializer_list<TermWord> elements) {
    TermAddress list = nil;
    std::vector<TermWord> reversed(elements);
    // Runs from the last element to the first because a cell needs the address of its tail. For
    // {1, 2, 3} the cell of 3 points to nil, and the cell of 1 is made last and returned; an empty
    // list gives nil itself.
    for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) list = arena.words({1, *it, list});
    return list;
  }
  ErrorCode errorOf(TermAddress library, TermWord term) {
    try {
      text(library, term);
    } catch (const CoreError& e) {
      return e.code();
    }
    // Reached when writing raised nothing.
    return ErrorCode{0};
  }
};

TEST_F(TermTextFixture, LeavesOfEveryKind) {
  const TermAddress int8 = types.library(types.signedDomain(u"int8", 1, -128, 127));
  const TermAddress byte = types.library(types.unsignedDomain(u"byte", 1, 0, 255));
  const TermAddress real = types.library(types.realDomain(u"real", 8, -1e308, 1e308, 15));
  const TermAddress real32 = types.library(types.realDomain(u"real32", 4, -1e38, 1e38, 7));
  const TermAddress character = types.library(types.simple(TypeKind::characterType, u"char"));
  const TermAddress binary = types.library(types.simple(TypeKind::binaryType, u"binary"));
  const TermAddress pointer = types.library(types.simple(TypeKind::pointerType, u"pointer"));
  const TermAddress string8 = types.library(types.simple(TypeKind::string8Type, u"string8"));
  const TermAddress int64 = types.library(types.integer64Domain(u"integer64", true));
  const TermAddress uint64 = types.library(types.integer64Domain(u"unsigned64", false));
  const TermAddress factDb = types.library(types.simple(TypeKind::factDbType, u"factDB"));
  const TermAddress arrow = types.library(types.simple(TypeKind::ravaveArrowType, u"pred"));
  float single = 0.5f;
  TermWord singleBits;
  // A 4-byte real lies in the term word itself, so its bits are copied there unchanged. An 8-byte
  // real is passed as the address of its block instead.
  std::memcpy(&singleBits, &single, 4);
  struct Case {
    TermAddress library;
    TermWord term;
    std::u16string_view expected;
  };
  // For 1-byte domains the low byte alone counts: 0x000000FF is -1 when signed, and 0xFFFFFFFF is
  // 255 when unsigned. In an 8-bit string the byte 0x80 is written as the character 20AC, so bytes
  // are converted and not just widened.
  const Case cases[] = {
      {string, arena.text(u"a\"b\\\n"), u"\"a\\\"b\\\\\\n\""},
      {string, arena.text(u""), u"\"\""},
      {character, u'\t', u"'\\t'"},
      {character, u'x', u"'x'"},
      {binary, arena.binary({1, 255, 10}), u"$[01,FF,0A]"},
      {binary, arena.binary({}), u"$[]"},
      {int8, 0x000000FF, u"-1"},
      {byte, 0xFFFFFFFF, u"255"},
      {integer, 0x80000000, u"-2147483648"},
      {real, arena.real(0.1), u"0.1"},
      {real, arena.real(1.0), u"1"},
      {real32, singleBits, u"0.5"},
      {pointer, 0x12FF7C, u"0012FF7C"},
      {string8, arena.text8("q\"\x80"), u"\"q\\\"\x20AC\""},
      {int64, arena.integer64(0x8000000000000000u), u"-9223372036854775808"},
      {uint64, arena.integer64(~0ull), u"18446744073709551615"},
      {factDb, arena.words({0x10, 0}), u"@factDB(00000010,00000000)"},
      {arrow, arena.words({0xABCDEF01, 0x20}), u"@obj_proc(ABCDEF01,00000020)"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.library, c.term), c.expected);
  EXPECT_EQ(display(string, arena.text(u"a\"b")), u"a\"b");
  EXPECT_EQ(display(character, u'\n'), u"\n");
  EXPECT_EQ(display(string8, arena.text8("ab")), u"ab");
  EXPECT_EQ(display(integer, 7), u"7");
}

TEST_F(TermTextFixture, CompoundsListsStructuresAndEnumerations) {
  // Functors are numbered from 1 in the order given: point is 1, none 2 and group 3. The terms
  // with 4 and 0 lie just outside that range on either side and must raise an error, not index
  // past the functor table.
  const TermAddress point = types.library(types.compound(
      u"shape", {{u"point", {integer, string}, 0}, {u"none", {}, 0}, {u"group", {integerList}, 0}}));
  EXPECT_EQ(text(point, arena.words({1, 5, arena.text(u"p")})), u"point(5,\"p\")");
  EXPECT_EQ(text(point, arena.words({2})), u"none()");
  EXPECT_EQ(errorOf(point, arena.words({4})), ErrorCode::internalError);
  EXPECT_EQ(errorOf(point, arena.words({0})), ErrorCode::internalError);
  EXPECT_EQ(text(point, arena.words({3, listOf({1, 2, 3})})), u"group([1,2,3])");
  EXPECT_EQ(text(integerList, nil), u"[]");
  EXPECT_EQ(text(integerList, listOf({1, 2, 3})), u"[1,2,3]");

  const TermAddress pair = types.library(types.functorless(u"pair", {u"pair", {integer, integer}, 0}));
  // The block holds the two arguments and no functor word; the name in the text comes from the
  // descriptor.
  EXPECT_EQ(text(pair, arena.words({7, 0xFFFFFFFF})), u"pair(7,-1)");

  const TermAddress colour = types.library(types.enumeric(u"colour", {u"red", u"green"}));
  // An enumeration's term is the value itself and not an address, counted from 1, so 2 is green.
  EXPECT_EQ(text(colour, 2), u"green()");

  // An aligned structure: a character, a 1-byte signed number, an 8-byte real and an inline
  // string of 4 characters.
  const TermAddress character = types.library(types.simple(TypeKind::characterType, u"char"));
  const TermAddress int8 = types.library(types.signedDomain(u"int8", 1, -128, 127));
  const TermAddress real = types.library(types.realDomain(u"real", 8, -1e308, 1e308, 15));
  // Four characters of two bytes each: 8 bytes, which with the offset 12 make up the record's size
  // of 20.
  const TermAddress name = types.library(types.inlineArray(4, string));
  const TermAddress record =
      types.library(types.aligned(u"record", u"rec", {{character, 0}, {int8, 2}, {real, 4}, {name, 12}}, 20));
  const TermAddress block = arena.allocate(20);
  const std::uint16_t q = u'q';
  std::memcpy(memory.writableBytes(block), &q, 2);
  *memory.writableBytes(block + 2) = 0xFE;
  const double half = 2.5;
  // Copied byte by byte because offset 4 need not be suitably aligned for a double.
  std::memcpy(memory.writableBytes(block + 4), &half, 8);
  // "abc" and its terminator fill the four places exactly.
  copyStringToInline(memory, block + 12, arena.text(u"abc"), 4, 2);
  EXPECT_EQ(text(record, block), u"rec('q',-2,2.5,\"abc\")");
  EXPECT_EQ(sizeOfTerm(memory, arena, record, block), 20u);
  // An inline string that fills its field without a terminator.
  for (int i = 0; i < 4; ++i) std::memcpy(memory.writableBytes(block + 12 + 2 * i), u"zzzz", 2);
  // The loop puts a z into each of the four places, the terminator's included. The writer must
  // stop at the end of the field, since a search for a terminator would run past the block.
  EXPECT_EQ(errorOf(record, block), ErrorCode::inlineTermOverrun);
}

TEST_F(TermTextFixture, CharacterZeroIsWrittenAsAnEscape) {
  const TermAddress character = types.library(types.simple(TypeKind::characterType, u"char"));
  const std::u16string written = text(character, 0);
  EXPECT_EQ(written, u"'\\u0000'");
  // A raw zero would end the text early for code that reads it as a terminated string.
  EXPECT_EQ(written.find(u'\0'), std::u16string::npos);
  const TermAddress name = types.library(types.inlineArray(4, string));
  const TermAddress record = types.library(types.aligned(u"record", u"rec", {{character, 0}, {name, 4}}, 12));
  const TermAddress block = arena.allocate(12);
  // With all bytes zero the inline string begins with its terminator, so it is written as an empty
  // string.
  std::memset(memory.writableBytes(block), 0, 12);
  EXPECT_EQ(text(record, block), u"rec('\\u0000',\"\")");
}

TEST_F(TermTextFixture, EnumerationValuesOutsideTheDomainAreRefused) {
  const TermAddress colour = types.library(types.enumeric(u"colour", {u"red", u"green"}));
  EXPECT_EQ(text(colour, 1), u"red()");
  // One below the first value, one above the last, and the largest word, which would be -1 if
  // compared as signed.
  for (TermWord value : {0u, 3u, 0xFFFFFFFFu})
    EXPECT_EQ(errorOf(colour, value), ErrorCode::internalError) << value;
}

// Terms nested far deeper than the machine stack could follow by recursion: a compound whose
// argument is of its own domain, and "any" values holding "any" values.
TEST(TermTextWriter, DeeplyNestedTermsAreWrittenWithoutRecursion) {
  constexpr std::uint32_t depth = 200000;
  // Each level takes a two-word block, at least 8 bytes, so either chain of 200000 needs 1.6
  // million bytes or more.
  TermArena arena(8u << 20);
  TypeDescriptorBuilder types{arena};
  TermMemory memory = arena.memory();
  const TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  const TermAddress chain =
      types.library(types.compound(u"chain", {{u"link", {integer}, 0}, {u"end", {}, 0}}));
  // Point the argument of link/1 at the chain domain itself.
  const TermAddress linkRecord = memory.word(memory.word(chain), descriptor::functorCount + 1);
  const TermWord self = chain;
  // Replaces the integer domain, which served as a placeholder because chain's address was not
  // known while its descriptor was being built.
  std::memcpy(memory.writableBytes(linkRecord + 4 * functorRecord::firstArgument), &self, 4);
  TermAddress term = arena.words({2});
  for (std::uint32_t i = 0; i < depth; ++i) term = arena.words({1, term});
  const std::u16string written = termToString(memory, arena, chain, term);
  // Each link adds five characters for "link(" and one for its closing parenthesis, and "end()"
  // adds five more: 200000 * 6 + 5 = 1200005.
  ASSERT_EQ(written.size(), depth * 6 + 5);
  EXPECT_EQ(written.substr(0, 12), u"link(link(li");
  EXPECT_EQ(written.find(u"end()"), depth * 5);
  EXPECT_EQ(written.find_first_not_of(u')', depth * 5 + 5), std::u16string::npos);

  const TermAddress any = types.library(types.simple(TypeKind::anyType, u"any"));
  TermAddress value = arena.words({integer, 7});
  // An any value is a pair of library and term. The innermost holds the integer 7, and each round
  // wraps the previous value.
  for (std::uint32_t i = 0; i < depth; ++i) value = arena.words({any, value});
  const std::u16string anyText = termToString(memory, arena, any, value);
  EXPECT_NE(anyText.find(u",7))"), std::u16string::npos);
  EXPECT_EQ(anyText.substr(0, 5), u"@any(");
}

TEST_F(TermTextFixture, GenericInstancesResolveTheirTypeArguments) {
  // list{T}: the cell's head refers to the library's first argument (tag 3, byte offset 4).
  const TermAddress genericList = types.list(u"list", 3 + 4, 1);
  const TermAddress listOfIntegers = types.genericLibrary(genericList, {integer});
  // The head's reference is looked up in the library's arguments, so the same list descriptor
  // writes integers here and would write strings under {string}.
  EXPECT_EQ(text(listOfIntegers, listOf({4, 5})), u"[4,5]");
  // tuple{A}: t(list{A}) through a pair reference (tag 1) built from the enclosing library.
  const TermAddress pairRecord = arena.words({genericList, 3 + 4});
  // The tag is added to the address of the pair record, whose low bits are free because blocks of
  // words start at multiples of 4.
  const TermAddress tuple =
      types.compound(u"tuple", {{u"t", {pairRecord + 1}, 0}}, TypeKind::compoundType, 1);
  // Two steps of resolution: t's argument is the generic list applied to A, and A is this
  // library's string. Losing the outer library on the way would leave the element type unknown.
  EXPECT_EQ(text(types.genericLibrary(tuple, {string}), arena.words({1, listOf({arena.text(u"x")})})),
            u"t([\"x\"])");
  // A tag-2 reference with the descriptor's own count of arguments.
  const TermAddress record2 = arena.words({genericList, integer});
  const TermAddress holder = types.compound(u"holder", {{u"h", {record2 + 2}, 0}});
  // The record names integer directly, so the holder's library needs no arguments.
  EXPECT_EQ(text(types.library(holder), arena.words({1, listOf({9})})), u"h([9])");
  // Any values carry their own type library.
  const TermAddress any = types.library(types.simple(TypeKind::anyType, u"any"));
  const TermAddress value = arena.words({integer, 42});
  std::u16string expected = u"@any(";
  // The library's address depends on the arena, so the expected eight digits are worked out here,
  // from the highest four bits down.
  for (int shift = 28; shift >= 0; shift -= 4)
    expected.push_back(u"0123456789ABCDEF"[(integer >> shift) & 0xF]);
  EXPECT_EQ(text(any, value), expected + u",42)");
}

TEST_F(TermTextFixture, UnknownKindsAndQualifiedNames) {
  EXPECT_EQ(errorOf(types.library(arena.words({26, arena.text(u"odd"), 0, 0})), 0),
            ErrorCode::unsupportedTypeDescriptor);
  const TermAddress t = types.simple(TypeKind::pointerType, u"t");
  types.setScope(t, u"list{T}");
  // The braces of the scope "list{T}" are left out of the qualified name.
  EXPECT_EQ(qualifiedName(memory, types.library(t)), u"list::t");
}

TEST_F(TermTextFixture, LayoutSizesAndInlineStrings) {
  const TermAddress binary = types.library(types.simple(TypeKind::binaryType, u"binary"));
  const TermAddress shape =
      types.library(types.compound(u"shape", {{u"point", {integer, integer}, 0}, {u"none", {}, 0}}));
  // Sizes count the terminator, two bytes a character: "" takes 2 and "abc" takes 8. A compound
  // takes one word for its functor and one for each argument of that functor, so none is 4 and
  // point is 12.
  EXPECT_EQ(sizeOfTerm(memory, arena, string, arena.text(u"")), 2u);
  EXPECT_EQ(sizeOfTerm(memory, arena, string, arena.text(u"abc")), 8u);
  EXPECT_EQ(sizeOfTerm(memory, arena, binary, arena.binary({})), 4u);
  EXPECT_EQ(sizeOfTerm(memory, arena, shape, arena.words({2})), 4u);
  EXPECT_EQ(sizeOfTerm(memory, arena, shape, arena.words({1, 0, 0})), 12u);
  EXPECT_EQ(listLength(memory, listOf({1, 2, 3})), 3u);
  EXPECT_EQ(listLength(memory, nil), 0u);

  const TermAddress field = arena.allocate(8);
  // Filled with a non-zero pattern so that a missing terminator would show; in zeroed memory it
  // would go unnoticed.
  std::memset(memory.writableBytes(field), 0xEE, 8);
  copyStringToInline(memory, field, arena.text(u"abc"), 4, 2);
  EXPECT_EQ(memory.text(field), u"abc");
  try {
    // Four characters need a fifth place for the terminator, hence the arguments "5" needed and
    // "4" available.
    copyStringToInline(memory, field, arena.text(u"abcd"), 4, 2);
    ADD_FAILURE();
  } catch (const CoreError& e) {
    EXPECT_EQ(e.code(), ErrorCode::inlineTermOverrun);
    EXPECT_EQ(e.arguments(), (std::vector<std::string>{"5", "4"}));
  }
  const TermAddress field8 = arena.allocate(6);
  std::memset(memory.writableBytes(field8), 0xEE, 6);
  copyStringToInline(memory, field8, arena.text8("ab"), 6, 1);
  // The whole rest of the field must be zero, not just the byte after the text, so no old bytes
  // stay behind.
  EXPECT_EQ(std::memcmp(memory.bytes(field8), "ab\0\0\0\0", 6), 0);

  const TermAddress array = types.library(types.inlineArray(4, string));
  // An inline array is not held in a term word, so asking whether its word is a pointer is an
  // error and not a plain no.
  EXPECT_THROW(isPointerWord(memory, array), CoreError);
  EXPECT_FALSE(isPointerWord(memory, types.library(types.realDomain(u"r4", 4, 0, 1, 7))));
  EXPECT_TRUE(isPointerWord(memory, types.library(types.realDomain(u"r8", 8, 0, 1, 15))));
  EXPECT_EQ(fieldSize(memory, arena, array), 8u);
  const TermAddress facts =
      types.library(types.compound(u"db", {{u"f", {integer}, 0}}, TypeKind::classFactsDatabaseType));
  // A facts database has no size as a field, although its facts can be written, as the last check
  // shows.
  EXPECT_THROW(fieldSize(memory, arena, facts), CoreError);
  EXPECT_EQ(text(facts, arena.words({1, 3})), u"f(3)");
}

} // namespace
} // namespace cvx::runtime
