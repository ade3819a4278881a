// Class parts of hand-laid objects (no bases, two bases, a cyclic hierarchy) and the addresses
// and values of class and object facts (chains, single values, cycles in chains).
#include "cvxdebug/core/objectsAndFacts.h"

#include "cvxdebug/core/valueFormatter.h"
#include "fakeBrowse.h"
#include "fakeDebugHost.h"
#include "typeFixture.h"

#include <gtest/gtest.h>

namespace cvx::debug {
namespace {

using testing::fakeFact;
using testing::fakeSession;
using testing::typeFixture;

// Lays class records and objects by hand in the fixture's memory, which the session and the type
// map then read. The members build on one another, so their order of declaration matters.
struct objectsTest : ::testing::Test {
  typeFixture f;
  fakeSession session{f.b.memory};
  typeMap types{session, session.memory};

  // A class record with its parts table {own size, base count, entries}.
  std::uint32_t classRecord(std::uint32_t ownSize, const std::vector<std::uint32_t>& bases) {
    std::vector<std::uint32_t> table = {ownSize, static_cast<std::uint32_t>(bases.size())};
    // A table entry is not the base's record itself but the address of a one-word cell holding the
    // record's address.
    for (std::uint32_t base : bases) table.push_back(f.b.words({base}));
    // The parts table hangs off the ninth word, at byte offset 32; a zero there means the class
    // has no table.
    return f.b.words({0, 0, 0, 0, 0, 0, 0, 0, f.b.words(table), 0});
  }
  // An object whose class information names the given class record.
  std::uint32_t objectOf(std::uint32_t record) {
    auto o = f.b.object(u"thing", {0, 0, 0});
    // The information address points 12 bytes into the block, at its fourth word, so the class
    // record's address lies in the word just before it.
    std::uint32_t info = f.b.words({0, 0, record, 0}) + 12;
    std::uint32_t locator = f.b.words({0, 0, info});
    // The object's first word points one word past the locator's address, so a reader has to step
    // back 4 bytes from it to find the locator.
    f.b.memory.place32(o.object, f.b.words({locator, 0}) + 4);
    return o.object;
  }
};

TEST_F(objectsTest, classPartsInDepthFirstOrder) {
  std::uint32_t plain = objectOf(classRecord(12, {}));
  EXPECT_EQ(objectSubObjects(types, plain), (std::vector<std::uint32_t>{plain}));

  std::uint32_t grand = classRecord(4, {});
  std::uint32_t first = classRecord(8, {grand});
  std::uint32_t second = classRecord(16, {});
  std::uint32_t object = objectOf(classRecord(12, {first, second}));
  // Own part 12, then the first base (8) with its base (4), then the second base.
  EXPECT_EQ(objectSubObjects(types, object),
            (std::vector<std::uint32_t>{object, object + 12, object + 20, object + 24}));
  EXPECT_TRUE(session.messages.empty());
}

TEST_F(objectsTest, aNullPartsTableOrACyclicHierarchyEndsTheWalk) {
  // The ninth word is zero. The base without a table is still listed at offset 12, but the walk
  // ends there, so the sound second base is not reached.
  std::uint32_t noTable = f.b.words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::uint32_t object = objectOf(classRecord(12, {noTable, classRecord(4, {})}));
  EXPECT_EQ(objectSubObjects(types, object), (std::vector<std::uint32_t>{object, object + 12}));

  // The cell has to exist before the record that refers to it, so it starts as zero and receives
  // the record's address afterwards, closing the loop.
  std::uint32_t selfBase = f.b.words({0});
  std::uint32_t cyclic = f.b.words({0, 0, 0, 0, 0, 0, 0, 0, f.b.words({4, 1, selfBase}), 0});
  f.b.memory.place32(selfBase, cyclic);
  // Each level adds one address before descending into the same record again, so the list is
  // exactly as long as the depth limit when the walk gives up with a message.
  EXPECT_EQ(objectSubObjects(types, objectOf(cyclic)).size(), classDepthLimit);
  EXPECT_EQ(session.messages.back(), u"D045 Class hierarchy too deep or cyclic");
}

// Adds a module with one class of two facts, whose data starts 0x100 into an object. The chain
// therefore lies at object + 0x140 and the single value at object + 0x144.
struct factsTest : objectsTest {
  fakeFact fact;
  scopeNameMap* map = nullptr;
  std::uint32_t chainData = 0;
  void SetUp() override {
    // facts of "shapes": f0 a chain at data offset 0x40 (in an object) of integers, f1 a single
    // integer value.
    std::uint32_t facts =
        f.b.descriptor(16, u"shapes", f.shapes,
                       {0x100, 2, f.b.factRecord(u"items", 3, 0x40, {f.integerLib, f.integerLib}),
                        f.b.factRecord(u"count", 2, 0x44, {f.integerLib})});
    map = types.loadModuleTypes(f.b.dictionary({f.integer, facts}));
    fact.klass = u"shapes", fact.section = u"shapes";
  }
};

TEST_F(factsTest, factAddresses) {
  fact.index = 1;
  // With no object the result is the bare data offset; the 0x100 is added only along with an
  // object address.
  EXPECT_EQ(factAddress(types, fact, 0, map).address, 0x44u);
  factLocation inObject = factAddress(types, fact, 0x00600000, map);
  EXPECT_EQ(inObject.address, 0x00600000u + 0x100 + 0x44);
  EXPECT_TRUE(inObject.dereference); // an integer of a single fact is kept in the data word
  EXPECT_EQ(factDataAddress(types, fact, 0), 0x44u);
  fact.index = 0;
  EXPECT_TRUE(factAddress(types, fact, 0, map).dereference); // arity 2
  // The class has just two facts, so an index of 5 gives address 0. An unknown class gives 0 too
  // and also leaves a message.
  fact.index = 5;
  EXPECT_EQ(factAddress(types, fact, 0, map).address, 0u);
  fact.klass = u"nowhere";
  EXPECT_EQ(factAddress(types, fact, 0, map).address, 0u);
  EXPECT_EQ(session.messages.back(), u"D011 domain descr not found: nowhere::shapes\n");
}

TEST_F(factsTest, chainsAndSingleValues) {
  std::uint32_t object = f.b.allocate(0x200);
  std::uint32_t data = object + 0x140;
  // A cell's second word links to the next cell and zero ends the chain, so the cells are built
  // from the last to the first. The list holds the addresses of the cells, not their contents.
  std::uint32_t third = f.b.words({0, 0}), second = f.b.words({0, third}), first = f.b.words({0, second});
  f.b.memory.place32(data, first);
  EXPECT_EQ(factValueList(types, fact, object, map), (std::vector<std::uint32_t>{first, second, third}));
  f.b.memory.place32(data, 0);
  EXPECT_TRUE(factValueList(types, fact, object, map).empty());

  fact.index = 1, fact.mode = 4;
  std::uint32_t single = object + 0x144;
  // A data word of 0xCCCCCCCC counts as no value and gives an empty list. Any such test value must
  // differ from it, as 7 does below, which comes back as the value itself.
  f.b.memory.place32(single, 0xCCCCCCCCu);
  EXPECT_TRUE(factValueList(types, fact, object, map).empty());
  f.b.memory.place32(single, 7);
  EXPECT_EQ(factValueList(types, fact, object, map), (std::vector<std::uint32_t>{7}));
}

TEST_F(factsTest, cyclicChainsEndWithD027) {
  std::uint32_t object = f.b.allocate(0x200);
  std::uint32_t data = object + 0x140;
  // The cell's own address is known only once it is laid, so the link to itself is patched in
  // afterwards.
  std::uint32_t self = f.b.words({0, 0});
  f.b.memory.place32(self + 4, self);
  f.b.memory.place32(data, self);
  EXPECT_EQ(factValueList(types, fact, object, map), (std::vector<std::uint32_t>{self}));
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "D027: Deadlock in fact address list (Obj:%08X  AZ:%08X  BadAddr:%08X)\n", object, data,
                self);
  EXPECT_EQ(session.messages.back(), asciiText(expected));

  // Neither cell links to itself, so this loop is not caught at the first step as the one above
  // is. The walk goes round until 500 items are collected and then reports, which makes one
  // message for each of the two calls.
  std::uint32_t a = f.b.words({0, 0}), b = f.b.words({0, a});
  f.b.memory.place32(a + 4, b);
  f.b.memory.place32(data, a);
  std::vector<std::uint32_t> items = factValueList(types, fact, object, map);
  EXPECT_EQ(items.size(), 500u);
  EXPECT_EQ(session.messages.size(), 2u);
}

} // namespace
} // namespace cvx::debug
