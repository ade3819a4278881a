// Variables located in a hand-laid frame by each access way, value records and their texts,
// texts given by the browse information in every radix, variable-argument lists, and sub-terms
// of value records.
#include "cvxdebug/core/variableAccess.h"

#include "fakeBrowse.h"
#include "fakeDebugHost.h"
#include "typeFixture.h"

#include <gtest/gtest.h>

namespace cvx::debug {
namespace {

using namespace testing;

// Checks how a variable named by the browse information is located in a stopped thread, read, and
// turned into a value record with its text and parts. SetUp lays a small stack frame in the same
// fake memory that holds the type descriptors, and fills the fake browse data with the names of
// shape's arguments. A test writes values around the frame, describes a variable by name, type and
// access way, and asks variableAccess for the record. The records then serve as input for the
// sub-term checks.
struct variableTest : ::testing::Test {
  typeFixture f;
  fakeSession session{f.b.memory};
  typeMap types{session, session.memory};
  valueFormatter formatter{types, session};
  variableAccess access{types, formatter};
  fakeThread thread;
  fakeBrowse browse;
  fakeTypeObject shapeType;
  typeExpression integerType, shapeExpression;

  void SetUp() override {
    types.loadModuleTypes(f.dictionary);
    integerType.scope = u"_builtIn", integerType.domain = u"integer";
    shapeExpression.scope = u"shapes", shapeExpression.domain = u"shape";
    // The key is a functor number counted from 1 and an argument index counted from 0, so {1, 0}
    // is the first argument of point.
    shapeType.names[{1, 0}] = u"x";
    shapeType.names[{1, 1}] = u"y";
    browse.types[{u"shapes", u"shape"}] = &shapeType;
    // Four NOP bytes: the instruction at the current position is no frame set-up, so the frame
    // address of the thread is used as it is.
    thread.ip = f.b.words({0x90909090u});
    // The frame points into the middle of the block, so that tests can write at offsets on both
    // sides of it.
    thread.frame = f.b.allocate(64) + 32;
    thread.sp = thread.frame - 16;
    thread.lower = thread.sp - 0x100, thread.upper = thread.frame + 0x100;
  }
  static accessWay way(std::uint32_t how, std::int32_t number = 0, std::vector<std::int32_t> offsets = {},
                       std::u16string image = {}) {
    accessWay w;
    w.how = how, w.number = number, w.offsets = std::move(offsets), w.image = std::move(image);
    return w;
  }
  variableInfo variable(std::u16string name, const typeExpression* type, accessWay way) {
    return {std::move(name), type, std::move(way)};
  }
};

TEST_F(variableTest, theFrameSetUpInstructionGivesTheFrameBaseFromTheStackPointer) {
  // With this instruction still to run, the frame base will be sp + 12, while the thread's frame
  // is sp + 16. The variable at -8 is therefore expected at sp + 4; going by the old frame would
  // give sp + 8.
  f.b.memory.place32(thread.ip, 0x0C246C8D); // lea ebp, [esp+0C]
  f.b.memory.place32(thread.sp + 12 - 8, 77);
  valueRecord v = access.variableValue(&thread, &browse,
                                       variable(u"X", &integerType, way(accessWay::ebpRegisterBase, -8)), 0);
  EXPECT_EQ(v.valueWord, thread.sp + 12 - 8);
  EXPECT_EQ(v.display, u"77");
  EXPECT_EQ(v.name, u"X");
}

TEST_F(variableTest, accessWays) {
  f.b.memory.place32(thread.frame - 4, 5);
  std::uint32_t block = f.b.words({0, 0, 42});
  // The slot holds block - 4, so following the offset 12 ends at block + 8, where 42 lies.
  f.b.memory.place32(thread.frame + 8, block - 4);
  thread.registers[3] = 99;
  struct wayCase {
    const char* what;
    accessWay way;
    std::u16string display;
  } cases[] = {
      {"frame base - 4", way(accessWay::ebpRegisterBase, -4), u"5"},
      {"register 6 with (8, 12): the word at frame + 8, then + 12", way(accessWay::registerBase, 6, {8, 12}),
       u"42"},
      {"in a register", way(accessWay::valueInRegister, 3), u"99"},
      {"inaccessible", way(accessWay::inaccessible), u"???"},
      {"by image", way(accessWay::valueByImage, 0, {}, u"\"it\"s\""), u"\"it\\\"s\""},
  };
  // The image row keeps its outer quotes and escapes the one inside. The inaccessible row gives
  // question marks without a read.
  for (const wayCase& c : cases)
    EXPECT_EQ(access.variableValue(&thread, &browse, variable(u"V", &integerType, c.way), 0).display,
              c.display)
        << c.what;
  // The same access way showed 5 above; without browse information the value is not shown.
  EXPECT_EQ(access
                .variableValue(&thread, nullptr,
                               variable(u"V", &integerType, way(accessWay::ebpRegisterBase, -4)), 0)
                .display,
            u"???");
  typeExpression parameter;
  // A type variable in a register is not supported: the record comes back without a proxy, and the
  // reason goes to the session's messages.
  parameter.how = typeExpression::typeVariable, parameter.variable = u"T";
  valueRecord inRegister = access.variableValue(
      &thread, &browse, variable(u"T", &parameter, way(accessWay::valueInRegister, 3)), 0);
  EXPECT_FALSE(inRegister.proxy);
  EXPECT_EQ(session.messages.back(), u"D026 Unsupport variable access: varValueInRegister ");
}

TEST_F(variableTest, imageTextsInEachRadix) {
  // In radix 16 and 8 a text that reads as a whole number is converted, with -1 widened to 64
  // bits. Leading space and a plus sign are accepted, but a trailing space makes the text no
  // number, so it is kept. Other texts are escaped, except for a pair of quotes around the whole.
  struct imageCase {
    std::u16string text;
    unsigned radix;
    std::u16string expected;
  } cases[] = {
      {u"255", 16, u"0xFF"},    {u"255", 8, u"0o377"},
      {u"255", 10, u"255"},     {u"-1", 16, u"0xFFFFFFFFFFFFFFFF"},
      {u"", 16, u"0x0"},        {u"", 10, u""},
      {u" +7", 16, u"0x7"},     {u"7 ", 16, u"7 "},
      {u"a\tb", 10, u"a\\tb"},  {u"say \"x\"", 10, u"say \\\"x\""},
      {u"\"q\"", 10, u"\"q\""}, {u"a\\b", 10, u"a\\\\b"},
  };
  for (const imageCase& c : cases) {
    session.displayRadix = c.radix;
    EXPECT_EQ(access.imageText(c.text), c.expected);
  }
}

TEST_F(variableTest, aVariableArgumentListShowsEachArgument) {
  // The second word is the number of arguments, followed by one type library for each.
  std::uint32_t arguments = f.b.words({0, 3, f.integerLib, f.stringLib, f.integerLib});
  // The slot starts with the address of that type block, and the values follow in the same order,
  // so value i is printed by library i. The variable itself has no type expression.
  std::uint32_t frameSlot = f.b.words({arguments, 1, f.b.text(u"two"), 3});
  f.b.memory.place32(thread.frame + 8, frameSlot);
  valueRecord v = access.variableValue(&thread, &browse,
                                       variable(u"...", nullptr, way(accessWay::ebpRegisterBase, 8)), 0);
  EXPECT_EQ(v.display, u"1, \"two\", 3");
  // With no argument block the list prints as an underscore.
  f.b.memory.place32(thread.frame + 8, 0);
  EXPECT_EQ(
      access.variableValue(&thread, &browse, variable(u"...", nullptr, way(accessWay::ebpRegisterBase, 8)), 0)
          .display,
      u"_");
}

TEST_F(variableTest, subTermsOfValueRecords) {
  std::uint32_t point = f.b.words({1, 3, 4});
  f.b.memory.place32(thread.frame - 8, point);
  valueRecord v = access.variableValue(
      &thread, &browse, variable(u"P", &shapeExpression, way(accessWay::ebpRegisterBase, -8)), 0);
  EXPECT_EQ(v.display, u"point(3,4)");
  // The type object comes from the browse information under the scope and domain of the type
  // expression; it supplies the names x and y for the parts below.
  EXPECT_EQ(v.type, &shapeType);
  EXPECT_EQ(access.numOfSubTerms(v), 2u);
  std::vector<valueRecord> parts = access.subTerms(&thread, &browse, v);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, u"x");
  EXPECT_EQ(parts[1].name, u"y");
  EXPECT_EQ(parts[1].display, u"4");
  // The part refers to the argument inside the term and not to a copy, so its address is point +
  // 8.
  EXPECT_EQ(parts[1].valueWord, point + 8);

