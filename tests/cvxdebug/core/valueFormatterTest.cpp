// Value texts over hand-laid descriptors and values: numbers in every radix with range warnings,
// texts with escapes, binaries, compound terms, lists, structs, enumerations, objects, `any`, and
// the messages for damaged or unreadable data.
#include "cvxdebug/core/valueFormatter.h"

#include "fakeDebugHost.h"
#include "forwardingMemory.h"
#include "typeFixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

namespace cvx::debug {
namespace {

using testing::fakeSession;
using testing::forwardingMemory;
using testing::typeFixture;

// Reads of one address throw, as an access violation inside the debuggee's data would end a read.
class faultingMemory : public forwardingMemory {
public:
  faultingMemory(RawMemory& inner, std::uint32_t fault) : forwardingMemory(inner), fault(fault) {}
  transferStatus rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count) override {
    // Testing fault >= address first keeps the unsigned subtraction from wrapping. A read of 4
    // bytes at fault - 4 passes, since 4 < 4 is false; a read of 8 bytes from there throws.
    if (armed && fault >= address && fault - address < count) throw std::runtime_error("injected fault");
    return forwardingMemory::rawRead(address, out, count);
  }
  // Off at the start, so that descriptors can be loaded through this memory before the fault takes
  // effect.
  bool armed = false;

private:
  std::uint32_t fault;
};

// Sets up the formatter over the fixture's memory. The members build on one another in the order
// of declaration, and the dictionary is loaded before a test body runs, as the formatter needs the
// descriptors to choose a layout.
struct formatterTest : ::testing::Test {
  typeFixture f;
  fakeSession session{f.b.memory};
  typeMap types{session, session.memory};
  valueFormatter formatter{types, session};

  void SetUp() override { types.loadModuleTypes(f.dictionary); }

