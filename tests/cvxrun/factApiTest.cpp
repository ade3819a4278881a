// Fact databases through the exports bound by decorated name, with a driver that asks a
// nondeterministic retract for every solution as generated code does: chains after asserts and
// retracts, backtracking full-term retract, repair of a pending iteration's cursor, retract with
// assignment, retract all, clearing a database, facts of arity one, and the error texts.
#include "runtimeCore/typeDescriptorBuilder.h"
#include "runtimeTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

// Calls the routine with `count` argument words and asks for solutions until it fails; the result
// is their number, 0 when the first call fails. `onSolution` gets `context` at each solution,
// before the next one is asked for, so it sees the state between two solutions.
extern "C" int drv_allSolutions(const void* routine, const std::uint32_t* arguments, std::uint32_t count,
                                const void* runFail, void (*onSolution)(void*), void* context);

namespace cvx::runtime::test {
namespace {

// Adjacent literals join into one decorated name: NAME("AssertAFullTermClassWCTS", "YGX" DB TERM
// "@Z") starts with "?AssertAFullTermClassWCTS@RunTime@CVX@@YGX". YG marks stdcall and must agree
// with CVX_STDCALL in the function types below.
#define NAME(name, types) "?" name "@RunTime@CVX@@" types
// In DB and TERM the digits 1 and 2 refer back to RunTime and CVX, the second and third names of
// NAME's prefix, so the pieces have their meaning only behind that prefix.
#define DB "QBVrTypeLibrary@12@"
#define TERM "TRTerm@12@"

using AssertTerm = void CVX_STDCALL(TermAddress, TermAddress);
using AssertItem = void CVX_STDCALL(std::uint32_t, std::uint32_t, TermAddress, std::uint32_t, std::uint32_t);
using ReadArity1 = std::uint32_t CVX_STDCALL(TermAddress, std::uint32_t, TermAddress, TermAddress,
                                             std::uint32_t);
using ClearDatabase = void CVX_STDCALL(TermAddress);

// The two words of a nondeterm fact's storage: the addresses of the first and the last item. Both
// are 0 for an empty chain, and both are the same for a chain of one.
struct Chain {
  std::uint32_t first, last;
};

// Two pending iterations of a fact chain on the backtrack stack, one positioned on an item and
// one on that item's link word; the stack is given back when the object goes.
class PendingIterations {
public:
  // Each point is a block of five words: word 0 links to the point below it and word 3 holds the
  // address of the iteration's cursor. The new top is points_[0], then points_[1], then the former
  // top. An item's link is its second word, hence item + 4. A retract can reach the cursors
  // through these addresses and change them in place.
  explicit PendingIterations(std::uint32_t item) : onItem_(item), onLink_(item + 4) {
    points_[1][0] = reinterpret_cast<std::uint32_t>(saved_);
    points_[1][3] = reinterpret_cast<std::uint32_t>(&onLink_);
    points_[0][0] = reinterpret_cast<std::uint32_t>(points_[1]);
    points_[0][3] = reinterpret_cast<std::uint32_t>(&onItem_);
    kernel::SetBackTrackTop(reinterpret_cast<kernel::TBackTrackBlock*>(points_[0]));
  }
  // A copy would hold points that lead to the cursors of the other object, and its destructor
  // would set the stack top a second time.
  PendingIterations(const PendingIterations&) = delete;
  PendingIterations& operator=(const PendingIterations&) = delete;
  ~PendingIterations() { kernel::SetBackTrackTop(saved_); }
  std::uint32_t onItem() const { return onItem_; }
  std::uint32_t onLink() const { return onLink_; }

private:
  std::uint32_t onItem_, onLink_;
  std::uint32_t points_[2][5] = {};
  // Read before the constructor's body runs, so this is the top from before the two points were
  // put on the stack.
  kernel::TBackTrackBlock* saved_ = kernel::GetBackTrackTop();
};

// The arena works at machine addresses because the exports take term addresses as real pointers,
// and because the tests also pass the addresses of local variables. Members are initialized in the
// order written: storage words and types must exist before the database that refers to them.
class FactApiFixture : public ::testing::Test {
protected:
  TermArena arena = TermArena::atMachineAddresses();
  TypeDescriptorBuilder types{arena};
  TermMemory memory = arena.memory();
  TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  TermAddress string = types.library(types.simple(TypeKind::stringType, u"string"));
  // Facts: 1 f(integer) nondeterm, 2 d(integer) determ, 3 s(string) single, 4 v(integer) data,
  // 5 p(integer, string) nondeterm.
  TermAddress chainF = arena.words({0, 0}), determD = arena.words({0}), singleS = arena.words({0xCCCCCCCC}),
              dataV = arena.words({0}), chainP = arena.words({0, 0});
  // A fact's position, counted from 1, is its functor number and so the first word of its terms:
  // {1, 12} is f(12). The third entry is the representation: 4 nondeterm, 3 determ, 2 single, 1
  // data. Empty storage is 0, except that a single fact without a value holds 0xCCCCCCCC.
  TermAddress database = makeDatabase(u"db", {{u"f", {integer}, 4, chainF},
                                              {u"d", {integer}, 3, determD},
                                              {u"s", {string}, 2, singleS},
                                              {u"v", {integer}, 1, dataV},
                                              {u"p", {integer, string}, 4, chainP}});

