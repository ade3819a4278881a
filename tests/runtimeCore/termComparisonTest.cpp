// The standard order of terms over terms built in a term arena: a table of pairs with their
// expected order (each pair is also checked the other way round), the universal type's rule,
// unsupported kinds, and lists and nested terms deep enough to overflow a small stack if the walk
// recursed.
#include "runtimeCore/termComparison.h"

#include "runtimeCore/coreError.h"
#include "runtimeCore/typeDescriptorBuilder.h"
#include "runtimeCore/typeIdentity.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <pthread.h>
#include <string>

namespace cvx::runtime {
namespace {

// Short names for the three results keep the case table below readable, one case to a row.
constexpr CompareResult less = CompareResult::less, equal = CompareResult::equal,
                        greater = CompareResult::greater;

// Gives the result expected once the two operands are swapped: less and greater change places, and
// equal maps to itself.
CompareResult reversed(CompareResult r) {
  return r == less ? greater : r == greater ? less : equal;
}

// The members depend on their order of declaration, which is the order of initialization: types
// and memory need the arena, and the library addresses below are built through types. GoogleTest
// creates a new fixture for each test, so a scope set on a descriptor in one test does not reach
// another.
class TermComparisonFixture : public ::testing::Test {
protected:
  // The deep test is the heaviest user: each of its 100,000 rounds builds two list cells of three
  // words and two nodes of four, which makes 1.4 million words besides the texts.
  TermArena arena{8u << 20};
  TypeDescriptorBuilder types{arena};
  TermMemory memory = arena.memory();
  // A library leads to its descriptor through its word 0, which is why later tests pass
  // memory.word(integer) where a descriptor is wanted.
  TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  TermAddress string = types.library(types.simple(TypeKind::stringType, u"string"));
  TermAddress integerList = types.library(types.list(u"integer_list", integer));
  TermAddress stringList = types.library(types.list(u"string_list", string));

