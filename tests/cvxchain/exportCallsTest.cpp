// The exports called as generated code calls them: by the address bound to their decorated name,
// stdcall, with terms of real domains going through the run time's binary form. Failures resume the
// caller's backtrack point, solutions come back one at a time with the export's frame left on the
// stack, and errors reach the innermost trap with the library's codes.
#include "cvxchain/core/database.h"
#include "cvxchain/engineAccess.h"
#include "cvxchain/exportTable.h"
#include "cvxkern/kernel.h"
#include "cvxrun/symbolAndRandomExports.h"
#include "cvxrun/termBinaryExports.h"
#include "runtimeCore/termArena.h"
#include "runtimeCore/typeDescriptorBuilder.h"
#include "runtimeTestSupport.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Looks up the library's exports by decorated name and calls them through typed stdcall pointers,
// on memory databases and on files in temporary folders. The fixture's arena supplies terms and
// type descriptors at addresses that fit the 32-bit argument words. Plain exports are called
// directly, or inside fails or trapped where a failure or an error may come; the enumerating ones
// go through solutions, which copies the output words after each solution. A wide database is
// known by its Slot, an engine 8 one by a number the caller picks. Stored bytes are checked by
// opening the file through the core class.
extern "C" int drv_allSolutions(const void* routine, const std::uint32_t* arguments, std::uint32_t count,
                                const void* runFail, void (*onSolution)(void*), void* context);