  AssertTerm* assertA = exported<AssertTerm>(NAME("AssertAFullTermClassWCTS", "YGX" DB TERM "@Z"));
  AssertTerm* assertZ = exported<AssertTerm>(NAME("AssertZFullTermClassWCTS", "YGX" DB TERM "@Z"));
  AssertTerm* retractAll = exported<AssertTerm>(NAME("RetractAllFullTermClassWCTS", "YGX" DB TERM "@Z"));
  const void* retract = exportedAddress(NAME("RetractFullTermClassWCTS", "YGX" DB TERM "@Z"));
  const void* retractWithAssignment =
      exportedAddress(NAME("RetractClassFactWithAssignmentWCTS", "YGX" DB "PAPA" TERM "@Z"));
  // The 0 in the types repeats the first parameter's type, so the third parameter is a type
  // library like the first.
  ReadArity1* readArity1 =
      exported<ReadArity1>(NAME("getSemiSingleOrDetermArityOneFactValue", "YGPBX" DB "I0QAPBXPBX@Z"));
  ClearDatabase* clearDatabase =
      exported<ClearDatabase>(NAME("RetractFactDataBaseWCTS", "YGXQBVfactDbValue@12@@Z"));

  // What makeDatabase needs for one fact. `storage` is an address in a class database but an
  // offset into the object's storage block in an object database.
  struct FactSpec {
    std::u16string_view name;
    std::vector<TermWord> arguments;
    std::uint32_t representation;
    TermAddress storage;
  };
  // Builds the compound type first and then completes each functor record with the representation
  // in word 2 and the storage in word 3. The records' addresses start at word 5 of the descriptor.
  // The scope "main" comes back in the error texts as 'main::db'.
  TermAddress makeDatabase(std::u16string_view name, const std::vector<FactSpec>& facts,
                           TypeKind kind = TypeKind::classFactsDatabaseType) {
    std::vector<TypeDescriptorBuilder::Functor> functors;
    for (const FactSpec& f : facts) functors.push_back({f.name, f.arguments, 0});
    const TermAddress descriptor = types.compound(name, functors, kind);
    types.setScope(descriptor, u"main");
    for (std::uint32_t n = 0; n < facts.size(); ++n) {
      const TermAddress record = memory.word(descriptor, 5 + n);
      arena.set(record, 2, facts[n].representation);
      arena.set(record, 3, facts[n].storage);
    }
    return types.library(descriptor);
  }
  TermAddress term(std::initializer_list<TermWord> words) { return arena.words(words); }
  Chain chain(TermAddress storage) { return {memory.word(storage, 0), memory.word(storage, 1)}; }
  // The first arguments of the chain's items, in order.
  std::vector<std::uint32_t> values(TermAddress storage) {
    // Follows the links from the head: word 0 of an item is its value, word 1 the next item, and 0
    // ends the chain. The tail word is not looked at, so tests check it separately.
    std::vector<std::uint32_t> result;
    for (std::uint32_t item = memory.word(storage, 0); item; item = memory.word(item, 1))
      result.push_back(memory.word(item, 0));
    return result;
  }
  // Every solution of a nondeterministic retract; `onSolution` runs at each.
  int solutions(
      const void* routine, std::vector<std::uint32_t> arguments,
      const std::function<void()>& onSolution = [] {}) {
    // The driver takes a plain function pointer, so a lambda without captures stands in for it and
    // the real callback travels as the context. The callback is used only during this call, which
    // lets a temporary be passed.
    return drv_allSolutions(
        routine, arguments.data(), static_cast<std::uint32_t>(arguments.size()),
        reinterpret_cast<const void*>(&kernel::Run_Fail),
        [](void* f) { (*static_cast<const std::function<void()>*>(f))(); },
        const_cast<std::function<void()>*>(&onSolution));
  }
};

TEST_F(FactApiFixture, ChainsAfterAsserts) {
  auto* itemA = exported<AssertItem>(NAME("AssertANonDetermFactWCTS", "YGXI" TERM "PAVrFactList@12@II@Z"));
  auto* itemZ = exported<AssertItem>(NAME("AssertZNonDetermFactWCTS", "YGXI" TERM "PAVrFactList@12@II@Z"));
  // The first assert into the empty chain has to set both head and tail. Afterwards Z appends 11
  // and A puts 9 in front, which must leave the tail on 11.
  itemA(2, 10, chainF, 5, 0);
  EXPECT_EQ(chain(chainF).first, chain(chainF).last);
  itemZ(2, 11, chainF, 5, 0);
  itemA(2, 9, chainF, 5, 0);
  EXPECT_EQ(values(chainF), (std::vector<std::uint32_t>{9, 10, 11}));
  EXPECT_EQ(memory.word(chain(chainF).last, 0), 11u);
  // Full terms: arity 1 keeps the argument, arity 2 the address of the arguments in the term.
  assertZ(database, term({1, 12}));
  // The item for p keeps pTerm + 4, the address just past the functor number, so the arguments are
  // not copied and the term has to live as long as the fact.
  const TermAddress pTerm = term({5, 7, arena.text(u"x")});
  assertA(database, pTerm);
  EXPECT_EQ(values(chainF), (std::vector<std::uint32_t>{9, 10, 11, 12}));
  EXPECT_EQ(values(chainP), (std::vector<std::uint32_t>{pTerm + 4}));
  EXPECT_EQ(chain(chainP).first, chain(chainP).last);
}

TEST_F(FactApiFixture, DetermAndSingleAsserts) {
  const TermAddress d5 = term({2, 5});
  assertZ(database, d5);
  EXPECT_EQ(memory.word(determD, 0), d5 + 4) << "an integer of a determ fact is kept by reference";
  // The last argument is the word that an empty storage holds: 0 for a determ fact here,
  // 0xCCCCCCCC for the single fact in other tests.
  const TermAddress marker = 0;
  EXPECT_EQ(readArity1(database, 2, integer, determD, marker), 5u);
  // A determ fact holds one instance at most: asserting d(6) while d(5) is stored raises 311
  // instead of replacing it. The text is compared exactly, with its final blank.
  const TrappedError twice = trapped([&] { assertZ(database, term({2, 6})); });
  EXPECT_EQ(twice.code, 311u);
  EXPECT_EQ(twice.description,
            u"Attempt to assert the second instance of the determ fact 'd' in the database 'main::db' ");
  const TermAddress first = arena.text(u"one"), second = arena.text(u"two");
  // A single fact is replaced without an error, unlike the determ fact above. The string's address
  // itself goes into the storage word.
  assertZ(database, term({3, first}));
  assertZ(database, term({3, second}));
  EXPECT_EQ(memory.word(singleS, 0), second) << "a single fact takes the second value";
  assertZ(database, term({4, 77}));
  EXPECT_EQ(memory.word(dataV, 0), 77u);
}

TEST_F(FactApiFixture, BacktrackingRetractKeepsTheChainConsistent) {
  for (TermWord v : {1, 2, 1}) assertZ(database, term({1, v}));
  std::vector<std::vector<std::uint32_t>> seen;
  // The callback runs after the item has left the chain. From {1, 2, 1} the first solution leaves
  // {2, 1} and the second {2}. Item 2 remains throughout, so c.last is never 0 when its link is
  // read.
  const int found = solutions(retract, {database, term({1, 1})}, [&] {
    seen.push_back(values(chainF));
    const Chain c = chain(chainF);
    EXPECT_EQ(memory.word(c.last, 1), 0u) << "the last item ends the chain";
  });
  EXPECT_EQ(found, 2);
  EXPECT_EQ(seen, (std::vector<std::vector<std::uint32_t>>{{2, 1}, {2}}));
  EXPECT_EQ(values(chainF), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(chain(chainF).first, chain(chainF).last);
  EXPECT_EQ(solutions(retract, {database, term({1, 9})}), 0) << "no fact qualifies: failure";
}

TEST_F(FactApiFixture, RetractingTheLastItemMovesTheTail) {
  for (TermWord v : {1, 2, 3}) assertZ(database, term({1, v}));
  // Taken before the retract, since this item must become the tail once 3 is gone.
  const std::uint32_t secondItem = memory.word(chain(chainF).first, 1);
  EXPECT_EQ(solutions(retract, {database, term({1, 3})}), 1);
  EXPECT_EQ(chain(chainF).last, secondItem);
  // Appending goes through the tail. Had it stayed on the retracted item, 4 would hang behind that
  // item and be missing from a walk that starts at the head.
  assertZ(database, term({1, 4}));
  EXPECT_EQ(values(chainF), (std::vector<std::uint32_t>{1, 2, 4}));
}

TEST_F(FactApiFixture, PendingIterationsGoOnWithTheSuccessor) {
  for (TermWord v : {1, 2, 3}) assertZ(database, term({1, v}));
  // The addresses are noted while the chain is whole; once item 2 is unlinked, it can no longer be
  // found from the head.
  const std::uint32_t item1 = chain(chainF).first, item2 = memory.word(item1, 1),
                      item3 = memory.word(item2, 1);
  // Two pending iterations: one positioned on item 2, one on item 2's link word.
  std::uint32_t onItem = 0, onLink = 0;
  int found = 0;
  {
    // The points must be on the stack while the retract runs, for that is when cursors are
    // repaired. Results are copied out before the block ends, because the cursors go with the
    // object.
    PendingIterations pending(item2);
    found = solutions(retract, {database, term({1, 2})});
    onItem = pending.onItem();
    onLink = pending.onLink();
  }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(onItem, item3);
  // Item 1's link word now holds item 3, so an iteration that reads through this cursor goes on
  // with item 3, just as the other one does.
  EXPECT_EQ(onLink, item1 + 4) << "the link that pointed to the retracted item";
}

TEST_F(FactApiFixture, RetractWithAssignmentAndRetractAll) {
  const TermAddress onlyFacts = arena.words({0, 0});
  const TermAddress determ = arena.words({0});
  // Numbers count within each database: here d is 1 and f is 2, while in the fixture's database
  // they are 2 and 1.
  const TermAddress facts =
      makeDatabase(u"facts", {{u"d", {integer}, 3, determ}, {u"f", {integer}, 4, onlyFacts}});
  assertZ(facts, term({1, 5}));
  for (TermWord v : {7, 8}) assertZ(facts, term({2, v}));
  std::uint32_t result = 0;
  std::vector<std::vector<std::uint32_t>> terms;
  const int found = solutions(retractWithAssignment, {facts, reinterpret_cast<std::uint32_t>(&result)}, [&] {
    // `result` receives the address of a whole term, functor number first. It is read inside the
    // callback because the next solution assigns it again.
    terms.push_back({memory.word(result, 0), memory.word(result, 1)});
  });
  EXPECT_EQ(found, 3);
  EXPECT_EQ(terms, (std::vector<std::vector<std::uint32_t>>{{1, 5}, {2, 7}, {2, 8}}));
  // Each solution also removed its fact, so the determ word is back to 0 and the chain has neither
  // head nor tail.
  EXPECT_EQ(memory.word(determ, 0), 0u);
  EXPECT_EQ(chain(onlyFacts).first, 0u);
  EXPECT_EQ(chain(onlyFacts).last, 0u);
  // A database whose first fact is a single fact raises 326 even with later facts.
  const TermAddress singleFirst = makeDatabase(
      u"singles", {{u"s", {string}, 2, arena.words({0})}, {u"f", {integer}, 4, arena.words({0, 0})}});
  const TrappedError error = trapped([&] {
    solutions(retractWithAssignment, {singleFirst, reinterpret_cast<std::uint32_t>(&result)});
  });
  EXPECT_EQ(error.code, 326u);
  EXPECT_EQ(error.description, u"Attempt to retract single fact 's' from database 'main::singles'");
  // The single fact has no value at this point, so error 326 comes from the kind of fact and does
  // not depend on a match.
  EXPECT_EQ(trapped([&] { solutions(retract, {database, term({3, arena.text(u"x")})}); }).code, 326u);
  // Retract all: every match, nothing on single and data facts, nothing on an empty chain.
  for (TermWord v : {1, 2, 1, 1}) assertZ(database, term({1, v}));
  // Takes the head, the tail and two neighbouring matches out of {1, 2, 1, 1} in one call; item 2
  // must end up as both head and tail.
  retractAll(database, term({1, 1}));
  EXPECT_EQ(values(chainF), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(chain(chainF).first, chain(chainF).last);
  retractAll(database, term({1, 2}));
  EXPECT_EQ(chain(chainF).first, 0u);
  EXPECT_EQ(chain(chainF).last, 0u);
  retractAll(database, term({1, 2}));
  assertZ(database, term({3, arena.text(u"kept")}));
  retractAll(database, term({3, arena.text(u"kept")}));
  EXPECT_NE(memory.word(singleS, 0), 0xCCCCCCCCu);
}

TEST_F(FactApiFixture, ClearingADatabaseAndReadingItsFacts) {
  assertZ(database, term({3, arena.text(u"value")}));
  assertZ(database, term({2, 4}));
  for (TermWord v : {1, 2}) assertZ(database, term({1, v}));
  // The export takes the address of a database value, two words with the type library in the
  // first; the second is 0 here.
  const std::uint32_t value[2] = {database, 0};
  clearDatabase(reinterpret_cast<TermAddress>(value));
  // Each kind goes back to its own empty state: 0xCCCCCCCC for the single fact, 0 for the determ
  // fact, and two zero words for the chain.
  EXPECT_EQ(memory.word(singleS, 0), 0xCCCCCCCCu);
  EXPECT_EQ(memory.word(determD, 0), 0u);
  EXPECT_EQ(chain(chainF).first, 0u);
  EXPECT_EQ(chain(chainF).last, 0u);
  // An empty single fact is an error when read, while an empty determ fact merely fails, so that
  // the caller can backtrack.
  const TrappedError error = trapped([&] { readArity1(database, 3, string, singleS, 0xCCCCCCCC); });
  EXPECT_EQ(error.code, 329u);
  EXPECT_EQ(error.description, u"Single fact 's' from internal database 'main::db' has no value");
  EXPECT_TRUE(fails([&] { readArity1(database, 2, integer, determD, 0); })) << "an empty determ fact fails";
}

// Retract all on a determ fact empties it only when the stored fact matches; clearing a
// database moves pending iterations past every retracted item.
TEST_F(FactApiFixture, RetractAllOfDetermFactsAndClearingRepairIterations) {
  assertZ(database, term({2, 5}));
  retractAll(database, term({2, 6}));
  EXPECT_NE(memory.word(determD, 0), 0u) << "d(5) does not match d(6)";
  retractAll(database, term({2, 5}));
  EXPECT_EQ(memory.word(determD, 0), 0u);

  for (TermWord v : {1, 2, 3}) assertZ(database, term({1, v}));
  const std::uint32_t item2 = memory.word(chain(chainF).first, 1);
  {
    PendingIterations pending(item2);
    const std::uint32_t value[2] = {database, 0};
    clearDatabase(reinterpret_cast<TermAddress>(value));
    // The cursor cannot stop at item 3 as it would after retracting item 2 alone, because that
    // item goes too; 0 means the iteration is at its end.
    EXPECT_EQ(pending.onItem(), 0u) << "past items 2 and 3, both retracted";
    // With items 1 and 2 gone, the only link word left in front of the cursor is the chain's head,
    // which holds 0 after clearing.
    EXPECT_EQ(pending.onLink(), chainF) << "the chain's head word";
  }
}

// Facts of arity one: a value held directly is read and stored as it is; a determ integer is
// kept in a block, and a narrow one reads back as the word that was stored (not with bytes the
// block held before).
TEST_F(FactApiFixture, ArityOneValuesHeldDirectlyOrInBlocks) {
  using SetArity1 = void CVX_STDCALL(TermAddress, TermAddress, std::uint32_t, TermAddress);
  auto* setArity1 =
      exported<SetArity1>(NAME("setFactArity1Value", "YGXQBVrFactFunctorDescriptor@12@" DB "PBXQAPBX@Z"));
  const TermAddress text = arena.text(u"held");
  assertZ(database, term({3, text}));
  EXPECT_EQ(readArity1(database, 3, string, singleS, 0xCCCCCCCC), text) << "a single string is its own value";

  const TermAddress byte = types.library(types.signedDomain(u"byte", 1, -128, 127));
  // Here n counts from 1, so record(2) is word 6 of the descriptor, the record of d; makeDatabase
  // counts from 0 and starts at word 5.
  const auto record = [&](std::uint32_t n) { return memory.word(memory.word(database), 4 + n); };
  // A word apart from the database's own storage: the record passed in decides how the value is
  // kept, the last argument where, so one word can serve three kinds of fact.
  const TermAddress storage = arena.words({0});
  setArity1(record(4), integer, 77, storage);
  EXPECT_EQ(memory.word(storage, 0), 77u) << "a data fact keeps the word";
  setArity1(record(3), string, text, storage);
  EXPECT_EQ(memory.word(storage, 0), text) << "a single string is kept as it is";
  setArity1(record(2), integer, 77, storage);
  // Two reads are needed: the storage word gives the block's address, and the block's first word
  // gives 77.
  EXPECT_EQ(memory.word(memory.word(storage, 0), 0), 77u) << "a determ integer lives in a block";
  // The type is one byte wide, yet the upper bytes FFFFFF must survive along with 05, so the store
  // has to write the full word into the block.
  setArity1(record(2), byte, 0xFFFFFF05, storage);
  EXPECT_EQ(readArity1(database, 2, byte, storage, 0), 0xFFFFFF05u) << "the whole word comes back";
}

// Retract with assignment goes through the facts in order: an empty determ fact is passed over
// and each chain is searched from its own head.
TEST_F(FactApiFixture, RetractWithAssignmentPassesEmptyFactsAndSearchesEachChain) {
  const TermAddress chainG = arena.words({0, 0}), chainH = arena.words({0, 0});
  const TermAddress facts = makeDatabase(
      u"chains",
      {{u"d", {integer}, 3, arena.words({0})}, {u"g", {integer}, 4, chainG}, {u"h", {integer}, 4, chainH}});
  for (TermWord v : {1, 2}) assertZ(facts, term({2, v}));
  assertZ(facts, term({3, 3}));
  std::uint32_t result = 0;
  std::vector<std::vector<std::uint32_t>> terms;
  // d is empty and gives no solution, g gives 1 and 2, and h gives 3. A search that went on from
  // the end of g's chain, without starting at h's head, would miss the last one.
  const int found = solutions(retractWithAssignment, {facts, reinterpret_cast<std::uint32_t>(&result)}, [&] {
    terms.push_back({memory.word(result, 0), memory.word(result, 1)});
  });
  EXPECT_EQ(found, 3);
  EXPECT_EQ(terms, (std::vector<std::vector<std::uint32_t>>{{2, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(chain(chainH).first, 0u);
}

TEST_F(FactApiFixture, ObjectDatabasesAndUnknownRepresentations) {
  // An object database: storage block at byte 8 of the object, the chain at offset 4 of it.
  const TermAddress objectFacts =
      makeDatabase(u"odb", {{u"g", {integer}, 4, 4}}, TypeKind::objectFactsDatabaseType);
  // Word 3 of the descriptor is the storage block's offset in the object. With the chain at offset
  // 4 of that block, its head lies at 8 + 4 = 12, which is why the checks read object + 12.
  arena.set(memory.word(objectFacts), 3, 8);
  const TermAddress object = arena.allocate(32);
  auto* assertObject = exported<void CVX_STDCALL(TermAddress, TermAddress, TermAddress)>(
      NAME("AssertZFullTermObjectWCTS", "YGX" DB TERM "QAVRObject@12@@Z"));
  assertObject(objectFacts, term({1, 42}), object);
  EXPECT_EQ(values(object + 12), (std::vector<std::uint32_t>{42}));
  EXPECT_EQ(solutions(exportedAddress(NAME("RetractFullTermObjectWCTS", "YGX" DB TERM "QAVRObject@12@@Z")),
                      {objectFacts, term({1, 42}), object}),
            1);
  EXPECT_EQ(values(object + 12), (std::vector<std::uint32_t>{}));
  // Representation 7 is none of the four the fixture uses; the assert has to raise 203 before it
  // treats the storage as a chain or a value.
  const TermAddress unknown = makeDatabase(u"odd", {{u"x", {integer}, 7, arena.words({0, 0})}});
  EXPECT_EQ(trapped([&] { assertZ(unknown, term({1, 1})); }).code, 203u);
}

} // namespace
} // namespace cvx::runtime::test
