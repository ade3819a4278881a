// The value exports as the environment calls them, over hand-laid debuggee data: variables found
// by every access way the browse records give, value records and their sub-terms as heap lists,
// proxies kept between calls (and not trusted after the type map is set up again), facts of a
// class and of an object, class parts, type texts by access way and generic parameters, and the
// library's roots.
#include "core/forwardingMemory.h"
#include "core/typeFixture.h"
#include "cvxdebug/core/localTypes.h"
#include "cvxdebug/debugExports.h"
#include "cvxdebug/exportedProvider.h"
#include "cvxdebug/libraryAttach.h"
#include "cvxdebug/proxyRecords.h"
#include "cvxkern/heap.h"
#include "fakeEnvironment.h"

#include <gtest/gtest.h>

namespace cvx::debug::testing {
namespace {

using namespace exports;
using value = debClauseInfo_interface::_variableValue_struct;
using variable = debClauseInfo_interface::_variableInfo_struct;

// Calls the library's value functions over a fake debuggee and checks the records and lists they
// return. A test lays words into the fake memory, describes a variable by a type term and an
// access way, and gets a value record for it; that record then goes into the calls for sub-terms
// and type names, and elementsOf and wordsOf unpack the lists. The type map is state that the
// library keeps between calls: it is initialised with a session, then modules are loaded into it,
// and TearDown ends it. A test that replaces the map has to repeat those steps in that order.
struct element {
  std::u16string name, display;
  std::uint32_t valueWord;
  bool operator==(const element&) const = default;
};

// The elements of a result list of value records; the list must end with its end cell.
std::vector<element> elementsOf(const TCvxListItem* list) {
  std::vector<element> out;
  // A cell with functor 1 holds an element and a next pointer; functor 2 marks the end. The loop
  // also stops at a null pointer or another functor, and the check after it then fails, so a
  // broken list is told apart from an empty one.
  for (; list && list->functor == 1; list = list->next) {
    const auto* record = reinterpret_cast<const value*>(list->element);
    out.push_back({record->name, record->display, record->valueWord});
  }
  EXPECT_TRUE(list && list->functor == 2) << "the list has no end cell";
  return out;
}

// Same walk as elementsOf for lists whose elements are plain words, such as addresses; an empty
// list is still one end cell, not null.
std::vector<std::uint32_t> wordsOf(const TCvxListItem* list) {
  std::vector<std::uint32_t> out;
  for (; list && list->functor == 1; list = list->next) out.push_back(list->element);
  EXPECT_TRUE(list && list->functor == 2) << "the list has no end cell";
  return out;
}

struct valueExportsTest : ::testing::Test {
  typeFixture f;
  // Reads through to the memory inside f, so f has to be declared before it and outlive it.
  exportedProvider provider{std::make_unique<forwardingMemory>(f.b.memory)};
  fakeSession session;
  fakeThread thread;
  recordingBrowse browse;
  fakeTypeObject shapeType;
  termBuilder terms;
  // A deque, because variableOf hands out the address of its last element and push_back on a deque
  // leaves earlier elements where they are. A vector could move them.
  std::deque<variable> variables;
  std::uint32_t frame = 0;
  void* map = nullptr;
  // These initialisers use terms, which therefore has to be declared above them.
  const languageTerm* integer = terms.typeName(u"_builtIn", 0, u"integer", 0);
  const languageTerm* shape = terms.typeName(u"shapes", 0, u"shape", 0);

  void SetUp() override {
    session.provider = &provider;
    thread.ip = f.b.words({0x90909090u});
    // The frame base lies in the middle of a 64-byte block, so tests can place words from frame -
    // 32 up to frame + 28.
    frame = f.b.allocate(64) + 32;
    thread.frame = frame, thread.sp = frame - 16;
    // Entry 1 is the upper end of the thread's stack and entry 2 the lower end. The frame's block
    // lies between them, so variables in the frame count as stack variables until a test moves a
    // bound.
    thread.stack[1] = frame + 0x100, thread.stack[2] = frame - 0x100;
    // Alternative 1 is the one a block starting with the word 1 selects, as in {1, 3, 4}; its two
    // arguments get the names x and y.
    shapeType.alternatives[1].names = {{0, u"x"}, {1, u"y"}};
    browse.types[{u"shapes", u"shape"}] = &shapeType;
    dbg_InitializeTypeMap(&session);
    map = dbg_LoadModuleTypesEx(&session, f.dictionary);
  }
  // Also runs after tests that have already terminated the map themselves, so terminating twice
  // has to be allowed.
  void TearDown() override { dbg_TerminateTypeMap(); }