namespace cvx::chain::test {
namespace {

using runtime::TermAddress;
using runtime::test::fails;
using runtime::test::trapped;
using runtime::test::TrappedError;
using Slot = void**;

// The pieces are string literals that the compiler joins: W("Close", "X" SLOT "@Z") becomes
// ?CVX_DB_Close@chainDB@@YGXPAPAUFILEDESCR@1@@Z. YG marks a free stdcall function, and the X after
// it a void result.
#define W(name, types) "?CVX_DB_" name "@chainDB@@YG" types
#define N(name, types) "?CVX_DB8_" name "@chainDB8@@YG" types
// The 1 refers back to the second name in the symbol, chainDB. It still holds when LIB stands in
// front, because the names in LIB are numbered after the function and its namespace.
#define SLOT "PAPAUFILEDESCR@1@"
#define LIB "PBVrTypeLibrary@RunTime@CVX@@"

// The cast takes F on trust from the caller, so alias and decorated name must be kept in step by
// hand. A stdcall function pops its own arguments, so an alias with a wrong parameter count would
// leave the stack pointer off after the call. A name that isn't found is reported and gives null.
template <class F> F* bound(const char* decoratedName) {
  const void* address = findChainExport(decoratedName);
  EXPECT_NE(address, nullptr) << decoratedName;
  return reinterpret_cast<F*>(const_cast<void*>(address));
}

using OpenW = void CVX_STDCALL(Slot*, const char16_t*, std::uint8_t);
using OpenN = void CVX_STDCALL(std::uint32_t, const char16_t*, std::uint8_t);
using CloseW = void CVX_STDCALL(Slot);
using CloseN = void CVX_STDCALL(std::uint32_t);
using InsertW = void CVX_STDCALL(const void*, Slot, const char16_t*, std::uint32_t, std::int32_t*);
using InsertN = void CVX_STDCALL(const void*, std::uint32_t, const char16_t*, std::uint32_t, std::int32_t*);
using RefTermW = void CVX_STDCALL(const void*, Slot, std::int32_t, std::uint32_t*);
using ChainEndW = void CVX_STDCALL(Slot, const char16_t*, std::int32_t*);
using ChainStepW = void CVX_STDCALL(Slot, std::int32_t, std::int32_t*);
using TermDeleteW = void CVX_STDCALL(Slot, const char16_t*, std::int32_t);
using CreateTreeW = void CVX_STDCALL(Slot, const char16_t*, std::int32_t*, std::int32_t, std::int32_t,
                                     std::uint32_t);
using CreateTreeN = void CVX_STDCALL(std::uint32_t, const char16_t*, std::int32_t*, std::int32_t,
                                     std::int32_t, std::uint32_t);
using KeyChangeW = void CVX_STDCALL(Slot, std::int32_t, const char16_t*, std::int32_t);
using KeyChangeN = void CVX_STDCALL(std::uint32_t, std::int32_t, const char16_t*, std::int32_t);
using KeySearchW = void CVX_STDCALL(Slot, std::int32_t, const char16_t*, std::int32_t*);
using KeyWalkN = void CVX_STDCALL(std::uint32_t, std::int32_t, std::int32_t*);
using KeyCurrentN = void CVX_STDCALL(std::uint32_t, std::int32_t, char16_t**, std::int32_t*);
using CopyW = void CVX_STDCALL(Slot, const char16_t*, std::uint8_t);
using TransactionW = void CVX_STDCALL(Slot, std::uint8_t);
using OpenShareW = void CVX_STDCALL(Slot*, const char16_t*, std::uint8_t, std::uint8_t);
using StatisticsW = void CVX_STDCALL(Slot, std::uint32_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*);
using CodePage = void CVX_STDCALL(std::uint32_t);
using Ref2Str = char16_t* CVX_STDCALL(std::uint32_t);
using Str2Ref = std::uint32_t CVX_STDCALL(const char16_t*);

const auto createW = bound<OpenW>(W("Create", "XPAPAPAUFILEDESCR@1@PBGE@Z"));
const auto openW = bound<OpenW>(W("Open", "XPAPAPAUFILEDESCR@1@PBGE@Z"));
const auto closeW = bound<CloseW>(W("Close", "X" SLOT "@Z"));
const auto insertzW = bound<InsertW>(W("ChainInsertz", "X" LIB SLOT "PBGPAXPAJ@Z"));
const auto insertaW = bound<InsertW>(W("ChainInserta", "X" LIB SLOT "PBGPAXPAJ@Z"));
const auto refTermW = bound<RefTermW>(W("RefTerm", "X" LIB SLOT "JPAPAX@Z"));
const auto chainFirstW = bound<ChainEndW>(W("ChainFirst", "X" SLOT "PBGPAJ@Z"));
const auto chainNextW = bound<ChainStepW>(W("ChainNext", "X" SLOT "JPAJ@Z"));
const auto termDeleteW = bound<TermDeleteW>(W("TermDelete", "X" SLOT "PBGJ@Z"));
const auto btCreate6W = bound<CreateTreeW>(W("BtCreate6", "X" SLOT "PBGPAHHHW4boolean@_builtIn_class@@@Z"));
const auto keyInsertW = bound<KeyChangeW>(W("KeyInsert", "X" SLOT "HPBGH@Z"));
const auto keySearchW = bound<KeySearchW>(W("KeySearch_o", "X" SLOT "HPBGPAH@Z"));
const auto copyW = bound<CopyW>(W("Copy", "X" SLOT "PBGE@Z"));
const auto beginW = bound<TransactionW>(W("BeginTransaction", "X" SLOT "E@Z"));
const auto openShareW = bound<OpenShareW>(W("OpenShare", "XPAPAPAUFILEDESCR@1@PBGEE@Z"));
// Each 1 repeats the second parameter type that the symbol recorded, PAI, after the slot type
// counted as 0; PAI111 therefore means four pointers to unsigned int, as in the alias.
const auto statisticsW = bound<StatisticsW>(W("Statistics", "X" SLOT "PAI111@Z"));
// Kept as a bare address, since an export that leaves its frame on the stack between solutions
// can't be called as an ordinary function; solutions hands it to drv_allSolutions.
const void* const chainTermsW = findChainExport(W("ChainTerms", "X" LIB SLOT "PBGPAPAXPAJ@Z"));
const void* const chainsW = findChainExport(W("Chains", "X" SLOT "PAPAG@Z"));
const void* const treesW = findChainExport(W("BTrees", "X" SLOT "PAPAG@Z"));
const auto ref2Str = bound<Ref2Str>("?ConvertRef2Str@chainDB@@YGPAGI@Z");
const auto str2Ref = bound<Str2Ref>("?ConvertStr2Ref@chainDB@@YGIPBG@Z");

const auto createN = bound<OpenN>(N("Create", "XIPBGE@Z"));
const auto openN = bound<OpenN>(N("Open", "XIPBGE@Z"));
const auto closeN = bound<CloseN>(N("Close", "XI@Z"));
const auto insertzN = bound<InsertN>(N("ChainInsertz", "X" LIB "IPBGPAXPAJ@Z"));
const auto btCreate6N = bound<CreateTreeN>(N("BtCreate6", "XIPBGPAHHHW4boolean@_builtIn_class@@@Z"));
const auto keyInsertN = bound<KeyChangeN>(N("KeyInsert", "XIHPBGH@Z"));
const auto keyFirstN = bound<KeyWalkN>(N("KeyFirst", "XIHPAH@Z"));
const auto keyCurrentN = bound<KeyCurrentN>(N("KeyCurrent", "XIHPAPAGPAH@Z"));
const auto setCodePageN = bound<CodePage>(N("SetCodePage", "XI@Z"));
const void* const chainTermsN = findChainExport(N("ChainTerms", "X" LIB "IPBGPAPAXPAJ@Z"));
const void* const chainsN = findChainExport(N("Chains", "XIPAPAG@Z"));

// The exports take pointers as 32-bit argument words. The cast compiles only where a pointer fits
// into 32 bits, which ties these tests to such a build.
std::uint32_t word(const void* p) {
  return reinterpret_cast<std::uint32_t>(p);
}

class ChainExportFixture : public ::testing::Test {
protected:
  // Members are initialised in the order of declaration: types needs the arena, the libraries need
  // types, and pairLib needs integer. Moving one up would use another before it exists.
  runtime::TermArena arena = runtime::TermArena::atMachineAddresses();
  runtime::TypeDescriptorBuilder types{arena};
  const void* stringLib =
      reinterpret_cast<const void*>(types.library(types.simple(runtime::TypeKind::stringType, u"string")));
  TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  // A domain with two alternatives, of which pair comes first. Its terms are laid out as the
  // alternative's number and then the arguments, so pair(7, -7) is the words 1, 7, 0xFFFFFFF9.
  const void* pairLib = reinterpret_cast<const void*>(
      types.library(types.compound(u"pair", {{u"pair", {integer, integer}}, {u"none", {}}})));

