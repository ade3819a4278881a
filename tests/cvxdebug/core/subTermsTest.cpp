// Sub-terms of hand-laid values: counts and parts of lists, compound terms, structs held in
// place or pointed to, `any` values and generic instances; list elements as value records; and
// cyclic lists ending with a message.
#include "cvxdebug/core/subTerms.h"

#include "cvxdebug/core/typeNames.h"
#include "fakeBrowse.h"
#include "fakeDebugHost.h"
#include "typeFixture.h"

#include <gtest/gtest.h>

namespace cvx::debug {
namespace {

using testing::fakeSession;
using testing::typeFixture;

// Checks how the parts of a value are counted, typed and located in debuggee memory. The fixture
// lays descriptors and values into one fake memory; the session wraps it, the type map reads
// through the session, and the formatter uses both, so the members have to be declared in this
// order. SetUp loads the fixture's dictionary before a test body runs. A test then makes a proxy
// from a type library, lays out a value, and compares the returned addresses with offsets worked
// out by hand.
struct subTermsTest : ::testing::Test {
  typeFixture f;
  fakeSession session{f.b.memory};
  typeMap types{session, session.memory};
  valueFormatter formatter{types, session};
  void SetUp() override { types.loadModuleTypes(f.dictionary); }

  typeProxy proxyOf(std::uint32_t library) { return typeProxy::fromDebuggee(library); }
  std::u16string typeNameOf(std::optional<typeProxy>& p) { return p ? typeText(types, *p) : u"(none)"; }
};

TEST_F(subTermsTest, lists) {
  typeProxy list = proxyOf(f.listOfIntegers);
  // The value is reached through one more word: the address passed on is that of a word which
  // holds the address of the first cell, as a variable would hold it.
  std::uint32_t empty = f.b.words({f.b.list({})});
  EXPECT_EQ(subTermCount(types, list, empty), 0u);
  EXPECT_EQ(listElementValues(nullptr, types, formatter, list, empty, u"L")->size(), 0u);

  std::uint32_t cells = f.b.list({10, 20, 30});
  std::uint32_t at = f.b.words({cells});
  EXPECT_EQ(subTermCount(types, list, at), 3u);
  std::vector<valueRecord> elements = *listElementValues(nullptr, types, formatter, list, at, u"L");
  ASSERT_EQ(elements.size(), 3u);
  // A cell is three words: functor number, element at +4, next cell at +8. The expected element
  // address is therefore cell + 4, and the walk has to follow +8 in step with the index.
  std::uint32_t cell = cells;
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Names count from one while subTermOf counts from zero, so part 0 goes with "L [1]".
    EXPECT_EQ(elements[i].name, u"L [" + decimalText(i + 1) + u"]");
    EXPECT_EQ(elements[i].valueWord, cell + 4);
    EXPECT_EQ(elements[i].display, decimalText(10 * (i + 1)));
    EXPECT_EQ(typeNameOf(elements[i].proxy), u"integer");
    subTerm part = subTermOf(types, list, at, i, false);
    EXPECT_EQ(part.valueWord, cell + 4);
    // Overwrites the cell address with the link it holds, so this read has to come after the
    // checks that use the current cell.
    f.b.memory.rawRead(cell + 8, reinterpret_cast<std::uint8_t*>(&cell), 4);
  }
  // From a register: the given word is the first cell itself.
  typeProxy inRegister = proxyOf(f.listOfIntegers);
  inRegister.inRegister = true;
  EXPECT_EQ(subTermCount(types, inRegister, cells), 3u);
  EXPECT_EQ(listElementValues(nullptr, types, formatter, inRegister, cells, u"R")->size(), 3u);
  // A shape is a compound domain but not a list, so the result is an empty optional, unlike the
  // empty vector that an empty list gives.
  typeProxy shape = proxyOf(f.b.library(f.shape));
  EXPECT_FALSE(listElementValues(nullptr, types, formatter, shape, at, u"S"));
}

TEST_F(subTermsTest, aCyclicListIsCountedUpToItsLimit) {
  std::uint32_t cell = f.b.words({1, 5, 0});
  // The link at +8 is pointed back at its own cell, so no end cell is ever met and the count stops
  // at listCellLimit.
  f.b.memory.place32(cell + 8, cell);
  typeProxy list = proxyOf(f.listOfIntegers);
  EXPECT_EQ(subTermCount(types, list, f.b.words({cell})), listCellLimit);
  EXPECT_EQ(session.messages.back(), u"D044 List too long or cyclic");
}

TEST_F(subTermsTest, compoundTermsAndStructs) {
  typeProxy shape = proxyOf(f.b.library(f.shape));
  // Functor number 1 selects point, and its arguments follow at +4 and +8. Sub-term index 1 is
  // thus the word at point + 8.
  std::uint32_t point = f.b.words({1, 3, 4});
  std::uint32_t at = f.b.words({point});
  EXPECT_EQ(subTermCount(types, shape, at), 2u);
  subTerm second = subTermOf(types, shape, at, 1, false);
  EXPECT_EQ(second.valueWord, point + 8);
  EXPECT_EQ(typeNameOf(second.proxy), u"integer");
  // Index 2 is past the two arguments of point; the answer is a sub-term without a proxy.
  EXPECT_FALSE(subTermOf(types, shape, at, 2, false).proxy);
  EXPECT_EQ(subTermCount(types, shape, f.b.words({f.b.words({0})})), 0u); // functor 0
  EXPECT_EQ(subTermCount(types, shape, f.b.words({f.b.words({3})})), 0u); // beyond the functors

  typeProxy pair = proxyOf(f.b.library(f.pair));
  // A struct with a single functor stores no functor number, so its fields start at offset 0 and
  // index 1 lies at block + 4, not at block + 8 as in a compound term.
  std::uint32_t block = f.b.words({7, 8});
  EXPECT_EQ(subTermCount(types, pair, f.b.words({block})), 2u);
  EXPECT_EQ(subTermOf(types, pair, f.b.words({block}), 1, false).valueWord, block + 4);
  // Held in place inside another struct: the block lies at the address itself.
  EXPECT_EQ(subTermOf(types, pair, block, 1, true).valueWord, block + 4);
  typeProxy packed = proxyOf(f.b.library(f.packed));
  EXPECT_EQ(subTermOf(types, packed, f.b.words({block}), 1, false).valueWord, block + 4);
}

TEST_F(subTermsTest, anyValuesHaveTheirTypeAndTheirValue) {
  typeProxy any = proxyOf(f.b.library(f.any));
  // An any value points to two words: the type library, then the value. The first part is shown as
  // a pointer, and the second takes its type from the library stored in the first.
  std::uint32_t pair = f.b.words({f.integerLib, 42});
  std::uint32_t at = f.b.words({pair});
  EXPECT_EQ(subTermCount(types, any, at), 2u);
  subTerm type = subTermOf(types, any, at, 0, false);
  EXPECT_EQ(typeNameOf(type.proxy), u"pointer");
  EXPECT_EQ(type.valueWord, pair);
  subTerm value = subTermOf(types, any, at, 1, false);
  EXPECT_EQ(typeNameOf(value.proxy), u"integer");
  EXPECT_EQ(value.valueWord, pair + 4);
}

TEST_F(subTermsTest, anArgumentOfTypeParameterZeroHasTheInstancesFirstArgumentType) {
  // box{T} = box(T) of a class of its own (read while the new module's map is current), an
  // instance box{string}.
  std::uint32_t box = f.b.descriptor(11, u"box", f.b.owner(u"boxes"), {1, 1, f.b.functor(u"box", {7})});
  types.loadModuleTypes(f.b.dictionary({box}));
  typeProxy boxOfString = proxyOf(f.b.library(box, {f.stringLib}));
  std::uint32_t at = f.b.words({f.b.words({1, f.b.text(u"hi")})});
  subTerm part = subTermOf(types, boxOfString, at, 0, false);
  EXPECT_EQ(typeNameOf(part.proxy), u"string");
  EXPECT_EQ(formatter.valueText(boxOfString, at, false, true), u"box(\"hi\")");
  EXPECT_EQ(typeText(types, boxOfString), u"boxes::box{string}");
}

TEST_F(subTermsTest, objectsAndPredicateValuesWithAnObject) {
  auto object = f.b.object(u"circle");
  typeProxy predicate = proxyOf(f.b.library(f.b.descriptor(17, u"callback", f.shapes, {0})));
  // A kind 17 value points to a code address followed by an object. The object is the one
  // sub-term, at closure + 4, and a zero object word leaves none.
  std::uint32_t closure = f.b.words({0x00401000, object.object});
  std::uint32_t at = f.b.words({closure});
  EXPECT_EQ(subTermCount(types, predicate, at), 1u);
  subTerm part = subTermOf(types, predicate, at, 0, false);
  ASSERT_TRUE(part.proxy);
  EXPECT_EQ(part.proxy->displayDomain, u"circle");
  EXPECT_EQ(part.valueWord, closure + 4);
  EXPECT_EQ(subTermCount(types, predicate, f.b.words({f.b.words({0x00401000, 0})})), 0u);
}

} // namespace
} // namespace cvx::debug