  // The empty list is a block holding only functor number 2; a cell is {1, element, tail}.
  TermAddress nil() { return arena.words({2}); }
  TermAddress listOf(std::initializer_list<TermWord> elements) {
    std::vector<TermWord> all(elements);
    TermAddress list = nil();
    // Built from the back, because a cell needs the address of its tail. For {1, 2} the steps are
    // nil, then {1, 2, nil}, then {1, 1, that cell}.
    for (auto it = all.rbegin(); it != all.rend(); ++it) list = arena.words({1, *it, list});
    return list;
  }
  CompareResult compare(TermAddress library, TermWord a, TermWord b) {
    return compareTerms(memory, arena, library, a, b);
  }
  // Checking both directions catches a comparison that favours one operand, for example one that
  // answers less whichever way round the two are given.
  void expectOrder(const char* what, TermAddress library, TermWord a, TermWord b, CompareResult expected) {
    EXPECT_EQ(compare(library, a, b), expected) << what;
    EXPECT_EQ(compare(library, b, a), reversed(expected)) << what << " (reversed)";
  }
};

TEST_F(TermComparisonFixture, OrdersPairsOfEveryKind) {
  const TermAddress symbol = types.library(types.simple(TypeKind::symbolType, u"symbol"));
  const TermAddress string8 = types.library(types.simple(TypeKind::string8Type, u"string8"));
  const TermAddress character = types.library(types.simple(TypeKind::characterType, u"char"));
  const TermAddress binary = types.library(types.simple(TypeKind::binaryType, u"binary"));
  // The same bit patterns go through signed and unsigned domains: 0xFF is -1 in this one and sorts
  // before 1, but is 255 in the unsigned byte below and sorts after it.
  const TermAddress byte = types.library(types.signedDomain(u"int8", 1, -128, 127));
  const TermAddress unsignedByte = types.library(types.unsignedDomain(u"byte", 1, 0, 255));
  const TermAddress int16 = types.library(types.signedDomain(u"int16", 2, -32768, 32767));
  const TermAddress unsigned16 = types.library(types.unsignedDomain(u"unsigned16", 2, 0, 65535));
  const TermAddress unsigned32 = types.library(types.unsignedDomain(u"unsigned", 4, 0, UINT32_MAX));
  // The size decides where the value lives: an 8-byte real is a block made by arena.real and the
  // word is its address, while a 4-byte real is the word itself.
  const TermAddress real = types.library(types.realDomain(u"real", 8, -1e308, 1e308, 15));
  const TermAddress real32 = types.library(types.realDomain(u"real32", 4, -1e38, 1e38, 7));
  // The flag selects signedness. With all 64 bits set the value is -1 here, before 1, and the
  // largest value in the unsigned domain, after 1.
  const TermAddress int64 = types.library(types.integer64Domain(u"integer64", true));
  const TermAddress uint64 = types.library(types.integer64Domain(u"unsigned64", false));
  const TermAddress handle = types.library(types.simple(TypeKind::handleType, u"handle"));
  const TermAddress arrow = types.library(types.simple(TypeKind::ravaveArrowType, u"p"));
  const TermAddress database = types.library(types.simple(TypeKind::factDbType, u"db"));
  // Functors are numbered from 1 in the order given, so {1, 9} is leaf(9) and a node starts with
  // 2. The argument type 3 stands for the domain itself, which makes node's first and last
  // arguments trees again.
  const TermAddress tree =
      types.library(types.compound(u"tree", {{u"leaf", {integer}, 0}, {u"node", {3, integer, 3}, 0}}));
  // A functorless block has no functor number in front: its word 0 is already the first argument,
  // here the string.
  const TermAddress pair = types.library(types.functorless(u"pair", {u"pair", {string, integer}, 0}));
  const TermAddress name = types.library(types.inlineArray(4, string));
  // The inline string takes four 16-bit units, bytes 0 to 7, so the real starts at offset 8 and
  // the block has 16 bytes.
  const TermAddress record = types.library(types.aligned(u"record", u"record", {{name, 0}, {real, 8}}, 16));
  // Writes the fields straight into the block at the offsets declared for record. The text may
  // have at most four units, or it would run into the real at offset 8.
  const auto recordOf = [&](std::u16string_view text, double value) {
    const TermAddress block = arena.allocate(16);
    std::memcpy(memory.writableBytes(block), text.data(), 2 * text.size());
    std::memcpy(memory.writableBytes(block + 8), &value, 8);
    return block;
  };
  // Puts the bits of the float into the word unchanged. Bits alone give the wrong order for
  // negatives: -2.0f is 0xC0000000 and -1.0f is 0xBF800000, so comparing them as integers would
  // put -2 last.
  const auto single = [](float f) {
    TermWord w;
    std::memcpy(&w, &f, 4);
    return w;
  };
  // The built-in < is false in both directions when an operand is NaN, so the order needs a rule
  // of its own: NaN equals NaN whatever its sign and comes after every number, infinity included.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TermAddress leaf9 = arena.words({1, 9});

  // Many rows are chosen so that a plausible shortcut gives the wrong answer. In "signed 64-bit by
  // low word" both high words are 1 and the low words are 0 and 0xFFFFFFFF; a signed comparison of
  // the low words would read the second as -1 and reverse the result. In "nested arguments" the
  // first arguments decide, 3 before 4, although the second ones, 1 and 0, point the other way.
  const struct {
    const char* what;
    TermAddress library;
    // Depending on the domain, a word is the value itself (integers, characters, 4-byte reals) or
    // the address of a block (texts, lists, 8-byte reals).
    TermWord a, b;
    CompareResult expected;
  } cases[] = {
      {"abc < abd", string, arena.text(u"abc"), arena.text(u"abd"), less},
      {"ab < abc", string, arena.text(u"ab"), arena.text(u"abc"), less},
      {"A < a", string, arena.text(u"A"), arena.text(u"a"), less},
      {"units compare unsigned", string, arena.text(u"\xFFFF"), arena.text(u"a"), greater},
      {"equal texts at two places", string, arena.text(u"same"), arena.text(u"same"), equal},
      // Units above 0xFF: 'Ł' (0x141) after 'B', and 0x142 before 0x241 (a byte-wise walk of the
      // little-endian text would see 0x42 after 0x41).
      {"text units above 0xFF", string, arena.text(u"\u0141"), arena.text(u"B"), greater},
      {"text units by their high byte", string, arena.text(u"a\u0142"), arena.text(u"a\u0241"), less},
      {"symbols by their texts", symbol, arena.text(u"b"), arena.text(u"a"), greater},
      {"symbol units above 0xFF", symbol, arena.text(u"\u0142"), arena.text(u"\u0241"), less},
      {"8-bit texts compare unsigned", string8, arena.text8("\x80"), arena.text8("a"), greater},
      {"characters by the low 16 bits", character, 0xFFFF0041, 0x00000042, less},
      {"character above 0xFF after 'B'", character, 0x141, 0x42, greater},
      {"signed byte 0xFF before 0x01", byte, 0xFF, 0x01, less},
      {"upper bits of a byte do not count", byte, 0x1FF, 0xFF, equal},
      {"unsigned byte 0xFF after 0x01", unsignedByte, 0xFF, 0x01, greater},
      {"unsigned byte 0x80 after 0x7F", unsignedByte, 0x80, 0x7F, greater},
      {"signed 16-bit 0xFFFF (-1) before 1", int16, 0xFFFF, 0x0001, less},
      {"upper bits of a 16-bit value do not count", int16, 0x1FFFF, 0xFFFF, equal},
      {"unsigned 16-bit 0xFFFF after 1", unsigned16, 0xFFFF, 0x0001, greater},
      {"unsigned 16-bit by its high byte", unsigned16, 0x0100, 0x00FF, greater},
      {"upper bits of an unsigned 16-bit value do not count", unsigned16, 0x1FFFF, 0xFFFF, equal},
      {"signed words", integer, static_cast<TermWord>(-5), 3, less},
      {"unsigned words", unsigned32, 0x80000000, 0x7FFFFFFF, greater},
      {"binary of 2 bytes before 3 bytes", binary, arena.binary({0xFF, 0xFF}), arena.binary({0, 0, 0}), less},
      {"binaries of one length by bytes", binary, arena.binary({1, 0x80}), arena.binary({1, 0x7F}), greater},
      {"empty binaries", binary, arena.binary({}), arena.binary({}), equal},
      {"list 1,2 before 1,2,0", integerList, listOf({1, 2}), listOf({1, 2, 0}), less},
      {"empty list before the list of 0", integerList, nil(), listOf({0}), less},
      {"two empty lists", integerList, nil(), nil(), equal},
      {"lists by their first difference", integerList, listOf({1, 5, 0}), listOf({1, 4, 9, 9}), greater},
      {"lists of strings", stringList, listOf({arena.text(u"a"), arena.text(u"b")}),
       listOf({arena.text(u"a"), arena.text(u"c")}), less},
      {"functor 1 before functor 2", tree, leaf9, arena.words({2, leaf9, 0, leaf9}), less},
      {"arguments left to right", tree, arena.words({2, leaf9, 1, arena.words({1, 0})}),
       arena.words({2, leaf9, 2, arena.words({1, 0})}), less},
      {"nested arguments", tree, arena.words({2, arena.words({1, 3}), 1, leaf9}),
       arena.words({2, arena.words({1, 4}), 0, leaf9}), less},
      {"functorless arguments", pair, arena.words({arena.text(u"x"), 7}), arena.words({arena.text(u"x"), 6}),
       greater},
      {"aligned: inline string first", record, recordOf(u"ab", 9), recordOf(u"ac", 1), less},
      {"aligned: 8-byte real field", record, recordOf(u"ab", 1.5), recordOf(u"ab", 2.5), less},
      {"reals", real, arena.real(-0.5), arena.real(0.25), less},
      {"negative reals by value, not by bits", real, arena.real(-2.0), arena.real(-1.0), less},
      {"reals that differ in the low word", real, arena.real(1.0 + 0x1p-52), arena.real(1.0), greater},
      {"negative and positive zero", real, arena.real(-0.0), arena.real(0.0), equal},
      {"NaN equals NaN", real, arena.real(nan), arena.real(-nan), equal},
      {"NaN after 1.0", real, arena.real(nan), arena.real(1.0), greater},
      {"NaN after infinity", real, arena.real(nan), arena.real(INFINITY), greater},
      {"4-byte reals in the word", real32, single(-1.0f), single(0.5f), less},
      {"negative 4-byte reals by value, not by bits", real32, single(-2.0f), single(-1.0f), less},
      {"signed 64-bit by high word", int64, arena.integer64(~0ull), arena.integer64(1), less},
      {"signed 64-bit by low word", int64, arena.integer64(0x100000000ull), arena.integer64(0x1FFFFFFFFull),
       less},
      {"unsigned 64-bit", uint64, arena.integer64(~0ull), arena.integer64(1), greater},
      {"unsigned 64-bit by high word", uint64, arena.integer64(0x100000000ull), arena.integer64(0xFFFFFFFFull),
       greater},
      {"unsigned 64-bit low words compare unsigned", uint64, arena.integer64(0x80000000ull),
       arena.integer64(0x7FFFFFFFull), greater},
      {"handles as unsigned words", handle, 0x80000000, 1, greater},
      {"predicate values by word 0, then word 1", arrow, arena.words({5, 1}), arena.words({5, 2}), less},
      {"fact-database values by database", database, arena.words({6, 1}), arena.words({5, 2}), greater},
      {"fact-database values then by object", database, arena.words({5, 1}), arena.words({5, 2}), less},
  };
  for (const auto& c : cases) expectOrder(c.what, c.library, c.a, c.b, c.expected);
}

TEST_F(TermComparisonFixture, UniversalValuesCompareOnlyUnderOneType) {
  const TermAddress any = types.library(types.simple(TypeKind::anyType, u"any"));
  const TermAddress otherInteger = types.library(types.signedDomain(u"count", 4, INT32_MIN, INT32_MAX));
  // The element type 3 + 4 stands for the first type parameter, and the final 1 is the number of
  // parameters. Each generic library below supplies the actual argument.
  const TermAddress listDescriptor = types.list(u"list", 3 + 4, 1);
  // This instance and the next share the list kind, so the names decide, and string sorts after
  // integer. compareTypeStructure orders the same pair the other way, by the kinds of the
  // arguments, as TypeIdentityAndNames checks.
  const TermAddress listOfStrings = types.genericLibrary(listDescriptor, {string});
  const TermAddress listOfIntegers = types.genericLibrary(listDescriptor, {integer});
  // A universal value is a block of two words: the library of its type, then the value as that
  // type stores it.
  const auto anyOf = [&](TermAddress library, TermWord value) { return arena.words({library, value}); };
  // One type: the values decide.
  expectOrder("same type", any, anyOf(integer, 1), anyOf(integer, 2), less);
  // The second library is a new one over the same descriptor, so the types must be matched by what
  // the libraries describe and not by their addresses.
  expectOrder("same type, equal values", any, anyOf(integer, 7),
              anyOf(types.library(memory.word(integer)), 7), equal);
  // Different kinds: by kind (string 1 before signed integral 7).
  expectOrder("kinds", any, anyOf(string, arena.text(u"z")), anyOf(integer, 0), less);
  // One kind, two domains: by full name, never equal.
  expectOrder("names", any, anyOf(otherInteger, 5), anyOf(integer, 5), less);
  // One generic descriptor with other arguments: the list of integers is never read as strings.
  expectOrder("generic arguments", any, anyOf(listOfStrings, listOf({arena.text(u"a")})),
              anyOf(listOfIntegers, listOf({1})), greater);
  // Two instances made separately from one descriptor with the same argument count as one type, so
  // the comparison goes on to the elements.
  expectOrder("equal generic instances", any, anyOf(listOfIntegers, listOf({1, 2})),
              anyOf(types.genericLibrary(listDescriptor, {integer}), listOf({1, 2})), equal);
}

TEST_F(TermComparisonFixture, KindsWithoutOrderRaise339) {
  const TermAddress facts =
      types.library(types.compound(u"db", {{u"f", {}, 0}}, TypeKind::classFactsDatabaseType));
  // The cast makes a kind by number for which the comparison has no order, so it must be refused
  // just as the fact database is.
  const TermAddress unknown = types.library(types.simple(static_cast<TypeKind>(26), u"unknown"));
  for (TermAddress library : {facts, unknown}) {
    try {
      // The two blocks have equal contents but different addresses. Passing one address twice
      // would hit the rule for identical words, checked after the loop, and raise nothing.
      compare(library, arena.words({1}), arena.words({1}));
      // Reached only if compare returned. The failure is not fatal, so the loop still tries the
      // other library.
      ADD_FAILURE() << "no error";
    } catch (const CoreError& error) {
      EXPECT_EQ(error.code(), ErrorCode::unsupportedTypeDescriptor);
    }
  }
  EXPECT_EQ(compare(facts, 5, 5), equal) << "identical words are equal whatever the kind";
}

// Runs body on a thread with a 64 KB stack.
void onSmallStack(void (*body)(void*), void* argument) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* run) -> void* {
                  // A thread entry takes a single pointer, so the function and its argument travel
                  // together in a pair.
                  auto* pair = static_cast<std::pair<void (*)(void*), void*>*>(run);
                  pair->first(pair->second);
                  return nullptr;
                },
                new std::pair<void (*)(void*), void*>(body, argument)),
            0);
  // The caller's argument lives on the caller's own stack and receives the results, so the thread
  // must have ended before this function returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST_F(TermComparisonFixture, DeepListsAndTermsNeedNoMachineStack) {
  // On a 64 KB stack this depth leaves 65,536 / 100,000, less than one byte for a level, so a walk
  // that used a stack frame per nested term could not finish.
  constexpr std::uint32_t depth = 100000;
  // Lists of 100,000 strings (composite walk) differing in the last element.
  TermAddress a = nil(), b = nil();
  for (std::uint32_t i = 0; i < depth; ++i) {
    a = arena.words({1, arena.text(i == depth - 1 ? u"x" : u"a"), a});
    b = arena.words({1, arena.text(u"a"), b});
  }
  // Terms nested 100,000 deep through the first argument: node(node(...), 0, leaf).
  const TermAddress tree =
      types.library(types.compound(u"tree", {{u"leaf", {integer}, 0}, {u"node", {3, integer, 3}, 0}}));
  // The only difference lies in the innermost leaves, 1 against 2. The nodes wrapped around them
  // have equal second and third arguments, so the walk has to go down through all the levels to
  // find the answer.
  TermAddress deepA = arena.words({1, 1}), deepB = arena.words({1, 2});
  const TermAddress leaf = arena.words({1, 0});
  for (std::uint32_t i = 0; i < depth; ++i) {
    deepA = arena.words({2, deepA, 0, leaf});
    deepB = arena.words({2, deepB, 0, leaf});
  }
  // Carries inputs and results through the void pointer, since the function passed to onSmallStack
  // cannot capture anything. The arena is held by pointer, so the thread works on the fixture's
  // own arena.
  struct Run {
    TermMemory memory;
    TermArena* arena;
    TermAddress stringList, a, b, tree, deepA, deepB;
    // Both start as equal, which neither check at the end accepts, so a comparison that never ran
    // cannot pass.
    CompareResult lists = equal, terms = equal;
  } run{memory, &arena, stringList, a, b, tree, deepA, deepB};
  onSmallStack(
      [](void* r) {
        auto* run = static_cast<Run*>(r);
        run->lists = compareTerms(run->memory, *run->arena, run->stringList, run->a, run->b);
        run->terms = compareTerms(run->memory, *run->arena, run->tree, run->deepA, run->deepB);
      },
      &run);
  EXPECT_EQ(run.lists, greater);
  EXPECT_EQ(run.terms, less);
}