  const variable* variableOf(const char16_t* name, const languageTerm* type, const languageTerm* way) {
    variables.push_back({name, type, 0, 0, way});
    return &variables.back();
  }
  value* valueOf(const char16_t* name, const languageTerm* type, const languageTerm* way) {
    return dbg_GetVarValue(&session, &thread, &browse, variableOf(name, type, way), 0);
  }
};

TEST_F(valueExportsTest, variablesByEveryAccessWay) {
  f.b.memory.place32(frame - 8, 77);
  std::uint32_t block = f.b.words({0, 0, 42});
  // The way starts at register 6, which stands for the frame base here. The word at frame + 8 is
  // block - 4, and adding 12 gives block + 8, where 42 lies. The odd start shows that the last
  // offset is added to the loaded word and not loaded through again.
  f.b.memory.place32(frame + 8, block - 4);
  thread.registers[3] = 99;
  // For a variable in memory the expected valueWord is its address; for one in a register it is
  // the register's content, 99, since there is no address to give.
  struct wayCase {
    const char* what;
    const languageTerm* way;
    std::u16string display;
    std::uint32_t valueWord;
    _builtIn_class::boolean inRegister;
  } cases[] = {
      {"frame base - 8", terms.frameOffset(-8), u"77", frame - 8, _builtIn_class::false_},
      {"register 6, then offsets 8 and 12", terms.registerBase(6, {8, 12}), u"42", block + 8,
       _builtIn_class::false_},
      {"in register 3", terms.valueInRegister(3), u"99", 99, _builtIn_class::true_},
  };
  for (const wayCase& c : cases) {
    value* v = valueOf(u"V", integer, c.way);
    EXPECT_EQ(std::u16string(v->name), u"V") << c.what;
    EXPECT_EQ(std::u16string(v->display), c.display) << c.what;
    EXPECT_EQ(v->valueWord, c.valueWord) << c.what;
    ASSERT_NE(v->proxy, nullptr) << c.what;
    EXPECT_EQ(std::u16string(dbg_GetTypeName(v->proxy)), u"integer") << c.what;
    EXPECT_EQ(dbg_IsValueInRegisterByProxy(v->proxy), c.inRegister) << c.what;
  }
  EXPECT_EQ(dbg_IsValueInRegisterByProxy(nullptr), _builtIn_class::false_);

  // The way carries the text itself, so there is no storage to describe and the proxy is null. The
  // tab character is shown as a backslash and a t.
  value* image = valueOf(u"T", integer, terms.byImage(u"a\tb"));
  EXPECT_EQ(std::u16string(image->display), u"a\\tb");
  EXPECT_EQ(image->proxy, nullptr);
  value* hidden = valueOf(u"H", integer, terms.inaccessible());
  EXPECT_EQ(std::u16string(hidden->display), u"???");

  // The session's current thread, and none.
  session.thread = &thread;
  EXPECT_EQ(std::u16string(
                dbg_GetVariableValue(&session, &browse, variableOf(u"X", integer, terms.frameOffset(-8)), 0)
                    ->display),
            u"77");
  session.thread = nullptr;
  EXPECT_EQ(std::u16string(
                dbg_GetVariableValue(&session, &browse, variableOf(u"X", integer, terms.frameOffset(-8)), 0)
                    ->display),
            u"???");
  EXPECT_EQ(std::u16string(dbg_GetVarValue(&session, &thread, &browse, nullptr, 0)->display), u"???");
}

TEST_F(valueExportsTest, subTermsOfCompoundsAndLists) {
  std::uint32_t point = f.b.words({1, 3, 4});
  // A compound is held by reference: the variable's word is the address of the block, which is why
  // the sub-terms lie at point + 4 and point + 8, behind the functor word.
  f.b.memory.place32(frame - 4, point);
  value* s = valueOf(u"S", shape, terms.frameOffset(-4));
  EXPECT_EQ(s->type, &shapeType);
  EXPECT_EQ(dbg_GetNumOfSubTerms(&session, s), 2u);
  EXPECT_EQ(elementsOf(dbg_GetSubTerms(&session, &browse, s)),
            (std::vector<element>{{u"x", u"3", point + 4}, {u"y", u"4", point + 8}}));

  std::uint32_t list = f.b.list({5, 6});
  f.b.memory.place32(frame - 12, list);
  const languageTerm* listOfIntegers =
      terms.typeApplication(terms.typeName(u"_builtIn", 0, u"list", 1), {integer});
  value* l = valueOf(u"L", listOfIntegers, terms.frameOffset(-12));
  EXPECT_EQ(dbg_GetNumOfSubTerms(&session, l), 2u);
  std::uint32_t second = 0;
  // A list cell is the functor, the element at + 4 and the next cell's address at + 8. The second
  // cell's address is read from there to work out where element 2 has to lie.
  f.b.memory.rawRead(list + 8, reinterpret_cast<std::uint8_t*>(&second), 4);
  EXPECT_EQ(elementsOf(dbg_GetSubTerms(&session, &browse, l)),
            (std::vector<element>{{u"L [1]", u"5", list + 4}, {u"L [2]", u"6", second + 4}}));
  EXPECT_EQ(std::u16string(dbg_GetTypeName(l->proxy)), u"integer*");

  // A generic domain applied to two arguments.
  std::uint32_t pairOf =
      f.b.descriptor(11, u"pairOf", f.b.owner(u"generics"), {2, 1, f.b.functor(u"pairOf", {7, 11})});
  dbg_TerminateTypeMap(); // a module of its own, read into a fresh type map
  dbg_InitializeTypeMap(&session);
  dbg_LoadModuleTypesEx(&session, f.b.dictionary({f.integer, f.string, pairOf}));
  // Functor 1, the integer 8 and the address of a text. The descriptor gives the two fields as 7
  // and 11; in the form 4 * (n + 1) + 3 these are type arguments 0 and 1, so the fields show as an
  // integer and a string.
  std::uint32_t both = f.b.words({1, 8, f.b.text(u"s")});
  f.b.memory.place32(frame - 16, both);
  value* p = valueOf(u"P",
                     terms.typeApplication(terms.typeName(u"generics", 0, u"pairOf", 2),
                                           {integer, terms.typeName(u"_builtIn", 0, u"string", 0)}),
                     terms.frameOffset(-16));
  EXPECT_EQ(std::u16string(dbg_GetTypeName(p->proxy)), u"generics::pairOf{integer,string}");
  EXPECT_EQ(std::u16string(p->display), u"pairOf(8,\"s\")");

  // A value without sub-terms gives the end cell alone; a type object of presentation kind 2 has
  // one sub-term whatever the value.
  f.b.memory.place32(frame - 8, 1);
  value* plain = valueOf(u"I", integer, terms.frameOffset(-8));
  EXPECT_EQ(elementsOf(dbg_GetSubTerms(&session, &browse, plain)), std::vector<element>{});
  fakeTypeObject presented;
  presented.kind = 2;
  // The count follows the type object that the record holds at the time of the call, so changing
  // it in an existing record is enough.
  plain->type = &presented;
  EXPECT_EQ(dbg_GetNumOfSubTerms(&session, plain), 1u);
  EXPECT_EQ(dbg_GetNumOfSubTerms(&session, nullptr), 0u);
  EXPECT_EQ(elementsOf(dbg_GetSubTerms(&session, &browse, nullptr)), std::vector<element>{});
}

TEST_F(valueExportsTest, theTypeObjectsExpressionAndArgumentNamesComeFromTheEnvironment) {
  // "figure" is a synonym whose type object gives the expression shapes::shape.
  fakeTypeObject figure;
  // The library takes this expression in place of the synonym's own name, so the value is read,
  // and its type named, as shapes::shape.
  figure.own = shape;
  browse.types[{u"shapes", u"figure"}] = &figure;
  std::uint32_t circle = f.b.words({2, 9});
  f.b.memory.place32(frame - 4, circle);
  value* v = valueOf(u"F", terms.typeName(u"shapes", 0, u"figure", 0), terms.frameOffset(-4));
  EXPECT_EQ(std::u16string(v->display), u"circle(9)");
  EXPECT_EQ(std::u16string(dbg_GetTypeName(v->proxy)), u"shapes::shape");
  // The first word of circle is 2, so the names come from alternative 2, which SetUp leaves
  // without any.
  shapeType.alternatives[2].names = {{0, u"radius"}};
  value* s = valueOf(u"S", shape, terms.frameOffset(-4));
  EXPECT_EQ(elementsOf(dbg_GetSubTerms(&session, &browse, s)),
            (std::vector<element>{{u"radius", u"9", circle + 4}}));
}

TEST_F(valueExportsTest, proxiesOutliveTheCallButNotTheTypeMap) {
  // An object of a generic class whose parameter Key is integer; its fact argument of type @Key.
  std::uint32_t table = f.b.words({1, f.b.text(u"@Key"), 4});
  // The parameter table holds a count and then a name and an offset for each parameter. Offset 4
  // leads to the object's first given library, here integer, and that is how @Key gets its type.
  auto object = f.b.object(u"store{Key}", {f.integerLib}, table);
  std::uint32_t argument = f.b.words({5});
  value* byParameter = dbg_GetFactArgumentValue(
      &session, &browse, variableOf(u"A", terms.typeVariable(u"@Key"), terms.frameOffset(0)), argument,
      object.object);
  EXPECT_EQ(std::u16string(byParameter->display), u"5");
  f.b.memory.place32(frame - 4, f.b.words({1, 3, 4}));
  value* byName = valueOf(u"S", shape, terms.frameOffset(-4));
  EXPECT_EQ(std::u16string(dbg_GetTypeName(byName->proxy)), u"shapes::shape");

  dbg_TerminateTypeMap();
  // No module is loaded into the new map, so shapes::shape is unknown to it.
  dbg_InitializeTypeMap(&session);
  // A proxy from the debuggee's type library resolves again; one that held only a reference of the
  // old map has none now.
  EXPECT_EQ(std::u16string(dbg_GetTypeName(byParameter->proxy)), u"integer");
  EXPECT_EQ(std::u16string(dbg_GetTypeName(byName->proxy)), u"");
  EXPECT_EQ(dbg_GetNumOfSubTerms(&session, byName), 0u);
  // A null proxy gives an empty text, not a null pointer.
  EXPECT_EQ(dbg_GetTypeName(nullptr)[0], u'\0');
}

TEST_F(valueExportsTest, anyValuesShowTheirTypeLibraryByName) {
  // A value of type any is a pair: the address of its type library, then the value itself. Its two
  // sub-terms come in that order.
  std::uint32_t pair = f.b.words({f.integerLib, 12});
  f.b.memory.place32(frame - 4, pair);
  value* a = valueOf(u"A", terms.typeName(u"_builtIn", 0, u"any", 0), terms.frameOffset(-4));
  const TCvxListItem* parts = dbg_GetSubTerms(&session, &browse, a);
  ASSERT_EQ(parts->functor, 1u);
  const auto* library = reinterpret_cast<const value*>(parts->element);
  ASSERT_NE(library->proxy, nullptr);
  EXPECT_EQ(std::u16string(library->proxy->scope), u"_builtIn");
  EXPECT_EQ(std::u16string(dbg_GetTypeName(library->proxy)), u"pointer");
  dbg_TerminateTypeMap(); // by names, it resolves only where a map knows the domain
  EXPECT_EQ(std::u16string(dbg_GetTypeName(library->proxy)), u"");
  // This record was made before the map was terminated; its text is already in it and needs no
  // type any more.
  const auto* held = reinterpret_cast<const value*>(parts->next->element);
  EXPECT_EQ(std::u16string(held->display), u"12");
}

TEST_F(valueExportsTest, anInlineValueInTheStackIsReachedThroughItsWord) {
  // boxed = an inline pair; in the thread's stack its word points to the pair's block.
  std::uint32_t pairLib = f.b.library(f.pair);
  std::uint32_t boxed =
      f.b.descriptor(23, u"boxed", f.b.owner(u"boxes"), {0, 1, f.b.functor(u"boxed", {pairLib})});
  // Loaded beside the fixture's module and not into a fresh map, as the boxed pair still needs the
  // types of shapes.
  dbg_LoadModuleTypesEx(&session, f.b.dictionary({boxed}));
  std::uint32_t block = f.b.words({3, 4});
  f.b.memory.place32(frame - 8, block);
  const languageTerm* type = terms.typeName(u"boxes", 0, u"boxed", 0);
  session.thread = &thread; // sub-terms are taken in the session's current thread
  value* inStack = valueOf(u"B", type, terms.frameOffset(-8));
  EXPECT_EQ(std::u16string(dbg_GetTypeName(inStack->proxy)), u"shapes::pair");
  // Leaves the names out, since this test is about where the parts are read from and what they
  // show.
  auto partsOf = [&](value* v) {
    std::vector<std::pair<std::u16string, std::uint32_t>> parts;
    for (const element& e : elementsOf(dbg_GetSubTerms(&session, &browse, v)))
      parts.emplace_back(e.display, e.valueWord);
    return parts;
  };
  using parts = std::vector<std::pair<std::u16string, std::uint32_t>>;
  EXPECT_EQ(partsOf(inStack), (parts{{u"3", block}, {u"4", block + 4}}));
  // Outside the stack the value lies in place.
  thread.stack[2] = frame - 4;
  f.b.memory.place32(frame - 4, 6);
  // Read in place, the pair's first word is the one at frame - 8, which still holds the address of
  // block: 5244204 is 0x50052C. The text therefore depends on what has been allocated before
  // block, and a change to the fixture's layout changes it.
  EXPECT_EQ(partsOf(valueOf(u"B", type, terms.frameOffset(-8))),
            (parts{{u"5244204", frame - 8}, {u"6", frame - 4}}));
}

TEST_F(valueExportsTest, typeTextsByAccessWayAndGenericParameters) {
  // The way leads to a word that holds the address of a type library, not a value; the call gives
  // the name of that type. An image or an inaccessible way leads to no such word and gives an
  // empty text.
  f.b.memory.place32(frame - 20, f.integerLib);
  auto byWay = [&](const languageTerm* way) {
    return std::u16string(dbg_GetTypeName_byTypeLibraryAccess(
        &session, &thread, static_cast<const fileInfoStream_interface::_varAccessWay_struct*>(way), frame));
  };
  EXPECT_EQ(byWay(terms.frameOffset(-20)), u"integer");
  EXPECT_EQ(byWay(terms.registerBase(6, {-20})), u"integer");
  EXPECT_EQ(byWay(terms.byImage(u"1")), u"");
  EXPECT_EQ(byWay(terms.inaccessible()), u"");

  std::uint32_t table = f.b.words({2, f.b.text(u"Key"), 4, f.b.text(u"Value"), 8});
  auto object = f.b.object(u"store{Key,Value}", {f.integerLib, f.stringLib}, table);
  // The table spells the name "Value", so finding it by "VALUE" shows that case is ignored. An
  // unknown name gives null.
  auto* library = dbg_GetGenericClassParameterTypeLibrary(&session, u"VALUE", object.object);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(reinterpret_cast<const localTypeLibrary*>(library)->descriptor->name, u"string");
  EXPECT_EQ(dbg_GetGenericClassParameterTypeLibrary(&session, u"other", object.object), nullptr);

  value* s = valueOf(u"S", shape, terms.frameOffset(-4));
  // The name shapes within the scope shapes counts as an interface, while shape in the same scope
  // does not. Just the proxies matter here, so no value is placed at frame - 4.
  value* i = valueOf(u"I", terms.typeName(u"shapes", 0, u"shapes", 0), terms.frameOffset(-4));
  EXPECT_EQ(Roz7iruzezu::TLproxy::IsInterface(s->proxy), 0);
  EXPECT_EQ(Roz7iruzezu::TLproxy::IsInterface(i->proxy), 1);
  EXPECT_EQ(Roz7iruzezu::TLproxy::IsInterface(nullptr), 0);
}

struct factExportsTest : valueExportsTest {
  fakeFactInfo fact;
  void SetUp() override {
    // The base must run first: it sets up the memory, the session and the type map that the module
    // below is loaded into. The later load replaces the handle in map with that of the new module.
    valueExportsTest::SetUp();
    // facts "stored" of the class "stock" (a module of its own): items, a chain at data offset
    // 0x40; count, a single integer at 0x44.
    std::uint32_t facts =
        f.b.descriptor(16, u"stored", f.b.owner(u"stock"),
                       {0x100, 2, f.b.factRecord(u"items", 3, 0x40, {f.integerLib, f.integerLib}),
                        f.b.factRecord(u"count", 2, 0x44, {f.integerLib})});
    map = dbg_LoadModuleTypesEx(&session, f.b.dictionary({f.integer, facts}));
    fact.klass.text = u"stock", fact.facts.text = u"stored";
  }
};

TEST_F(factExportsTest, factAddressesAndValues) {
  fact.index = 1;
  // Without an object the result is the fact's own offset, 0x44. With one, the 0x100 from the
  // facts' descriptor is added as well, giving object + 0x144.
  EXPECT_EQ(dbg_GetFactAddressAZ2(&session, &fact, 0, map), 0x44u);
  EXPECT_EQ(dbg_GetFactAddressAZ2(&session, &fact, 0x00600000, map), 0x00600000u + 0x100 + 0x44);
  EXPECT_EQ(dbg_GetFactDataAddress(&session, &fact, 0), 0x44u);
  // A context that names no scope-name map of the type map leaves the current one.
  EXPECT_EQ(dbg_GetFactAddressAZ2(&session, &fact, 0, &fact), 0x44u);
  EXPECT_EQ(dbg_GetFactAddressAZ2(&session, nullptr, 0, map), 0u);

  fact.index = 0;
  std::uint32_t object = f.b.allocate(0x200);
  // The second word of a cell is the link, and 0 ends the chain. The cells are made from last to
  // first because each needs the address of the one after it.
  std::uint32_t third = f.b.words({0, 0}), second = f.b.words({0, third}), first = f.b.words({0, second});
  // The head of the chain for items lies at 0x100 + 0x40 in the object.
  f.b.memory.place32(object + 0x140, first);
  TObjectFact ofObject{object, &fact};
  EXPECT_EQ(wordsOf(dbg_ObjectGetFactValuesAddrEx(&session, &ofObject, map)),
            (std::vector<std::uint32_t>{first, second, third}));
  EXPECT_EQ(wordsOf(dbg_GetFactAddrValuesEx(&session, &fact, map)), std::vector<std::uint32_t>{});
  EXPECT_EQ(wordsOf(dbg_ObjectGetFactValuesAddrEx(&session, nullptr, map)), std::vector<std::uint32_t>{});

  // ofObject refers to this same fact, so the change reaches it without building it again.
  fact.index = 1, fact.mode = 4;
  f.b.memory.place32(object + 0x144, 7);
  // The single fact gives its word, 7, as the element, where the chain gave the addresses of its
  // cells.
  EXPECT_EQ(wordsOf(dbg_ObjectGetFactValuesAddrEx(&session, &ofObject, map)), std::vector<std::uint32_t>{7});

  fact.klass.text = u"nowhere";
  // An unknown class gives address 0 and a message to the session, not a failure of the call.
  EXPECT_EQ(dbg_GetFactDataAddress(&session, &fact, 0), 0u);
  ASSERT_FALSE(session.messages.empty());
  EXPECT_EQ(session.messages.back(), u"D011 domain descr not found: nowhere::stored\n");
}

TEST_F(valueExportsTest, classPartsOfAnObjectShareOneEmptyList) {
  // Builds a class record whose ninth word leads to its parts: the class's own size, the number of
  // bases, and for each base the address of a word that holds the base's record.
  auto classRecord = [&](std::uint32_t ownSize, const std::vector<std::uint32_t>& bases) {
    std::vector<std::uint32_t> parts = {ownSize, static_cast<std::uint32_t>(bases.size())};
    for (std::uint32_t base : bases) parts.push_back(f.b.words({base}));
    return f.b.words({0, 0, 0, 0, 0, 0, 0, 0, f.b.words(parts), 0});
  };
  auto o = f.b.object(u"thing", {0, 0, 0});
  // The + 12 points behind the class record's address, so that address is found 4 bytes before
  // info.
  std::uint32_t info = f.b.words({0, 0, classRecord(12, {classRecord(8, {})}), 0}) + 12;
  // The object's first word points 4 bytes into a block, so the word before the address it holds
  // leads on to {0, 0, info}.
  f.b.memory.place32(o.object, f.b.words({f.b.words({0, 0, info}), 0}) + 4);

  std::vector<std::uint32_t> addresses;
  std::vector<const TCvxListItem*> lists;
  for (std::uint32_t word : wordsOf(dbg_ObjectGetSubObjects(&session, o.object))) {
    const auto* part = reinterpret_cast<const CVX::Debugger::RObjectRec*>(word);
    addresses.push_back(part->address);
    lists.push_back(part->parts);
  }
  // The object itself comes first. Its class has an own size of 12, so the base part starts at
  // object + 12; the base's size of 8 moves nothing, as no part follows it.
  EXPECT_EQ(addresses, (std::vector<std::uint32_t>{o.object, o.object + 12}));
  ASSERT_EQ(lists.size(), 2u);
  // Compares the pointers, not the contents: both records have to refer to the very same end cell.
  EXPECT_EQ(lists[0], lists[1]);
  EXPECT_EQ(lists[0]->functor, 2u);
  EXPECT_EQ(wordsOf(dbg_ObjectGetSubObjects(&session, 0)), std::vector<std::uint32_t>{});
}

TEST_F(valueExportsTest, localReferencesCrossTheBoundaryAsTaggedWords) {
  typeMapState& state = persistentTypeMap(&session);
  localTypeLibrary* library = state.types.newLibrary(nullptr);
  const typeRef forms[] = {typeRef::of(library),
                           typeRef::of(library, typeRef::form::pair),
                           typeRef::of(library, typeRef::form::instance),
                           typeRef{typeRef::form::enclosing, nullptr, 0},
                           typeRef{typeRef::form::argument, nullptr, 2},
                           typeRef{}};
  for (const typeRef& r : forms) {
    // A reference has to come back with the same form, library and argument after being packed
    // into one word.
    const typeRef back = decodeTypeRef(state.types, encodeTypeRef(r));
    EXPECT_EQ(back.how, r.how) << static_cast<int>(r.how);
    EXPECT_EQ(back.library, r.library) << static_cast<int>(r.how);
    EXPECT_EQ(back.argument, r.argument) << static_cast<int>(r.how);
  }
  // Argument n is packed as 4 * (n + 1) + 3, so argument 2 gives 15, and arguments 0 and 1 give 7
  // and 11.
  EXPECT_EQ(encodeTypeRef(typeRef{typeRef::form::argument, nullptr, 2}), 4u * 3 + 3);
  // This library was not made by the map, so decoding its address gives no reference. Decoding
  // thus checks that the map knows a library before handing out a pointer to it.
  localTypeLibrary elsewhere;
  EXPECT_EQ(decodeTypeRef(state.types, encodeTypeRef(typeRef::of(&elsewhere))).how, typeRef::form::none);

  // A record keeps its local reference only for the map that made it.
  Roz7iruzezu::TLproxy* record = exportProxy(typeProxy::fromLocal(typeRef::of(library)), state, &session);
  EXPECT_TRUE(importProxy(*record, state).resolved);
  // Flipping one bit is enough to make the stamp differ from the map's, whatever its value; the
  // record then counts as coming from another map.
  record->typeMapStamp ^= 1;
  EXPECT_FALSE(importProxy(*record, state).resolved);
}

TEST(debugLibrary, itsRootsAreRegisteredWhileItIsLoaded) {
  // Taken while the library is attached, so the test compares with this count and not a fixed
  // number, as other root ranges may be registered too.
  const std::uint32_t loaded = kernel::RootRangeCount();
  detachLibrary();
  EXPECT_EQ(kernel::RootRangeCount(), loaded - 1);
  // Detaching takes away exactly one range. Attaching again puts it back, which later tests in the
  // same process rely on.
  attachLibrary();
  EXPECT_EQ(kernel::RootRangeCount(), loaded);
}

} // namespace
} // namespace cvx::debug::testing
