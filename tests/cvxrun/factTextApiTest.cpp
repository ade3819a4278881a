// Fact-database text through the exports: consulting a text asserts its facts through the fact
// routines (the facts before an error stay asserted, then the error is raised), and saving
// writes them back in order.
#include "runtimeCore/fastStringTarget.h"
#include "runtimeCore/outputStream.h"
#include "runtimeCore/typeDescriptorBuilder.h"
#include "runtimeTestSupport.h"

#include <gtest/gtest.h>

namespace cvx::runtime::test {
namespace {

using Consult = void CVX_STDCALL(const void*, const char16_t*);
using Save = const char16_t* CVX_STDCALL(const void*);
using SaveToStream = void CVX_STDCALL(const void*, OutputStream*);

// Builds a small database by hand for each test and binds the exports that work on it. The members
// initialize one another in declaration order: makeDatabase reads types, memory, integer and
// string, so these must stay above database, and database above value.
class FactTextApiFixture : public ::testing::Test {
protected:
  TermArena arena = TermArena::atMachineAddresses();
  TypeDescriptorBuilder types{arena};
  TermMemory memory = arena.memory();
  TermAddress integer = types.library(types.signedDomain(u"integer", 4, INT32_MIN, INT32_MAX));
  TermAddress string = types.library(types.simple(TypeKind::stringType, u"string"));
  // Facts: 1 f(integer) nondeterm, 2 d(integer) determ, 3 s(string) single, 4 p(integer, string) nondeterm.
  TermAddress database = makeDatabase();
  TermAddress value = arena.words({database, 0}); // the factDbValue {database, no object}
  Consult* string2Database = exported<Consult>("?string2Database@RunTime@CVX@@YGXPBVfactDbValue@12@PBG@Z");
  Save* database2String = exported<Save>("?database2String@RunTime@CVX@@YGPBGPBVfactDbValue@12@@Z");
  SaveToStream* saveDatabase =
      exported<SaveToStream>("?saveDatabase@RunTime@CVX@@YGXPBVfactDbValue@12@PAVROutputStreamImpl@12@@Z");

  // Builds the compound descriptor, then patches each fact descriptor inside it with a
  // representation in word 2 and a storage address in word 3.
  TermAddress makeDatabase() {
    const TermAddress descriptor = types.compound(
        u"db",
        {{u"f", {integer}, 0}, {u"d", {integer}, 0}, {u"s", {string}, 0}, {u"p", {integer, string}, 0}},
        TypeKind::classFactsDatabaseType);
    types.setScope(descriptor, u"main");
    const std::uint32_t representations[] = {4, 3, 2, 4};
    // Nondeterm facts get two zero words and the determ fact one. The single fact's word starts as
    // 0xCCCCCCCC, and saving the fresh database writes no s fact from it.
    const TermAddress storages[] = {arena.words({0, 0}), arena.words({0}), arena.words({0xCCCCCCCC}),
                                    arena.words({0, 0})};
    for (std::uint32_t n = 0; n < 4; ++n) {
      // Words 5 to 8 of the database descriptor hold the fact descriptors' addresses in
      // declaration order, so n = 3 reaches p through word 8.
      arena.set(memory.word(descriptor, 5 + n), 2, representations[n]);
      arena.set(memory.word(descriptor, 5 + n), 3, storages[n]);
    }
    return types.library(descriptor);
  }
  const void* at(TermAddress address) { return reinterpret_cast<const void*>(address); }
};

TEST_F(FactTextApiFixture, ConsultedFactsSaveBackInOrder) {
  EXPECT_EQ(std::u16string(database2String(at(value))), u"\nclauses\n%<--noFacts-->%");
  string2Database(at(value), u"clauses\n  f(1). p(2, \"a\\nb\") /* comment */ f(3)\n d(4). s(\"x\").");
  // Facts come back grouped by declaration, not in text order: p was consulted between the two f
  // facts but is written last, while f(1) stays before f(3).
  const std::u16string expected = u"\nclauses\nf(1).\nf(3).\nd(4).\ns(\"x\").\np(2,\"a\\nb\").\n";
  EXPECT_EQ(std::u16string(database2String(at(value))), expected);
  FastStringTarget target;
  OutputStream out(target);
  saveDatabase(at(value), &out);
  EXPECT_EQ(target.text(out), expected);
}

TEST_F(FactTextApiFixture, FactsBeforeAnErrorStayAsserted) {
  const TrappedError error = trapped([&] { string2Database(at(value), u"f(7) f(8) g(9)"); });
  EXPECT_EQ(error.code, 309u);
  EXPECT_EQ(error.description,
            u"The functor 'g' is not in the domain 'main::db'. The nearest context is: '(7) f(8) g(9)'");
  EXPECT_EQ(std::u16string(database2String(at(value))), u"\nclauses\nf(7).\nf(8).\n");
  // The determ slot is still empty here, as the failed consult above asserted only f facts; d(1)
  // fills it and d(2) raises.
  EXPECT_EQ(trapped([&] { string2Database(at(value), u"d(1) d(2)"); }).code, 311u)
      << "the second determ fact";
  EXPECT_EQ(trapped([&] { string2Database(at(value), u"f(\"x\")"); }).code, 317u);
}

} // namespace
} // namespace cvx::runtime::test