  // Reads the same slot as an integer: the word that was an address before is now a plain number
  // and has no parts.
  valueRecord number = access.variableValue(
      &thread, &browse, variable(u"N", &integerType, way(accessWay::ebpRegisterBase, -8)), 0);
  EXPECT_EQ(access.numOfSubTerms(number), 0u);
  EXPECT_TRUE(access.subTerms(&thread, &browse, number).empty());
  fakeTypeObject presented;
  // A type object of this kind makes the count 1 although the value is still an integer, so the
  // count depends on the record's type object as well as on its proxy.
  presented.kind = 2;
  number.type = &presented;
  EXPECT_EQ(access.numOfSubTerms(number), 1u);
}

TEST_F(variableTest, factArguments) {
  std::uint32_t word = f.b.words({12});
  // The access way points to the frame, but the value has to come from the address passed in. An
  // inaccessible way still wins over that address, as the last check shows.
  valueRecord v = access.factArgumentValue(
      &thread, &browse, variable(u"A", &integerType, way(accessWay::ebpRegisterBase, 0)), word, 0);
  EXPECT_EQ(v.valueWord, word);
  EXPECT_EQ(v.display, u"12");
  EXPECT_EQ(access
                .factArgumentValue(&thread, &browse,
                                   variable(u"A", &integerType, way(accessWay::inaccessible)), word, 0)
                .display,
            u"???");
}

} // namespace
} // namespace cvx::debug