  std::uint32_t text(std::u16string_view t) { return arena.text(t); }

  // Every solution of a nondeterministic export: the words at `outs` after each.
  std::vector<std::vector<std::uint32_t>> solutions(const void* routine,
                                                    const std::vector<std::uint32_t>& arguments,
                                                    const std::vector<std::uint32_t*>& outs) {
    std::vector<std::vector<std::uint32_t>> all;
    // Output words are copied inside the callback because each solution writes to the same
    // variables. For a text the word is an address, which the tests read only after the
    // enumeration has ended.
    const std::function<void()> onSolution = [&] {
      std::vector<std::uint32_t> one;
      for (std::uint32_t* out : outs) one.push_back(*out);
      // A row is added even when outs is empty, so callers that pass no outs can still tell from
      // empty() that there was no solution.
      all.push_back(one);
    };
    // The C interface carries only a function pointer and a context pointer, so the std::function
    // travels as the context and a lambda without captures casts it back. onSolution stays alive
    // because the call returns only after the last solution.
    drv_allSolutions(
        routine, arguments.data(), static_cast<std::uint32_t>(arguments.size()),
        reinterpret_cast<const void*>(&kernel::Run_Fail),
        [](void* f) { (*static_cast<const std::function<void()>*>(f))(); },
        const_cast<std::function<void()>*>(&onSolution));
    return all;
  }

