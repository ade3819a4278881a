// Fact values: which argument types a fact keeps in its word (a table by kind and
// representation, 339 for the fact-database kinds), the value of a full term by arity, and the
// item bitmap of full-term asserts.
#include "runtimeCore/factLayout.h"

#include "runtimeCore/coreError.h"
#include "runtimeCore/typeDescriptorBuilder.h"

#include <gtest/gtest.h>

namespace cvx::runtime {
namespace {

TEST(FactLayout, HeldDirectlyByKindAndRepresentation) {
  TermArena arena;
  TypeDescriptorBuilder types(arena);
  TermMemory memory = arena.memory();
  // The three flags are the expected answers for representations 2, 3 and 4. Pointers and
  // interfaces differ between them: they are held directly as a single or determ value but not in
  // a nondeterm fact. Reals depend on their size, with 8 bytes held directly and 4 bytes not.
  const struct {
    TermAddress type;
    bool single, determ, nondeterm;
  } cases[] = {
      {types.library(types.simple(TypeKind::stringType, u"s")), true, true, true},
      {types.library(types.simple(TypeKind::anyType, u"a")), true, true, true},
      {types.library(types.realDomain(u"r", 8, 0, 1, 15)), true, true, true},
      {types.library(types.realDomain(u"r32", 4, 0, 1, 7)), false, false, false},
      {types.library(types.integer64Domain(u"i64", true)), true, true, true},
      {types.library(types.simple(TypeKind::pointerType, u"p")), true, true, false},
      {types.library(types.simple(TypeKind::interfaceType, u"o")), true, true, false},
      {types.library(types.signedDomain(u"i", 4, 0, 9)), false, false, false},
      {types.library(types.simple(TypeKind::characterType, u"c")), false, false, false},
      {types.library(types.simple(TypeKind::handleType, u"h")), false, false, false},
      {types.library(types.simple(TypeKind::othersArrowType, u"f")), false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isHeldDirectly(memory, c.type, 2), c.single) << TypeView(memory, c.type).kindNumber();
    EXPECT_EQ(isHeldDirectly(memory, c.type, 3), c.determ) << TypeView(memory, c.type).kindNumber();
    EXPECT_EQ(isHeldDirectly(memory, c.type, 4), c.nondeterm) << TypeView(memory, c.type).kindNumber();
  }
  // For these two kinds the question itself raises an error instead of answering false.
  for (TypeKind kind : {TypeKind::classFactsDatabaseType, TypeKind::objectFactsDatabaseType})
    EXPECT_THROW(isHeldDirectly(memory, types.library(types.simple(kind, u"db")), 3), CoreError);
}

TEST(FactLayout, ValuesOfFullTermsAndItemBitmaps) {
  TermArena arena;
  TypeDescriptorBuilder types(arena);
  TermMemory memory = arena.memory();
  const TermAddress integer = types.library(types.signedDomain(u"i", 4, 0, 9));
  const TermAddress string = types.library(types.simple(TypeKind::stringType, u"s"));
  // The four facts cover the arities that matter: none, one integer, one string, and two
  // arguments.
  const TermAddress descriptor = types.compound(
      u"db", {{u"none", {}, 0}, {u"n", {integer}, 0}, {u"t", {string}, 0}, {u"pair", {integer, string}, 0}},
      TypeKind::classFactsDatabaseType);
  const TermAddress database = types.library(descriptor);
  const auto fact = [&](std::uint32_t n, std::uint32_t representation) {
    // This overwrites the representation in the shared descriptor, so one fact can be tried under
    // several, and the latest call for a number decides what memory holds.
    arena.set(memory.word(descriptor, 4 + n), 2, representation);
    return factOf(memory, database, n);
  };
  // Functor number 2 with the argument 5, so the argument lies 4 bytes into the term.
  const TermAddress term = arena.words({2, 5});
  EXPECT_EQ(factValueOfTerm(arena, fact(1, 4), term), term) << "arity 0: the term";
  EXPECT_EQ(factValueOfTerm(arena, fact(2, 4), term), 5u) << "nondeterm: the argument";
  // The same term yields the value 5 under representation 4 but the address of that 5 under
  // representation 3. A reader therefore needs the representation to tell a value from an address,
  // and factArguments below gets back to 5 through it.
  EXPECT_EQ(factValueOfTerm(arena, fact(2, 3), term), term + 4) << "determ integer: by reference";
  EXPECT_EQ(factArguments(arena, fact(2, 3), term + 4), std::vector<TermWord>{5});
  // With two arguments, only the word alignment of the value is checked.
  EXPECT_EQ(factValueOfTerm(arena, fact(4, 4), arena.words({4, 1, 2})) % 4, 0u);
  // Bit 0 is clear only for the single integer argument, whose value word cannot be a pointer; bit
  // 1 is set in all four cases.
  EXPECT_EQ(fullTermItemBitmap(arena, fact(2, 4)), 2u) << "an integer is no pointer";
  EXPECT_EQ(fullTermItemBitmap(arena, fact(3, 4)), 3u);
  EXPECT_EQ(fullTermItemBitmap(arena, fact(1, 4)), 3u) << "a nullary value may be a fresh block";
  EXPECT_EQ(fullTermItemBitmap(arena, fact(4, 4)), 3u);
  // Fact numbers run from 1 to 4 here, so 5 and 0 are the nearest ones outside.
  EXPECT_THROW(factOf(memory, database, 5), CoreError);
  EXPECT_THROW(factOf(memory, database, 0), CoreError);
}

} // namespace
} // namespace cvx::runtime