TEST_F(TermComparisonFixture, TypeIdentityAndNames) {
  const TermAddress listDescriptor = types.list(u"list", 3 + 4, 1);
  // Scopes belong to descriptors, so setting one here shows in the name of every library over that
  // descriptor. They must be set before the names are read below, which expect the main:: prefix.
  types.setScope(listDescriptor, u"main");
  types.setScope(memory.word(integer), u"main");
  types.setScope(memory.word(string), u"main");
  const TermAddress listOfStrings = types.genericLibrary(listDescriptor, {string});
  const TermAddress listOfIntegers = types.genericLibrary(listDescriptor, {integer});
  // A compound domain with one type parameter, used as the type of its only argument.
  const TermAddress treeDescriptor = types.compound(u"tree", {{u"t", {3 + 4}, 0}}, TypeKind::compoundType, 1);
  types.setScope(treeDescriptor, u"main");
  // An instance can itself be a type argument, so naming this type has to work through two levels:
  // tree of list of integer.
  const TermAddress treeOfLists = types.genericLibrary(treeDescriptor, {listOfIntegers});

  EXPECT_FALSE(isSameType(memory, listOfStrings, listOfIntegers, false));
  EXPECT_TRUE(isSameType(memory, listOfIntegers, types.genericLibrary(listDescriptor, {integer}), false));
  EXPECT_EQ(compareTypeStructure(memory, listOfStrings, listOfIntegers), less)
      << "string before integer kind";
  // Equal structure is weaker than being the same type: these two differ in name, size and range
  // but are both signed integral.
  EXPECT_EQ(compareTypeStructure(memory, integer, types.library(types.signedDomain(u"x", 2, 0, 1))), equal);
  EXPECT_EQ(fullTypeName(memory, arena, integer), u"main::integer");
  // A list is named after its element type with a star, so its own name, list, does not appear;
  // other generic domains put their arguments in braces.
  EXPECT_EQ(fullTypeName(memory, arena, listOfStrings), u"main::string*");
  EXPECT_EQ(fullTypeName(memory, arena, treeOfLists), u"main::tree{main::integer*}");
  const TermAddress mapDescriptor =
      types.compound(u"map", {{u"m", {3 + 4, 3 + 8}, 0}}, TypeKind::compoundType, 2);
  types.setScope(mapDescriptor, u"main");
  const TermAddress map = types.genericLibrary(mapDescriptor, {string, integer});
  EXPECT_EQ(fullTypeName(memory, arena, map), u"main::map{main::string,main::integer}");
  // The first arguments are the same, so the comparison must go on to the second ones.
  EXPECT_EQ(compareTypeStructure(memory, types.genericLibrary(mapDescriptor, {integer, integer}),
                                 types.genericLibrary(mapDescriptor, {integer, string})),
            greater)
      << "second arguments: signed integral after string";
  EXPECT_EQ(
      compareTypeStructure(memory, listOfIntegers, types.library(types.compound(u"plain", {{u"p", {}, 0}}))),
      greater)
      << "one type argument after none";

  // A structure is the same type as a union listing it, only where the conversion asks for it.
  const TermAddress point = types.functorless(u"point", {u"point", {integer, integer}, 0});
  const TermAddress other = types.functorless(u"other", {u"other", {integer}, 0});
  // The union descriptor is written out word by word: the kind, the name, two zero words, the
  // number of members, then the members' descriptors. point comes second, so a check of the first
  // member alone would miss it.
  const TermAddress shape = arena.words(
      {static_cast<TermWord>(TypeKind::functorlessUnionType), arena.text(u"shape"), 0, 0, 2, other, point});
  // The same layout with a count of 1 and without point, for the case where the union does not
  // list the structure.
  const TermAddress onlyOther = arena.words(
      {static_cast<TermWord>(TypeKind::functorlessUnionType), arena.text(u"small"), 0, 0, 1, other});
  EXPECT_TRUE(isSameType(memory, types.library(point), types.library(shape), true));
  // The last argument is what admits a union: the same pair as above is refused without it.
  EXPECT_FALSE(isSameType(memory, types.library(point), types.library(shape), false));
  EXPECT_FALSE(isSameType(memory, types.library(point), types.library(onlyOther), true));
}

} // namespace
} // namespace cvx::runtime