  // Place 1 keeps the database in memory, so no file has to be removed afterwards.
  Slot createMemoryW(const char16_t* name) {
    Slot slot = nullptr;
    createW(&slot, name, 1);
    return slot;
  }
};

// Copies up to the terminating zero, so the address must hold a terminated text.
std::u16string textAt(std::uint32_t address) {
  return reinterpret_cast<const char16_t*>(address);
}

TEST_F(ChainExportFixture, ChainTermsGivesEachTermInOrderThenFails) {
  Slot db = createMemoryW(u"terms");
  // The array is indexed by place in the chain, not by order of insertion: insertz appends "two"
  // and "three", then inserta puts "one" in front and fills refs[0].
  std::int32_t refs[3] = {};
  insertzW(stringLib, db, u"c", text(u"two"), &refs[1]);
  insertzW(stringLib, db, u"c", text(u"three"), &refs[2]);
  insertaW(stringLib, db, u"c", text(u"one"), &refs[0]);
  std::uint32_t term = 0, r = 0;
  const auto got =
      solutions(chainTermsW, {word(stringLib), word(db), text(u"c"), word(&term), word(&r)}, {&term, &r});
  ASSERT_EQ(got.size(), 3u);
  const char16_t* expected[] = {u"one", u"two", u"three"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(textAt(got[i][0]), expected[i]);
    EXPECT_EQ(static_cast<std::int32_t>(got[i][1]), refs[i]);
  }
  // A missing chain gives no solution; so does one whose terms were all deleted.
  EXPECT_TRUE(
      solutions(chainTermsW, {word(stringLib), word(db), text(u"none"), word(&term), word(&r)}, {}).empty());
  // Deletes by the refs gathered at insertion, after which the chain has no terms and the same
  // enumeration must fail at once.
  for (std::int32_t each : refs) termDeleteW(db, u"c", each);
  EXPECT_TRUE(
      solutions(chainTermsW, {word(stringLib), word(db), text(u"c"), word(&term), word(&r)}, {}).empty());
  closeW(db);
}

TEST_F(ChainExportFixture, NameEnumerationsFollowThePoolOrder) {
  Slot db = createMemoryW(u"names");
  std::int32_t r = 0, selector = 0;
  // Created as b, c, a and expected as a, b, c, so an enumeration in order of creation would not
  // pass.
  for (const char16_t* chain : {u"b", u"c", u"a"}) insertzW(stringLib, db, chain, text(u"x"), &r);
  for (const char16_t* tree : {u"t2", u"t1"}) btCreate6W(db, tree, &selector, 8, 2, 1);
  std::uint32_t name = 0;
  std::vector<std::u16string> chains;
  for (const auto& one : solutions(chainsW, {word(db), word(&name)}, {&name}))
    chains.push_back(textAt(one[0]));
  EXPECT_EQ(chains, (std::vector<std::u16string>{u"a", u"b", u"c"}));
  std::vector<std::u16string> trees;
  for (const auto& one : solutions(treesW, {word(db), word(&name)}, {&name})) trees.push_back(textAt(one[0]));
  EXPECT_EQ(trees, (std::vector<std::u16string>{u"t1", u"t2"}));
  closeW(db);
  Slot empty = createMemoryW(u"empty");
  EXPECT_TRUE(solutions(chainsW, {word(empty), word(&name)}, {}).empty());
  EXPECT_TRUE(solutions(treesW, {word(empty), word(&name)}, {}).empty());
  closeW(empty);
}

TEST_F(ChainExportFixture, LookUpsThatFindNothingFailTheCall) {
  Slot db = createMemoryW(u"fails");
  std::int32_t r = 0, selector = 0, out = 0;
  insertzW(stringLib, db, u"c", text(u"only"), &r);
  btCreate6W(db, u"t", &selector, 8, 2, 2);
  keyInsertW(db, selector, u"k", r);
  struct Case {
    const char* what;
    std::function<void()> call;
    bool failsExpected;
  };
  // Two texts mark the border between results: ~3FFFFFF fails the call here, while the test of
  // round trips converts ~3FFFFFE. The lambdas capture by reference and run only inside the loop.
  const Case cases[] = {
      {"first of a missing chain", [&] { chainFirstW(db, u"missing", &out); }, true},
      {"first of a chain", [&] { chainFirstW(db, u"c", &out); }, false},
      {"next of the last term", [&] { chainNextW(db, r, &out); }, true},
      {"search of a missing key", [&] { keySearchW(db, selector, u"j", &out); }, true},
      {"search of a key", [&] { keySearchW(db, selector, u"k", &out); }, false},
      {"text without a tilde", [&] { str2Ref(u"10000"); }, true},
      {"text at the ref limit", [&] { str2Ref(u"~3FFFFFF"); }, true},
  };
  for (const auto& c : cases) EXPECT_EQ(fails(c.call), c.failsExpected) << c.what;
  // fails tells only whether the call failed, so the found value needs a check of its own. The
  // search is repeated because the case for the chain's first term also writes to out.
  keySearchW(db, selector, u"k", &out);
  EXPECT_EQ(out, r);
  closeW(db);
}

TEST_F(ChainExportFixture, ErrorsReachTheTrapWithTheLibraryCodes) {
  const auto directory = runtime::test::uniqueTemporaryPath("cvxchain_errors");
  std::filesystem::create_directories(directory);
  // Only directory itself was created; the level "no" doesn't exist, so both paths point into a
  // missing folder.
  const std::u16string missingDir = (directory / "no" / "db.cdb").u16string();
  const std::u16string copyTarget = (directory / "no" / "copy.cdb").u16string();
  Slot db = createMemoryW(u"errors");
  // Closing empties the slot but leaves the pointer usable, so this handle differs from the null
  // one: it points at an entry without a database.
  Slot closedSlot = createMemoryW(u"closed");
  closeW(closedSlot);
  std::int32_t r = 0, selector = 0;
  std::uint32_t term = 0;
  insertzW(stringLib, db, u"c", text(u"t"), &r);
  struct Case {
    const char* what;
    std::function<void()> call;
    std::uint32_t code;
    // An empty text means that the description is not compared, as in the copy case.
    std::u16string description;
  };
  // The case of the missing directory passes &closedSlot as its output, so it has to stay behind
  // the case that needs the closed slot as it is.
  const Case cases[] = {
      {"null handle", [&] { chainFirstW(nullptr, u"c", &r); }, 1304, u"Unknown Error"},
      {"closed slot", [&] { chainFirstW(closedSlot, u"c", &r); }, 1304, u"Unknown Error"},
      {"ref of no term", [&] { refTermW(stringLib, db, 0x7FFF0000, &term); }, 1319, u"Unknown Error"},
      {"ref text too large", [&] { str2Ref(u"~FFFFFFFF"); }, 1319, u"Unknown Error"},
      {"key length", [&] { btCreate6W(db, u"t", &selector, 0, 2, 1); }, 1311, u"Unknown Error"},
      {"order", [&] { btCreate6W(db, u"t", &selector, 8, 0, 1); }, 1310, u"Unknown Error"},
      {"delete from a missing chain", [&] { termDeleteW(db, u"none", r); }, 1320, u"Unknown Error"},
      {"transaction in an unshared database", [&] { beginW(db, 2); }, 1330, u"Unknown Error"},
      {"missing directory", [&] { openW(&closedSlot, missingDir.c_str(), 2); }, 1336, u"OS error: 3"},
      {"copy into a missing directory", [&] { copyW(db, copyTarget.c_str(), 2); }, 777, u""},
      {"engine 8: open number twice", [&] { createN(5, u"five", 1); }, 1302, u"Unknown Error"},
      {"engine 8: unknown number", [&] { closeN(6); }, 1304, u"Unknown Error"},
  };
  // Opened ahead of the loop so that the case creating number 5 finds it taken. Number 6 is not
  // opened in this test, which is what the last case needs.
  createN(5, u"five", 1);
  for (const auto& c : cases) {
    const TrappedError error = trapped(c.call);
    EXPECT_TRUE(error.raised) << c.what;
    EXPECT_EQ(error.code, c.code) << c.what;
    if (!c.description.empty()) {
      EXPECT_EQ(error.description, c.description) << c.what;
    }
  }
  closeN(5);
  closeW(db);
  std::filesystem::remove_all(directory);
}

TEST_F(ChainExportFixture, BtCreate6ReadsTheLanguagesBooleanForDuplicates) {
  // Only true (2) allows duplicates; false (1) and any other value refuse a repeated key with 1333.
  struct Case {
    // A plain word rather than a bool, so that 0 and 3, which are neither of the language's two
    // values, can be passed as well.
    std::uint32_t duplicates;
    bool accepted;
  };
  const Case cases[] = {{1, false}, {2, true}, {0, false}, {3, false}};
  createN(12, u"dups", 1);
  Slot db = createMemoryW(u"dups");
  std::int32_t r = 0;
  insertzW(stringLib, db, u"c", text(u"v"), &r);
  int tree = 0;
  for (const auto& c : cases) {
    // Each case gets trees of its own, named ta, tb, tc and td, so a key from an earlier case
    // can't cause the refusal.
    const std::u16string name = u"t" + std::u16string(1, static_cast<char16_t>(u'a' + tree++));
    std::int32_t wide = 0, narrow = 0;
    btCreate6W(db, name.c_str(), &wide, 8, 2, c.duplicates);
    btCreate6N(12, name.c_str(), &narrow, 8, 2, c.duplicates);
    keyInsertW(db, wide, u"k", r);
    keyInsertN(12, narrow, u"k", r);
    // The same key with the same ref is inserted again. The first insertion above runs outside
    // trapped because it must succeed whatever the flag.
    const TrappedError wideError = trapped([&] { keyInsertW(db, wide, u"k", r); });
    const TrappedError narrowError = trapped([&] { keyInsertN(12, narrow, u"k", r); });
    EXPECT_EQ(wideError.raised, !c.accepted) << c.duplicates;
    EXPECT_EQ(narrowError.raised, !c.accepted) << c.duplicates;
    if (!c.accepted) {
      EXPECT_EQ(wideError.code, 1333u) << c.duplicates;
      EXPECT_EQ(narrowError.code, 1333u) << c.duplicates;
    }
  }
  closeW(db);
  closeN(12);
}

TEST(ChainSlots, ASlotTakenForADatabaseBeingMadeIsNotTakenTwice) {
  // While one Create or Open makes its database, another takes a different slot; a slot given back
  // (the making failed) is free again.
  using exports::wideSide;
  wideSide::handle first = wideSide::takeSlot();
  wideSide::handle second = wideSide::takeSlot();
  EXPECT_NE(first, second);
  wideSide::giveBack(second);
  wideSide::giveBack(first);
  // Both slots are free by now, and first was the last to be given back; the next call must return
  // it.
  EXPECT_EQ(wideSide::takeSlot(), first);
  // Gives the slot back so that this test leaves none occupied for those after it.
  wideSide::giveBack(first);
}

TEST_F(ChainExportFixture, FileDatabaseKeepsTermsAcrossOpenings) {
  const auto directory = runtime::test::uniqueTemporaryPath("cvxchain_file");
  std::filesystem::create_directories(directory);
  const std::u16string path = (directory / "pairs.cdb").u16string();
  Slot db = nullptr;
  createW(&db, path.c_str(), 2);
  std::int32_t r = 0;
  insertzW(pairLib, db, u"pairs", arena.words({1, 7, 0xFFFFFFF9}), &r);
  closeW(db);
  // The export empties the entry that db points to and doesn't touch the caller's variable, which
  // is why db can still be compared with later slots.
  EXPECT_EQ(*db, nullptr);
  const std::u16string missing = (directory / "missing.cdb").u16string();
  Slot failed = nullptr;
  EXPECT_EQ(trapped([&] { openW(&failed, missing.c_str(), 2); }).code, 1315u);
  EXPECT_EQ(failed, db) << "a failed opening takes the emptied slot and leaves it empty";
  Slot again = nullptr;
  openW(&again, path.c_str(), 2);
  EXPECT_EQ(again, db) << "the emptied slot is taken again";
  std::uint32_t term = 0;
  refTermW(pairLib, again, r, &term);
  const auto* words = reinterpret_cast<const std::uint32_t*>(term);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 7u);
  // 0xFFFFFFF9 is 2^32 - 7, so it reads as -7 when signed; the sign must survive storing and
  // reading.
  EXPECT_EQ(static_cast<std::int32_t>(words[2]), -7);
  std::uint32_t termCount = 0, memoryBytes = 0, usedBytes = 0, freeBytes = 0;
  statisticsW(again, &termCount, &memoryBytes, &usedBytes, &freeBytes);
  EXPECT_EQ(termCount, 1u);
  closeW(again);
  // The stored data are the run time's binary of the term, without its size word.
  auto raw = database::openFile(engineKind::wide, (directory / "pairs.cdb").string(), u"pairs.cdb",
                                database::openMode::readOnly);
  const binary stored = raw->refTerm(static_cast<ref>(r));
  raw->close();
  // The run time returns a pointer to the data, with the size word in the four bytes before it.
  // That word counts itself: a value of 16 means 12 bytes of data, hence the subtraction below.
  const auto* made = static_cast<const std::uint8_t*>(runtime::api::toBinary(
      static_cast<const runtime::rTypeLibrary*>(pairLib), arena.words({1, 7, 0xFFFFFFF9})));
  std::uint32_t sizeWord = 0;
  std::memcpy(&sizeWord, made - 4, 4);
  EXPECT_EQ(stored, binary(made, made + sizeWord - 4));
  std::filesystem::remove_all(directory);
}

// The data of a binary made by the run time (without its size word).
binary dataOf(const void* made) {
  // Steps back four bytes from the data to read the size word, using memcpy so that no alignment
  // is assumed.
  const auto* bytes = static_cast<const std::uint8_t*>(made);
  std::uint32_t sizeWord = 0;
  std::memcpy(&sizeWord, bytes - 4, 4);
  return binary(bytes, bytes + sizeWord - 4);
}

TEST_F(ChainExportFixture, OlderFilesOfTheWideEngineAloneStoreTheOlderBinaryForm) {
  const auto directory = runtime::test::uniqueTemporaryPath("cvxchain_older");
  std::filesystem::create_directories(directory);
  const std::u16string path = (directory / "older.cdb").u16string();
  Slot db = nullptr;
  createW(&db, path.c_str(), 2);
  // The file must be closed before its header is changed from outside; the opening further down
  // then reads the changed version.
  closeW(db);
  {
    // Version 303 at offset 24, as files of the older release carry it.
    std::FILE* f = std::fopen((directory / "older.cdb").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    // Least significant byte first: 0x2F is 47, and 47 + 1 * 256 = 303.
    const std::uint8_t version[4] = {0x2F, 0x01, 0x00, 0x00};
    std::fseek(f, 24, SEEK_SET);
    std::fwrite(version, 1, 4, f);
    std::fclose(f);
  }
  const TermAddress pair = arena.words({1, 7, 0xFFFFFFF9});
  std::int32_t r = 0;
  std::uint32_t term = 0;
  openW(&db, path.c_str(), 2);
  insertzW(pairLib, db, u"pairs", pair, &r);
  // Reading back through the export shows that the older form is decoded as well as written,
  // before the raw bytes are compared.
  refTermW(pairLib, db, r, &term);
  const auto* words = reinterpret_cast<const std::uint32_t*>(term);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 7u);
  EXPECT_EQ(static_cast<std::int32_t>(words[2]), -7);
  closeW(db);
  auto raw = database::openFile(engineKind::wide, (directory / "older.cdb").string(), u"older.cdb",
                                database::openMode::readOnly);
  // The version is still 303 after a writing session, so opening and changing the file did not
  // raise it.
  EXPECT_EQ(raw->stored().version, 303u);
  const binary stored = raw->refTerm(static_cast<ref>(r));
  raw->close();
  const auto* library = static_cast<const runtime::rTypeLibrary*>(pairLib);
  EXPECT_EQ(stored, dataOf(runtime::api::toBinary6x(library, pair)));
  // Shows that the two forms differ for this very term; if they were equal, the comparison above
  // would prove nothing.
  EXPECT_NE(stored, dataOf(runtime::api::toBinary(library, pair)));
  // The 8-bit engine writes version 303 and stores the current form all the same.
  const std::u16string narrowPath = (directory / "eight.cdb").u16string();
  createN(21, narrowPath.c_str(), 2);
  insertzN(pairLib, 21, u"pairs", pair, &r);
  closeN(21);
  auto narrow = database::openFile(engineKind::narrow, (directory / "eight.cdb").string(), u"eight.cdb",
                                   database::openMode::readOnly);
  EXPECT_EQ(narrow->stored().version, 303u);
  EXPECT_EQ(narrow->refTerm(static_cast<ref>(r)), dataOf(runtime::api::toBinary(library, pair)));
  narrow->close();
  std::filesystem::remove_all(directory);
}

TEST_F(ChainExportFixture, SharedOpeningsDrawReaderBytesFromTheRunTimeGenerator) {
  const auto directory = runtime::test::uniqueTemporaryPath("cvxchain_shared");
  std::filesystem::create_directories(directory);
  const std::u16string path = (directory / "shared.cdb").u16string();
  Slot db = nullptr;
  createW(&db, path.c_str(), 2);
  closeW(db);
  openShareW(&db, path.c_str(), 0, 1);
  std::vector<std::uint32_t> drawn, expected;
  // The same seed is set before each series, so equal numbers mean that randomSource draws from
  // the run time's generator, one number per call. An extra draw in between would shift the
  // series.
  runtime::api::randomInit(11);
  // The argument is the number of reader bytes: the core tests lock 321 to 575 in a wide file,
  // which is 255 bytes.
  for (int i = 0; i < 4; ++i) drawn.push_back(database::randomSource(255));
  runtime::api::randomInit(11);
  for (int i = 0; i < 4; ++i) expected.push_back(runtime::api::random_1(255));
  EXPECT_EQ(drawn, expected);
  beginW(db, 1);
  // Closes with the reading transaction still open; no end is called before it.
  closeW(db);
  std::filesystem::remove_all(directory);
}

TEST_F(ChainExportFixture, EightBitEngineConvertsNamesAndKeysWithItsCodePage) {
  // The setting takes no database number, so it holds for the engine and not for one database. It
  // is set before the first name is passed, because names and keys are converted from then on.
  setCodePageN(1252);
  createN(11, u"eight", 1);
  std::int32_t r = 0, selector = 0, first = 0;
  insertzN(stringLib, 11, u"caf\u00E9", text(u"v"), &r);
  btCreate6N(11, u"t", &selector, 8, 2, 1);
  // The accented letter is a single byte, 0xE9, in code page 1252. A conversion that lost it would
  // show in the key read back below.
  keyInsertN(11, selector, u"\u00E9t\u00E9", r);
  keyFirstN(11, selector, &first);
  char16_t* key = nullptr;
  std::int32_t current = 0;
  keyCurrentN(11, selector, &key, &current);
  EXPECT_EQ(std::u16string(key), u"\u00E9t\u00E9");
  EXPECT_EQ(current, r);
  std::uint32_t name = 0, term = 0, termRef = 0;
  const auto chains = solutions(chainsN, {11, word(&name)}, {&name});
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_EQ(textAt(chains[0][0]), u"caf\u00E9");
  const auto terms = solutions(
      chainTermsN, {word(stringLib), 11, text(u"caf\u00E9"), word(&term), word(&termRef)}, {&term, &termRef});
  ASSERT_EQ(terms.size(), 1u);
  EXPECT_EQ(textAt(terms[0][0]), u"v");
  closeN(11);
  // Sets 0 so that code page 1252 does not carry over into later uses of the engine.
  setCodePageN(0);
  // The number is free again once closed, and after an opening that failed.
  createN(11, u"eight2", 1);
  closeN(11);
  // The failed opening must not keep number 12 occupied, which the creation under the same number
  // then shows.
  EXPECT_EQ(trapped([&] { openN(12, u"no such memory database", 1); }).code, 1315u);
  EXPECT_FALSE(trapped([&] { createN(12, u"twelve", 1); }).raised);
  closeN(12);
}

TEST_F(ChainExportFixture, RefTextsRoundTrip) {
  struct Case {
    std::uint32_t value;
    const char16_t* text;
  };
  // The text is a tilde and the value in upper-case hexadecimal without leading zeros, so 0 gives
  // a single digit. 0x3FFFFFE is the highest value that converts back.
  for (const Case& c : {Case{0x10000, u"~10000"}, Case{0, u"~0"}, Case{0x3FFFFFE, u"~3FFFFFE"}}) {
    EXPECT_EQ(std::u16string(ref2Str(c.value)), c.text);
    EXPECT_EQ(str2Ref(c.text), c.value);
  }
  // Lower-case digits are read too, although ConvertRef2Str writes upper-case ones.
  EXPECT_EQ(str2Ref(u"~1000a"), 0x1000Au);
}

} // namespace
} // namespace cvx::chain::test