  // The text of the value whose word lies at a fresh address, typed by a debuggee type library.
  std::u16string textOf(std::uint32_t library, std::vector<std::uint32_t> valueWords, unsigned radix = 10) {
    // The radix stays set in the session after the call. A test that calls the formatter directly
    // gets the radix left by the last textOf unless it sets its own.
    session.displayRadix = radix;
    typeProxy p = typeProxy::fromDebuggee(library);
    // The words are laid at a new address, which is passed as the place of the value: a number
    // stands there itself, while a term or text is given by its address.
    return formatter.valueText(p, f.b.words(valueWords), false, true);
  }
  std::uint32_t lib(std::uint32_t descriptor) { return f.b.library(descriptor); }
  std::uint32_t term(std::vector<std::uint32_t> words) { return f.b.words(words); }
};

TEST_F(formatterTest, numbers) {
  // A row names its domain by a pointer to a fixture member, because the descriptor addresses
  // exist only in the running test's fixture. The limits in a range warning stay decimal in radix
  // 16 too. A one-byte domain uses the low byte and extends its sign, so FF is -1 and prints as
  // eight hex digits. Enumeration values count from 1, which makes 3 invalid for the two colours.
  struct numberCase {
    const char* what;
    std::uint32_t typeFixture::*domain;
    std::uint32_t value;
    unsigned radix;
    std::u16string expected;
  } cases[] = {
      {"smallest integer", &typeFixture::integer, 0x80000000u, 10, u"-2147483648"},
      {"smallest in octal", &typeFixture::integer, 0x80000000u, 8, u"0o20000000000"},
      {"negative in hex", &typeFixture::integer, 0xFFFFFFFEu, 16, u"0xFFFFFFFE"},
      {"negative in decimal", &typeFixture::integer, 0xFFFFFFFEu, 10, u"-2"},
      {"radix 3 without prefix", &typeFixture::integer, 5, 3, u"12"},
      {"above the range", &typeFixture::small, 15, 10, u"15 out of range [1 : 10] !"},
      {"below the range", &typeFixture::small, 0, 16, u"0x0 out of range [1 : 10] !"},
      {"size 1 holding FF", &typeFixture::tiny, 0xFF, 10, u"-1"},
      {"size 1 holding FF in hex", &typeFixture::tiny, 0xFF, 16, u"0xFFFFFFFF"},
      {"size 1 uses the low byte", &typeFixture::tiny, 0x1234507F, 10, u"127"},
      {"unsigned", &typeFixture::unsignedInt, 0xFFFFFFFFu, 10, u"4294967295"},
      {"pointer", &typeFixture::pointer, 0xAB, 10, u"0x000000AB"},
      {"character", &typeFixture::character, 'A', 10, u"'A'"},
      {"character 0", &typeFixture::character, 0, 10, u"'\\0'"},
      {"quote in a character", &typeFixture::character, '\'', 10, u"'''"},
      {"enumeration", &typeFixture::color, 2, 10, u"green()"},
      {"enumeration beyond", &typeFixture::color, 3, 10, u"invalid functor: 0x3"},
  };
  for (const numberCase& c : cases)
    EXPECT_EQ(textOf(lib(f.*c.domain), {c.value}, c.radix), c.expected) << c.what;
}

TEST_F(formatterTest, eightByteNumbers) {
  // The low word comes first, so {0, 0x80000000} is the smallest signed 64-bit number.
  std::uint32_t minimum = term({0, 0x80000000u});
  EXPECT_EQ(textOf(lib(f.integer64), {0, 0x80000000u}), u"-9223372036854775808");
  session.displayRadix = 16;
  typeProxy boxed = typeProxy::fromDebuggee(lib(f.integer64));
  // The third argument is true here because the word at the given address holds the address of the
  // eight bytes; in the check above the bytes stand there themselves.
  EXPECT_EQ(formatter.valueText(boxed, f.b.words({minimum}), true, true), u"0x8000000000000000");
  double half = 0.5;
  std::uint32_t bits[2];
  // Copies the bit pattern of the double into two words in memory order, the form in which the
  // debuggee would hold it.
  std::memcpy(bits, &half, 8);
  EXPECT_EQ(textOf(lib(f.real), {bits[0], bits[1]}), u"0.5");
}

TEST_F(formatterTest, textsAndBinaries) {
  // Holds a tab, a quote and a backslash, the three characters that have to appear escaped in the
  // expected text.
  std::uint32_t escapes = f.b.text(u"a\tb\"c\\");
  EXPECT_EQ(textOf(lib(f.string), {escapes}), u"\"a\\tb\\\"c\\\\\"");
  EXPECT_EQ(textOf(lib(f.string), {0}), u"<NULL>");
  EXPECT_EQ(textOf(lib(f.string), {0x00300000}), u"D023 Cannot read address 00300000");
  std::uint32_t eight = f.b.allocate(4);
  f.b.memory.place(eight, {'h', 'i', '\n', 0});
  EXPECT_EQ(textOf(lib(f.string8), {eight}), u"\"hi\\n\"");
  // The length word in front of the data counts its own four bytes, so 7 stands for three data
  // bytes. The second word makes room for them, and the value is the address after the length.
  std::uint32_t block = f.b.words({7, 0});
  f.b.memory.place(block + 4, {0x01, 0xAB, 0xFF});
  EXPECT_EQ(textOf(lib(f.binary), {block + 4}), u"$[01,AB,FF]");
  // With a limit of 2 the third byte is dropped without any mark that the text was cut.
  session.memory.setTextLimit(2);
  EXPECT_EQ(textOf(lib(f.binary), {block + 4}), u"$[01,AB]");
}

TEST_F(formatterTest, compoundTermsListsAndStructs) {
  // Functor number 1 selects point, and the last word, 0xFFFFFFFF, is read as -1 through the
  // integer domain.
  std::uint32_t point = term({1, 3, 0xFFFFFFFFu});
  EXPECT_EQ(textOf(lib(f.shape), {point}), u"point(3,-1)");
  EXPECT_EQ(textOf(lib(f.shape), {term({2, 9})}), u"circle(9)");
  EXPECT_EQ(textOf(lib(f.shape), {term({0})}), u"invalid functor: 0x0");
  EXPECT_EQ(textOf(f.listOfIntegers, {f.b.list({1, 2, 3})}), u"[1,2,3]");
  EXPECT_EQ(textOf(f.listOfIntegers, {f.b.list({})}), u"[]");
  // The second cell has functor 7, neither an element cell (1) nor the end (2). What was read
  // before it stays in the text, and the message takes the place of the rest.
  std::uint32_t bad = f.b.words({1, 5, f.b.words({7, 0, 0})});
  EXPECT_EQ(textOf(f.listOfIntegers, {bad}), u"[5... invalid functor in list item ...]");
  std::uint32_t broken = f.b.words({1, 5, 0x00300000});
  EXPECT_EQ(textOf(f.listOfIntegers, {broken}), u"[5... inaccessible memory in list item ...]");
  EXPECT_EQ(textOf(lib(f.pair), {term({4, 5})}), u"pair(4,5)");
  // The packed struct has two fields at offsets 0 and 4, so the third word must not show up in the
  // text.
  std::uint32_t packed = term({10, 20, 30});
  EXPECT_EQ(textOf(lib(f.packed), {packed}), u"packed(10,20)");
}

TEST_F(formatterTest, aCyclicListIsCutOnceItsChunkPositionPasses256Bytes) {
  std::uint32_t cell = f.b.words({1, 1234567, 0});
  // The cell links to itself, so the text can end only by being cut. An element adds 8 characters,
  // or 16 bytes: 16 elements make exactly 256 bytes, which is not yet past the limit, so the
  // expected text has 17.
  f.b.memory.place32(cell + 8, cell);
  std::u16string text = textOf(f.listOfIntegers, {cell});
  std::u16string expected = u"[1234567";
  while (expected.size() * 2 <= 256) expected += u",1234567";
  EXPECT_EQ(text, expected + u", ... ]");
}

TEST_F(formatterTest, nestingDeeperThan256Levels) {
  // Starts with leaf, functor 2, and wraps it 300 times in n, functor 1. The text opens 256
  // levels, puts the message where the next one would be, and still closes every bracket it
  // opened.
  std::uint32_t value = term({2});
  for (int i = 0; i < 300; ++i) value = term({1, value});
  std::u16string text = textOf(f.nestLib, {value});
  std::u16string expected;
  for (int i = 0; i < 256; ++i) expected += u"n(";
  expected += u"<!!!very deep!!!>";
  for (int i = 0; i < 256; ++i) expected += u")";
  EXPECT_EQ(text, expected);
}

TEST_F(formatterTest, faultsAndUnreadableDataBecomeMessagesInsideTheText) {
  std::uint32_t point = term({1, 3, 4});
  // The fault sits on the second argument's word, so the first argument is read and printed and
  // the message replaces just the second.
  faultingMemory faulting(f.b.memory, point + 8);
  // A second session, type map and formatter are needed, as the fixture's own read the memory
  // directly. Both sets share the same bytes, so addresses made by the fixture hold in either.
  fakeSession faultingSession(faulting);
  typeMap faultingTypes(faultingSession, faultingSession.memory);
  faultingTypes.loadModuleTypes(f.dictionary);
  faulting.armed = true;
  valueFormatter faultingFormatter(faultingTypes, faultingSession);
  typeProxy p = typeProxy::fromDebuggee(lib(f.shape));
  EXPECT_EQ(faultingFormatter.valueText(p, f.b.words({point}), false, true),
            u"point(3, D008 Exception !!! )");

  typeProxy integer = typeProxy::fromDebuggee(lib(f.integer));
  // Here the value's own address is unreadable, which gives a message in place of the whole text.
  EXPECT_EQ(formatter.valueText(integer, 0x00300000, false, true), u" D021 Inaccessible memory ");
  // A struct whose descriptor is too short to hold its functor: no local record to index.
  std::uint32_t unknown = f.b.descriptor(12, u"stranger", f.shapes, {0, 0});
  typeProxy strangers = typeProxy::fromDebuggee(lib(unknown));
  EXPECT_EQ(formatter.valueText(strangers, f.b.words({term({1})}), false, true), u" D008 Exception !!! ");
  // The library can be read but its descriptor word points to unreadable memory. A library address
  // of 0, by contrast, gives an empty text and no message.
  typeProxy nothing = typeProxy::fromDebuggee(f.b.words({0x00300000}));
  EXPECT_EQ(formatter.valueText(nothing, 0, false, true), u" D007 Descriptor is not loaded ");
  typeProxy none = typeProxy::fromDebuggee(0);
  EXPECT_EQ(formatter.valueText(none, 0, false, true), u"");
}

TEST_F(formatterTest, objectsPredicatesAndAnyValues) {
  auto object = f.b.object(u"shapes");
  EXPECT_EQ(formatter.objectText(object.object), u"<shapes 0x" + hex8(object.object) + u">");
  EXPECT_EQ(formatter.objectText(0), u"<NULL>");
  // A value of an interface domain prints as the object it refers to, with the object's class name
  // and address.
  EXPECT_EQ(textOf(lib(f.interface), {object.object}), u"<shapes 0x" + hex8(object.object) + u">");
  // A code address known to the session prints as its name; the address four bytes further on has
  // no entry and prints in hex.
  session.names[0x00401234] = u"shapes::draw";
  EXPECT_EQ(textOf(lib(f.predicate), {0x00401234}), u"shapes::draw");
  EXPECT_EQ(textOf(lib(f.predicate), {0x00401238}), u"0x00401238");
  // The stored library gives the type name in the text and also decides how the second word, 42,
  // is printed.
  std::uint32_t pair = f.b.words({f.integerLib, 42});
  EXPECT_EQ(textOf(lib(f.any), {pair}), u"@any(0x" + hex8(f.integerLib) + u" <integer>,42)");
}

} // namespace
} // namespace cvx::debug
