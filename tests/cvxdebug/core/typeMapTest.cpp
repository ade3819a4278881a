// The type map over hand-laid descriptors: what a module's dictionary loads, the traces and
// messages, look-ups by names in any case and by number of type parameters, recursive domains,
// and damaged dictionaries and descriptors.
#include "cvxdebug/core/typeMap.h"

#include "fakeDebugHost.h"
#include "typeFixture.h"

#include <gtest/gtest.h>

namespace cvx::debug {
namespace {

using testing::fakeSession;
using testing::typeFixture;

// Checks how descriptors in debuggee memory become local descriptors that can be found by scope
// and name. A test loads a dictionary, gets back the map of that module, and looks domains up in
// it or converts single type library references. Messages collected by the session are part of the
// expected result, so a look-up that should stay silent is checked as well as one that should
// report. Session and type map share the fixture's memory, which lets a test lay out more
// descriptors before it loads them.
struct typeMapTest : ::testing::Test {
  typeFixture f;
  fakeSession session{f.b.memory};
  typeMap types{session, session.memory};
};

TEST_F(typeMapTest, aDictionaryLoadsItsDomainsIntoTheirScopes) {
  // The load count is reported at this trace level; tests that leave the level alone expect no
  // such message after a good load.
  session.trace = 50;
  scopeNameMap* map = types.loadModuleTypes(f.dictionary);
  EXPECT_EQ(types.currentScopeNameMap(), map);
  ASSERT_FALSE(session.messages.empty());
  EXPECT_EQ(session.messages.back(), u"Loaded 20 domain description"); // the null entry is not counted
  EXPECT_EQ(session.progressTexts, (std::vector<std::u16string>{u"Loading domain description ...", u""}));
  // Scope and domain names match in any case. The last argument is the wanted number of type
  // parameters, with -1 accepting any number.
  localDescriptor* shape = types.findDomainDescriptor(u"SHAPES", u"Shape", map, 0);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->kind, 11u);
  ASSERT_EQ(shape->records.size(), 2u);
  // Records are numbered from 1, like the functor numbers in debuggee values, while arguments are
  // numbered from 0.
  EXPECT_EQ(shape->record(2).name, u"circle");
  EXPECT_EQ(shape->record(1).argument(1).library->descriptor->name, u"integer");
  // In the dictionary color comes after the 0 entry, so finding it shows that a 0 entry is skipped
  // and does not end the read.
  EXPECT_EQ(types.findDomainDescriptor(u"shapes", u"color", map, -1)->valueNames,
            (std::vector<std::u16string>{u"red", u"green"}));
}

TEST_F(typeMapTest, theScopeListingAtHighTraceLevels) {
  session.trace = 5000;
  // Just two domains are loaded, so that the listing can be compared as a whole; they appear under
  // their scope in dictionary order.
  types.loadModuleTypes(f.b.dictionary({f.small, f.color}));
  std::vector<std::u16string> expected = {u"Loaded 2 domain description",
                                          u"==== list scopes ===",
                                          u"shapes",
                                          u"    small",
                                          u"    color",
                                          u"==== the end ==="};
  EXPECT_EQ(session.messages, expected);
}

TEST_F(typeMapTest, aRecursiveDomainIsReadOnce) {
  scopeNameMap* map = types.loadModuleTypes(f.dictionary);
  localDescriptor* nest = types.findDomainDescriptor(u"shapes", u"nest", map, 0);
  ASSERT_NE(nest, nullptr);
  // The argument of n is a library of nest itself, so reading nest meets nest again. Comparing
  // pointers shows that the inner reference leads to the same local descriptor and not to a second
  // copy.
  EXPECT_EQ(nest->record(1).argument(0).library->descriptor, nest);
  EXPECT_EQ(types.lookUpTypeDescriptor(f.nest), nest);
}

TEST_F(typeMapTest, genericDomainsAreFoundByTheirCountOrAny) {
  scopeNameMap* map = types.loadModuleTypes(f.dictionary);
  EXPECT_NE(types.findDomain(u"_builtIn", u"list", map, 1), nullptr);
  EXPECT_NE(types.findDomain(u"_builtIn", u"list", map, -1), nullptr);
  // The list domain has one type parameter, so asking for none does not find it. The miss leaves
  // no message, since findDomain just returns null.
  EXPECT_EQ(types.findDomain(u"_builtIn", u"list", map, 0), nullptr);
  EXPECT_NE(types.findDomain(u"_builtIn", u"integer", map, 0), nullptr);
  EXPECT_TRUE(session.messages.empty());
}

TEST_F(typeMapTest, missingScopesAndDomainsAreReported) {
  scopeNameMap* map = types.loadModuleTypes(f.dictionary);
  // A missing scope gives two messages, one for the scope and one for the domain; a missing domain
  // in a known scope gives the second alone.
  EXPECT_EQ(types.findDomainDescriptor(u"Nowhere", u"thing", map, -1), nullptr);
  EXPECT_EQ(types.findDomainDescriptor(u"shapes", u"thing", map, -1), nullptr);
  EXPECT_EQ(types.findDomain(u"", u"thing", map, -1), nullptr);
  std::vector<std::u16string> expected = {u"D001 scope 'Nowhere' not found!",
                                          u"D011 domain descr not found: Nowhere::thing\n",
                                          u"D011 domain descr not found: shapes::thing\n"};
  EXPECT_EQ(session.messages, expected);
}

TEST_F(typeMapTest, damagedDictionariesAndDescriptors) {
  session.trace = 50;
  // Kind 30 and a functor count of 5000 are both refused with a null result, and neither adds a
  // message to the list compared below.
  std::uint32_t badKind = f.b.descriptor(30, u"odd", f.shapes);
  std::uint32_t huge = f.b.descriptor(11, u"huge", f.shapes, {0, 5000});
  EXPECT_EQ(types.lookUpTypeDescriptor(badKind), nullptr);
  EXPECT_EQ(types.lookUpTypeDescriptor(huge), nullptr);
  // A dictionary that runs into unreadable memory without its end mark.
  std::uint32_t open = 0x00500000 + 0x10000 - 8;
  f.b.memory.place32(open, f.integer);
  f.b.memory.place32(open + 4, f.small);
  types.loadModuleTypes(open);
  EXPECT_EQ(session.messages,
            (std::vector<std::u16string>{u"D009 Exception during loading domain descriptors",
                                         u"Loaded 2 domain description"}));
  EXPECT_EQ(types.loadModuleTypes(f.b.dictionary({}))->scopes().size(), 0u);
  EXPECT_EQ(session.messages.back(), u"Loaded 0 domain description");
}

TEST_F(typeMapTest, eachModuleMapHoldsTheScopesFirstReadWhileItWasCurrent) {
  scopeNameMap* first = types.loadModuleTypes(f.b.dictionary({f.small}));
  scopeNameMap* second = types.loadModuleTypes(f.b.dictionary({f.integer, f.color}));
  // The scope shapes was first read by the load before, so color does not make the second map gain
  // that scope.
  EXPECT_EQ(second->find(u"shapes").size(), 0u);
  EXPECT_EQ(second->find(u"_builtin").size(), 1u);
  EXPECT_EQ(first->find(u"shapes").size(), 1u);
}

TEST_F(typeMapTest, typeLibraryReferencesOfEveryTag) {
  types.loadModuleTypes(f.dictionary);
  typeRef plain = types.convertTypeLibraryRef(f.listOfIntegers);
  ASSERT_TRUE(plain.isLibrary());
  EXPECT_EQ(plain.library->descriptor->name, u"list");
  ASSERT_EQ(plain.library->arguments.size(), 1u);
  EXPECT_EQ(plain.library->arguments[0].library->descriptor->name, u"integer");
  // The two words are a descriptor and one argument library. Adding 1 to the block's address sets
  // the tag that marks a pair, so the address has to be a multiple of four.
  std::uint32_t pairBlock = f.b.words({f.list, f.integerLib});
  typeRef pair = types.convertTypeLibraryRef(pairBlock + 1);
  EXPECT_EQ(pair.how, typeRef::form::pair);
  EXPECT_EQ(pair.library->arguments.at(0).library->descriptor->name, u"integer");
  // Both values carry tag 3 in their low two bits. The rest is 0 for the enclosing library and
  // otherwise a position counted from one: 11 = 4 * 2 + 3 is the second argument, stored as index
  // 1.
  typeRef enclosing = types.convertTypeLibraryRef(3), second = types.convertTypeLibraryRef(4 * 2 + 3);
  EXPECT_EQ(enclosing.how, typeRef::form::enclosing);
  EXPECT_EQ(second.how, typeRef::form::argument);
  EXPECT_EQ(second.argument, 1u);
  EXPECT_EQ(types.convertTypeLibraryRef(0x100 + 2).how, typeRef::form::none); // small value, no address
  EXPECT_EQ(types.convertTypeLibraryRef(0).how, typeRef::form::none);
}

TEST_F(typeMapTest, aTypeLibraryThatContainsItselfEndsWithAMessage) {
  std::uint32_t cyclic = f.b.words({f.list, 0});
  // The argument word can be filled in only once the block has an address, so it is laid out as 0
  // and then pointed back at the library.
  f.b.memory.place32(cyclic + 4, cyclic);
  typeRef r = types.convertTypeLibraryRef(cyclic);
  EXPECT_TRUE(r.isLibrary());
  ASSERT_FALSE(session.messages.empty());
  EXPECT_EQ(session.messages.front(), u"D043 Type descriptors nested too deep");
}

// A library of two parameters whose arguments both name the library itself: unfolded, the type
// would have 2^256 leaves.
std::uint32_t libraryNamingItselfTwice(typeFixture& f) {
  std::uint32_t twice = f.b.descriptor(11, u"twice", f.shapes, {2, 1, f.b.functor(u"t", {})});
  std::uint32_t library = f.b.words({twice, 0, 0});
  f.b.memory.place32(library + 4, library);
  f.b.memory.place32(library + 8, library);
  return library;
}

// A limit on depth alone would not end this in reasonable time, because two references are
// followed at each level. The exact comparison also requires that the message appears once, not
// once per branch.
TEST_F(typeMapTest, aTypeLibraryThatNamesItselfTwiceEndsWithOneMessage) {
  typeRef r = types.convertTypeLibraryRef(libraryNamingItselfTwice(f));
  ASSERT_TRUE(r.isLibrary());
  EXPECT_FALSE(r.library->arguments.empty());
  EXPECT_EQ(session.messages, std::vector<std::u16string>{u"D043 Type descriptors nested too deep"});
}

// A module load converts within one budget: once one domain's record has spent it, the next
// domain's references stay unknown, and the load reports it once.
TEST_F(typeMapTest, aModuleLoadSharesOneBudgetOfConversions) {
  std::uint32_t library = libraryNamingItselfTwice(f);
  std::uint32_t first = f.b.descriptor(11, u"first", f.shapes, {0, 1, f.b.functor(u"a", {library})});
  std::uint32_t second = f.b.descriptor(11, u"second", f.shapes, {0, 1, f.b.functor(u"b", {f.integerLib})});
  scopeNameMap* map = types.loadModuleTypes(f.b.dictionary({first, second}));
  EXPECT_EQ(session.messages, std::vector<std::u16string>{u"D043 Type descriptors nested too deep"});
  localDescriptor* loaded = types.findDomainDescriptor(u"shapes", u"second", map, -1);
  ASSERT_NE(loaded, nullptr);
  // A reference to integerLib converts well by itself, so an unknown argument here comes from the
  // budget spent on the domain before. The descriptor of second is still loaded and found by name.
  EXPECT_FALSE(loaded->record(1).argument(0).isLibrary());
  // After the load, a conversion has a budget of its own.
  EXPECT_TRUE(types.convertTypeLibraryRef(f.integerLib).isLibrary());
}

} // namespace
} // namespace cvx::debug
