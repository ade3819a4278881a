// Classifying conversions: the table of convertible simple kinds written out row by row, the
// classification of pairs of types by the source's kind and by the target's, the kinds that no
// conversion knows, and the agreement of two predicate types bit by bit.
#include "runtimeCore/typeConversion.h"

#include "runtimeCore/coreError.h"
#include "runtimeCore/typeDescriptorBuilder.h"

#include <gtest/gtest.h>

namespace cvx::runtime {
namespace {

using K = TypeKind;
// The expected answer for a pair that needs no converter. Both fields take part in the comparison
// below, so identity joined with some other converter would not equal it.
constexpr Conversion identity{ConversionKind::identity, Converter::none};

// A right kind with the wrong converter counts as different: converted with internSymbol is not
// converted with predicateTypeCheck. The operator sits in an unnamed namespace, where
// argument-dependent lookup from inside gtest or std::optional does not look, so the tests write
// == themselves within EXPECT_TRUE and unwrap optionals first.
bool operator==(Conversion a, Conversion b) {
  return a.kind == b.kind && a.converter == b.converter;
}

// Kinds are passed as plain 32-bit words both to the table lookup and into hand-written
// descriptors, and a scoped enumeration would not convert by itself.
std::uint32_t number(TypeKind kind) {
  return static_cast<std::uint32_t>(kind);
}

TEST(ConversionTableTest, EveryRowAndPairsOutsideIt) {
  const auto converted = [](Converter c) { return Conversion{ConversionKind::converted, c}; };
  // Source and target are not interchangeable. A string to a symbol expects internSymbol, while a
  // symbol to a string expects identity. Equal kinds are no guarantee either: signedIntegralType
  // to itself is expected to be notConvertible, and interfaceType to itself needs
  // objectConversion.
  const struct {
    TypeKind source, target;
    Conversion expected;
  } rows[] = {
      {K::binaryType, K::binaryType, identity},
      {K::binaryType, K::pointerType, identity},
      {K::string8Type, K::string8Type, identity},
      {K::string8Type, K::pointerType, identity},
      {K::stringType, K::stringType, identity},
      {K::stringType, K::pointerType, identity},
      {K::stringType, K::symbolType, converted(Converter::internSymbol)},
      {K::symbolType, K::symbolType, identity},
      {K::symbolType, K::pointerType, identity},
      {K::symbolType, K::stringType, identity},
      {K::characterType, K::characterType, identity},
      {K::pointerType, K::pointerType, identity},
      {K::handleType, K::handleType, identity},
      {K::interfaceType, K::interfaceType, converted(Converter::objectConversion)},
      {K::interfaceType, K::pointerType, identity},
      {K::ravaveArrowType, K::ravaveArrowType, converted(Converter::predicateTypeCheck)},
      {K::othersArrowType, K::othersArrowType, converted(Converter::predicateTypeCheck)},
      // Pairs the table does not hold.
      {K::binaryType, K::stringType, notConvertible},
      {K::string8Type, K::stringType, notConvertible},
      {K::stringType, K::string8Type, notConvertible},
      {K::symbolType, K::string8Type, notConvertible},
      {K::characterType, K::stringType, notConvertible},
      {K::pointerType, K::stringType, notConvertible},
      {K::handleType, K::pointerType, notConvertible},
      {K::interfaceType, K::stringType, notConvertible},
      {K::ravaveArrowType, K::othersArrowType, notConvertible},
      {K::signedIntegralType, K::signedIntegralType, notConvertible},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports each wrong
  // row by its two kind names.
  for (const auto& row : rows)
    EXPECT_TRUE(conversionByTable(number(row.source), number(row.target)) == row.expected)
        << typeKindName(number(row.source)) << " to " << typeKindName(number(row.target));
}

// Members are initialised in the order they are declared, and that order matters: the builder
// needs the arena, the descriptors need the builder, point needs integer, names needs string and
// shape needs point. gtest makes a new fixture for each test, so no descriptor address carries
// over from one test to the next.
class ClassifyFixture : public ::testing::Test {
protected:
  TermArena arena{1u << 20};
  TypeDescriptorBuilder types{arena};
  TermMemory memory = arena.memory();
  TermAddress integer = types.library(types.signedDomain(u"i", 4, INT32_MIN, INT32_MAX));
  TermAddress string = types.library(types.simple(K::stringType, u"s"));
  TermAddress symbol = types.library(types.simple(K::symbolType, u"sym"));
  TermAddress pointer = types.library(types.simple(K::pointerType, u"p"));
  TermAddress handle = types.library(types.simple(K::handleType, u"h"));
  TermAddress arrow = types.library(types.simple(K::ravaveArrowType, u"pred"));
  TermAddress otherArrow = types.library(types.simple(K::othersArrowType, u"other"));
  TermAddress any = types.library(types.simple(K::anyType, u"any"));
  // From here to database the descriptors are kept bare, and the tests pass them through library
  // at the point of use. This lets a test wrap one descriptor twice, for "one type", or set it
  // against a second descriptor built alike, for "two types".
  TermAddress point = types.functorless(u"point", {u"point", {integer}, 0});
  TermAddress tree = types.compound(u"tree", {{u"leaf", {}, 0}});
  TermAddress colour = types.enumeric(u"colour", {u"red"});
  // Written word by word rather than through the builder. The last word is the bare address of
  // point, which is what makes a conversion from lib(point) to lib(shape) an identity; a
  // separately built structure of the same name would have another address.
  TermAddress shape = arena.words({number(K::functorlessUnionType), arena.text(u"shape"), 0, 0, 1, point});
  TermAddress names = types.inlineArray(4, string);
  TermAddress database = types.simple(K::factDbType, u"db");

  // The classification, or 0 for error 339.
  std::optional<Conversion> classify(bool byTarget, TermAddress source, TermAddress target) {
    try {
      // The same pair can be asked in two ways: byTarget selects the classification that starts
      // from the target's kind, otherwise the source's kind leads.
      return byTarget ? classifyByTarget(memory, source, target) : classifyConversion(memory, source, target);
    } catch (const CoreError& error) {
      // A CoreError with another code is recorded as a failure here, yet the function still
      // returns an empty result, so the calling loop carries on with its next case. Exceptions of
      // other types are not caught.
      EXPECT_EQ(error.code(), ErrorCode::unsupportedTypeDescriptor);
      return std::nullopt;
    }
  }
};

// Types with a domain of their own are compared by descriptor, not by name or shape. Wrapping tree
// twice gives identity, whereas a second compound domain also called tree, with the same leaf, is
// notConvertible. Unions work in one direction: point converts to shape, but shape does not
// convert to point.
TEST_F(ClassifyFixture, PairsOfTypesBySourceAndByTarget) {
  const auto converted = [](Converter c) { return Conversion{ConversionKind::converted, c}; };
  const auto lib = [&](TermAddress descriptor) { return types.library(descriptor); };
  const TermAddress facts = lib(types.compound(u"facts", {{u"f", {}, 0}}, K::classFactsDatabaseType));
  const TermAddress objectFacts = lib(types.compound(u"facts", {{u"f", {}, 0}}, K::objectFactsDatabaseType));
  // The cast lets the builder write a kind number that the classification must reject with an
  // error instead of answering notConvertible.
  const TermAddress unknown = lib(types.simple(static_cast<TypeKind>(26), u"unknown"));
  // Left empty on purpose: it equals what classify returns after an error, and so keeps "raises"
  // apart from notConvertible, which is an ordinary answer.
  const std::optional<Conversion> raises;
  const struct {
    const char* what;
    bool byTarget;
    TermAddress source, target;
    std::optional<Conversion> expected;
  } cases[] = {
      {"string to symbol by the table", false, string, symbol, converted(Converter::internSymbol)},
      {"pointer to pointer", false, pointer, pointer, identity},
      {"predicate types are checked", false, arrow, arrow, converted(Converter::predicateTypeCheck)},
      {"other predicate types too", false, otherArrow, otherArrow, converted(Converter::predicateTypeCheck)},
      {"handles", false, handle, handle, identity},
      {"numbers are the numeric conversion's", false, integer, integer, notConvertible},
      {"fact-database values of one type", false, lib(database), lib(database), identity},
      {"fact-database values of two types", false, lib(database), lib(types.simple(K::factDbType, u"db")),
       notConvertible},
      {"one compound domain", false, lib(tree), lib(tree), identity},
      {"two compound domains", false, lib(tree), lib(types.compound(u"tree", {{u"leaf", {}, 0}})),
       notConvertible},
      {"one enumeration", false, lib(colour), lib(colour), identity},
      {"two enumerations", false, lib(colour), lib(types.enumeric(u"colour", {u"red"})), notConvertible},
      {"one inline array type", false, lib(names), lib(names), identity},
      {"a structure to a union listing it", false, lib(point), lib(shape), identity},
      {"a structure to its own union by target", true, lib(point), lib(shape), identity},
      {"a union to itself", false, lib(shape), lib(shape), identity},
      {"a union to another union", false, lib(shape),
       lib(arena.words({24, arena.text(u"u"), 0, 0, 1, point})), notConvertible},
      {"a union to the structure it lists", false, lib(shape), lib(point), notConvertible},
      {"the universal type to anything", false, any, string, identity},
      {"by target: a simple pair by the table", true, string, symbol, converted(Converter::internSymbol)},
      {"by target: an integer is no string", true, integer, string, notConvertible},
      {"by target: one compound domain", true, lib(tree), lib(tree), identity},
      {"class facts as the source", false, facts, facts, raises},
      {"object facts as the target", false, lib(tree), objectFacts, raises},
      {"class facts as the target, by target", true, lib(tree), facts, raises},
      {"an unknown kind", false, unknown, unknown, raises},
  };
  for (const auto& c : cases) {
    const std::optional<Conversion> result = classify(c.byTarget, c.source, c.target);
    // Presence is compared before the values. For the unknown kind both sides are empty, so this
    // passes and the comparison below is skipped. If just one side is empty, this line fails and
    // the guard keeps the empty optional from being dereferenced.
    EXPECT_EQ(result.has_value(), c.expected.has_value()) << c.what;
    if (result && c.expected) {
      EXPECT_TRUE(*result == *c.expected) << c.what;
    }
  }
}

// The universal type's empty list is a value of every list type; a non-empty list keeps the exact
// check of its type, and a value of another type is classified by its type alone.
TEST_F(ClassifyFixture, AUniversalEmptyListConvertsToEveryListType) {
  // One generic list domain (its element type a reference to argument 1), instantiated.
  const TermAddress listDescriptor = types.list(u"list", 3 + 4, 1);
  // The three lists built from this share one generic descriptor and differ only in the argument.
  // Telling a list of numbers from a list of strings therefore depends on the argument, not on the
  // descriptor alone.
  const auto listOf = [&](TermAddress element) { return types.genericLibrary(listDescriptor, {element}); };
  // A domain that is neither string nor integer, so a list of it has a type different from both
  // words and numbers. Its empty value converts to them all the same, but its cell does not.
  const TermAddress placeholder = types.library(types.compound(u"_someType", {{u"_someType", {}, 0}}));
  const TermAddress words = listOf(string), numbers = listOf(integer), someList = listOf(placeholder);
  // The first word tells the two values apart: 2 for the empty list, 1 for a cell, whose remaining
  // words are an element and the address of nil as its tail.
  const TermAddress nil = arena.words({2});
  const TermAddress cell = arena.words({1, 5, nil});
  // Not an instance of the generic list above. The empty list must still convert to it, so a
  // shared generic descriptor cannot be the condition.
  const TermAddress ownList = types.library(types.list(u"own*", integer));
  const struct {
    const char* what;
    TermAddress source, target;
    // The value decides only some rows. From numbers to words, cell is notConvertible, while nil
    // from words to numbers is identity. With tree as the target even nil is refused, because the
    // target is no list.
    TermWord value;
    Conversion expected;
  } cases[] = {
      {"the empty list as written, to a list of strings", someList, words, nil, identity},
      {"the empty list as written, to a list of lists", someList, listOf(words), nil, identity},
      {"an empty list of strings to a list of numbers", words, numbers, nil, identity},
      {"an empty list to a list domain of its own", someList, ownList, nil, identity},
      {"a list of numbers to itself", numbers, numbers, cell, identity},
      {"a list of numbers to a list of strings", numbers, words, cell, notConvertible},
      {"a list of placeholders to a list of strings", someList, words, cell, notConvertible},
      {"the empty list to a compound domain", someList, types.library(tree), nil, notConvertible},
      {"a compound value to a list", types.library(tree), words, nil, notConvertible},
      {"a string to a list", string, words, arena.text(u""), notConvertible},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(classifyUniversalValue(memory, c.source, c.target, c.value) == c.expected) << c.what;
}

// The low three flag bits are compared as a group in which 3 and 4 are equivalent, while 1 against
// 2 and 3 against 5 differ. Bits 3, 7 and 15 must be equal; bits 4 to 6 are ignored.
TEST_F(ClassifyFixture, PredicateTypesAgreeByCountAndFlags) {
  // Word 3 of a predicate type's descriptor: the count in the low half, flags in the high half.
  const auto predicate = [&](std::uint32_t count, std::uint32_t flags) {
    // The shift binds tighter than the or, so count 2 with flags 0x0081 gives 0x00810002. A count
    // of 0x10000 or more would spill into the flags.
    return types.library(types.simple(K::ravaveArrowType, u"p", count | flags << 16));
  };
  const struct {
    const char* what;
    std::uint32_t countA, flagsA, countB, flagsB;
    bool match;
  } cases[] = {
      {"equal words", 2, 0x0081, 2, 0x0081, true},  {"counts differ", 2, 1, 3, 1, false},
      {"low bits 1 and 2", 0, 1, 0, 2, false},      {"low bits 3 and 4 agree", 0, 3, 0, 4, true},
      {"low bits 4 and 3 agree", 0, 4, 0, 3, true}, {"low bits 3 and 5", 0, 3, 0, 5, false},
      {"bit 3 differs", 0, 0x8, 0, 0, false},       {"bits 4 to 6 do not count", 0, 0x70, 0, 0, true},
      {"bit 7 differs", 0, 0x80, 0, 0, false},      {"bit 15 differs", 0, 0x8000, 0, 0, false},
  };
  for (const auto& c : cases) {
    // Each operand is built by its own call, so a match has to come from the contents of word 3
    // and not from passing one descriptor twice.
    EXPECT_EQ(predicateTypesMatch(memory, predicate(c.countA, c.flagsA), predicate(c.countB, c.flagsB)),
              c.match)
        << c.what;
    // Swapping the operands checks that the relation is symmetric, which matters most for the 3
    // and 4 equivalence, where the words themselves differ.
    EXPECT_EQ(predicateTypesMatch(memory, predicate(c.countB, c.flagsB), predicate(c.countA, c.flagsA)),
              c.match)
        << c.what << " (reversed)";
  }
}

} // namespace
} // namespace cvx::runtime
