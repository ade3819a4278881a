// Type texts of hand-laid domains (user, built-in, lists, lists of lists, generic instances with
// a self argument, generic interfaces), type texts by access way, generic class parameters of an
// object, and the two questions about proxies.
#include "cvxdebug/core/typeNames.h"

#include "fakeBrowse.h"
#include "fakeDebugHost.h"
#include "typeFixture.h"

#include <gtest/gtest.h>

namespace cvx::debug {
namespace {

using testing::fakeSession;
using testing::fakeThread;
using testing::typeFixture;

// Checks the texts shown for types, whether the type is given by a type library, by names, by an
// access way in a stopped thread, or by a generic parameter of an object. SetUp loads two
// dictionaries, the common one and one with generic domains, so the map of the second is current
// while the tests run. Most checks go through textOf, which wraps a library in a proxy and asks
// for its text.
struct typeNamesTest : ::testing::Test {
  typeFixture f;
  fakeSession session{f.b.memory};
  typeMap types{session, session.memory};
  valueFormatter formatter{types, session};
  // pairOf{A, B} = pairOf(A, B) and a generic interface "container{T}" of a class of their own.
  std::uint32_t generics = f.b.owner(u"generics");
  // The argument references 7 and 11 are 4 * 1 + 3 and 4 * 2 + 3, the first and second type
  // argument of an instance.
  std::uint32_t pairOf = f.b.descriptor(11, u"pairOf", generics, {2, 1, f.b.functor(u"pairOf", {7, 11})});
  std::uint32_t container = f.b.descriptor(19, u"container{T}", generics, {0, 1});
  void SetUp() override {
    types.loadModuleTypes(f.dictionary);
    types.loadModuleTypes(f.b.dictionary({pairOf, container}));
  }
  std::u16string textOf(std::uint32_t library) {
    typeProxy p = typeProxy::fromDebuggee(library);
    return typeText(types, p);
  }
};

TEST_F(typeNamesTest, typeTexts) {
  // A list type is written as its element type with a star, so a list whose element is itself a
  // list of integers ends in two stars.
  std::uint32_t listOfLists = f.b.library(f.list, {f.listOfIntegers});
  // Built-in domains and interfaces are written without their scope, unlike user domains. A tagged
  // argument cannot be turned into a type here: 3 reads as self, and 7 gives the fixed text for an
  // unsupported one. In the last row the library's descriptor word points to unreadable memory.
  struct nameCase {
    const char* what;
    std::uint32_t library;
    std::u16string expected;
  } cases[] = {
      {"a user domain", f.b.library(f.shape), u"shapes::shape"},
      {"a built-in domain", f.integerLib, u"integer"},
      {"a list", f.listOfIntegers, u"integer*"},
      {"a list of lists", listOfLists, u"integer**"},
      {"a generic instance", f.b.library(pairOf, {f.integerLib, f.stringLib}),
       u"generics::pairOf{integer,string}"},
      {"the enclosing library as an argument", f.b.library(pairOf, {f.integerLib, 3}),
       u"generics::pairOf{integer,self}"},
      {"another tagged argument", f.b.library(pairOf, {f.integerLib, 7}),
       u"generics::pairOf{integer,??? no support TL}"},
      {"a generic interface", f.b.library(container, {f.stringLib}), u"container{string}"},
      {"no descriptor", f.b.words({0x00300000}), u" D024 Unknown type (no descriptor) "},
  };
  for (const nameCase& c : cases) EXPECT_EQ(textOf(c.library), c.expected) << c.what;
  // Each argument takes its own type argument of the instance.
  typeProxy instance = typeProxy::fromDebuggee(f.b.library(pairOf, {f.integerLib, f.stringLib}));
  // The term holds functor number 1, then 5 and a text address. The first is printed as an integer
  // and the second as a string, so the two type arguments must not be mixed up.
  EXPECT_EQ(formatter.valueText(instance, f.b.words({f.b.words({1, 5, f.b.text(u"x")})}), false, true),
            u"pairOf(5,\"x\")");
  // The scope _global is left out of the text, while shapes below is kept.
  typeProxy byNames = typeProxy::byNames(u"_global", u"circle");
  EXPECT_EQ(typeText(types, byNames), u"circle");
  typeProxy scoped = typeProxy::byNames(u"shapes", u"shape");
  EXPECT_EQ(typeText(types, scoped), u"shapes::shape");
}

TEST_F(typeNamesTest, typeTextsByAccessWay) {
  fakeThread thread;
  // The offsets {4, 0} are followed one after the other: the word at register + 4 holds the
  // address of a second block, and the word at +0 of that block is the library of integer.
  thread.registers[1] = f.b.words({0, f.b.words({f.integerLib})});
  // The frame address is the second of the two words, so offset 0 from it finds the library of
  // string.
  std::uint32_t frame = f.b.words({0, f.stringLib}) + 4;
  accessWay byRegister;
  // With registerBase the number picks a register; with ebpRegisterBase below it is an offset from
  // the frame.
  byRegister.how = accessWay::registerBase, byRegister.number = 1, byRegister.offsets = {4, 0};
  EXPECT_EQ(typeTextByAccessWay(types, thread, byRegister, frame), u"integer");
  accessWay byFrame;
  byFrame.how = accessWay::ebpRegisterBase, byFrame.number = 0;
  EXPECT_EQ(typeTextByAccessWay(types, thread, byFrame, frame), u"string");
  // These two ways name no place to read a type library from, so the text is empty and not an
  // error message.
  for (std::uint32_t kind : {accessWay::valueByImage, accessWay::inaccessible}) {
    accessWay other;
    other.how = kind;
    EXPECT_EQ(typeTextByAccessWay(types, thread, other, frame), u"");
  }
}

TEST_F(typeNamesTest, genericClassParameters) {
  // The table holds a count and then a name and an offset for each parameter: Key has offset 4 and
  // leads to integer, Value has offset 8 and leads to string.
  std::uint32_t table = f.b.words({2, f.b.text(u"Key"), 4, f.b.text(u"Value"), 8});
  auto object = f.b.object(u"store{Key,Value}", {f.integerLib, f.stringLib}, table);
  EXPECT_EQ(findGenericParameter(types, u"value", object.object), f.stringLib);
  EXPECT_FALSE(findGenericParameter(types, u"other", object.object));
  EXPECT_EQ(genericParameterTypeImage(types, u"KEY", object.object), u"integer");
  // For an unknown name the image falls back to the name asked for, whereas findGenericParameter
  // returns nothing.
  EXPECT_EQ(genericParameterTypeImage(types, u"other", object.object), u"other");
  EXPECT_EQ(classNameWithParameters(types, formatter, object.object), u"store{integer,string}");
  auto plain = f.b.object(u"plain");
  EXPECT_EQ(classNameWithParameters(types, formatter, plain.object), u"plain");
  EXPECT_FALSE(findGenericParameter(types, u"Key", plain.object));
}

TEST_F(typeNamesTest, proxyQuestions) {
  EXPECT_FALSE(isValueInRegister(nullptr));
  typeProxy inRegister = typeProxy::fromDebuggee(f.integerLib);
  inRegister.inRegister = true;
  EXPECT_TRUE(isValueInRegister(&inRegister));
  EXPECT_EQ(isInterface(types, nullptr), 0);
  struct interfaceCase {
    std::uint32_t kind;
    int expected;
  } cases[] = {{10, 1}, {17, 1}, {19, 1}, {18, 0}, {6, 0}, {11, 0}};
  // Kind 17, the predicate value that carries an object, counts as an interface, but kind 18, the
  // plain predicate, does not.
  for (const interfaceCase& c : cases) {
    typeProxy p = typeProxy::fromDebuggee(f.b.library(f.b.descriptor(c.kind, u"k", f.shapes, {0, 0, 0})));
    EXPECT_EQ(isInterface(types, &p), c.expected) << c.kind;
  }
}

} // namespace
} // namespace cvx::debug
