// The object-class records of small classes with objects, read back with the mingw-w64 objdump:
// the 40-byte class descriptor's object fields, the descriptor information in ".data", the thunk
// initialisation with its nested records, virtual-table images with the main virtual table one
// word into the first, the table of their pointers, view descriptors with their header and array,
// class parameters, and the thunks and generated predicates in ".text".
#include "cvxc/Generation/DataGeneration/classStructures.h"
#include "objectClassFixture.h"
#include "runTimeDataFixture.h"

#include <regex>

namespace cvx::compiler::Generation::testing {
namespace {

using namespace eTree;
using eTree::testing::at;
using eTree::testing::caughtInternalError;

class objectClassEmissionTest : public runTimeDataTestOn<objectClassScopes> {
protected:
  // The relocations of the section as "offset target" lines.
  std::string relocations(const std::string& section) {
    std::istringstream lines(objdump("-r -j '" + section + "'"));
    std::string all;
    std::regex entry("^([0-9a-f]{8}) dir32 +(.*)$");
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (std::regex_match(line, m, entry)) all += m[1].str().substr(4) + " " + m[2].str() + "\n";
    }
    return all;
  }
  std::string disassembly() { return objdump("-d -M intel -j .text"); }
  static std::string text(std::u16string_view t) { return platform::utf16ToUtf8(t); }
};

TEST_F(objectClassEmissionTest, aClassWithThreeImagesWritesItsRecordsInOrder) {
  // a supports b (supporting object) and d; the implementation also supports e: views a@0 b@0
  // object@0 d@4 e@8, images [0: o pb pd pa pe] [4: pd-4] [8: pe-8].
  auto* object = iface(u"object", {}, {u"o"});
  auto* b = iface(u"b", {object}, {u"pb"});
  auto* d = iface(u"d", {}, {u"pd"});
  auto* e = iface(u"e", {}, {u"pe"});
  auto* a = iface(u"a", {b, d}, {u"pa"});
  eClassImplementationScope* c = objectClass(u"c", a, {e});
  prepare(c);
  c->objectSize(20); // the 12-byte header and 8 bytes of facts
  classStructures::generate_ClassStructures(*c);
  ASSERT_EQ(messageMgr::recordedMessages().size(), 0u) << recordedMessageTexts();

  // Descriptor (40 bytes) 0x00; thunk initialisation 0x28; images 0x30 (24 bytes), 0x48, 0x50;
  // table 0x58; views a, b, object, d, e at 0x64 + 16i; header 0xb4; array 0xc0; texts 0xd8.
  std::string bytes = hex("CVXClass");
  EXPECT_EQ(bytes.substr(0, 8), words({2}));
  EXPECT_EQ(bytes.substr(56, 24), words({0, 0x28, 0x18}))
      << "no object domain; thunk initialisation; the getter after the two 12-byte image thunks";
  EXPECT_EQ(bytes.substr(0x28 * 2, 16), words({20, 0})) << "own size, no inherited class";
  EXPECT_EQ(bytes.substr(0x30 * 2, 8), words({0x64})) << "image 0 names view a";
  EXPECT_EQ(bytes.substr(0x48 * 2, 8), words({0x94})) << "image 1 names view d";
  EXPECT_EQ(bytes.substr(0x50 * 2, 8), words({0xa4})) << "image 2 names view e";
  EXPECT_EQ(bytes.substr(0x58 * 2, 24), words({0x34, 0x4c, 0x54})) << "each image + 4";
  EXPECT_EQ(bytes.substr(0x64 * 2, 160),
            words({0, 0, 0xc0, 0, 0, 0, 0xc0, 0, 0, 0, 0xc0, 0, 0, 4, 0xc0, 0, 0, 8, 0xc0, 0}))
      << "interface, offset, array, no argument libraries";
  EXPECT_EQ(bytes.substr(0xb4 * 2, 24), words({0, 0, 0})) << "no class parameters, offset 0, -> class";
  EXPECT_EQ(bytes.substr(0xc0 * 2, 48), words({5, 0x64, 0x74, 0x84, 0x94, 0xa4}));

  std::string r = relocations("CVXClass");
  for (const char* expected :
       {"0020 CVXClass\n", "0024 .text\n", "0030 CVXClass\n", "0048 CVXClass\n", "0058 CVXClass\n",
        "0064 interface$a\n", "006c CVXClass\n", "0074 interface$b\n", "0084 interface$object\n",
        "0094 interface$d\n", "00a4 interface$e\n", "00bc class$c\n", "00c4 CVXClass\n"})
    EXPECT_NE(r.find(expected), std::string::npos) << expected << r;
  // Image 0's slots are the methods themselves; the other images' go through thunks in .text.
  for (const char* slot : {"0034 ", "0038 ", "003c ", "0040 ", "0044 "}) {
    std::size_t at = r.find(slot);
    ASSERT_NE(at, std::string::npos) << slot << r;
    EXPECT_NE(r.substr(at + 5, r.find('\n', at) - at - 5), ".text") << slot << r;
  }
  for (const char* slot : {"004c .text\n", "0054 .text\n"})
    EXPECT_NE(r.find(slot), std::string::npos) << slot << r;
  std::string symbols = objdump("-t");
  EXPECT_NE(symbols.find("0x00000034 class$c$vtable$"), std::string::npos) << symbols;

  EXPECT_EQ(hex(".data"), words({0, 0})) << "size completed at start-up, no finaliser";
  std::string code = disassembly();
  for (const char* instruction :
       {"add    DWORD PTR [esp+0x4],0xfffffffc", "add    DWORD PTR [esp+0x4],0xfffffff8", "mov    ecx,0x3",
        "add    eax,0x8"})
    EXPECT_NE(code.find(instruction), std::string::npos) << instruction << "\n" << code;
}

TEST_F(objectClassEmissionTest, thunksIntoAnInheritedClassAreBookedPerPredicateBeforeTheImages) {
  // Images [0: p q~ r] [4: p-4 q~ r-4]; q comes from class base. The code also calls q and a
  // constructor of base directly.
  auto [p, q, base, c, data] = makeClassInheritingOnePredicate();
  data.addFreeThunk(base, static_cast<ePredicateInfo*>(q->info));
  ePredicateInfo* make =
      ePredicateInfo::_new(at(70, 1), 0, runRegion().copyText(u"make"), base, stdcallProcedure());
  make->isConstructor(true);
  data.addFreeThunk(base, make);
  classStructures::generate_ClassStructures(*c);
  ASSERT_EQ(messageMgr::recordedMessages().size(), 0u) << recordedMessageTexts();

  // .text: the free block 0x00 and the constructor block 0x10 (step 2), then the images' thunks:
  // q~ 0x20; p-4 0x30 (12 bytes), q~ 0x3c, r-4 0x4c; the getter 0x58.
  // CVXClass after the 40-byte descriptor: q's thunk entries 0x28, 0x30, 0x38, its nested
  // predicate 0x40 (20 bytes); the constructor's entry 0x54 and nested predicate 0x5c; the
  // nested class 0x68; the thunk initialisation 0x78; image 0 0x84.
  std::string bytes = hex("CVXClass");
  EXPECT_EQ(bytes.substr(0x20 * 2, 16), words({0x78, 0x58}));
  EXPECT_EQ(bytes.substr(0x28 * 2, 0x60 * 2),
            words({0x20, 0, 0x3c, 4,    0x00, 0, // q: image 0, image at 4, the free thunk
                   4,    3, 0x28, 0x30, 0x38,    // slot 1 of base's main table, 3 entries
                   0x10, 0,                      // the constructor's block
                   0,    1, 0x54,                // constructors: no slot
                   0,    2, 0x40, 0x5c,          // -> class$base, two nested predicates
                   8,    1, 0x68,                // own size 8 (two images), one inherited class
                   0xac}))                       // image 0 names its view a
      << bytes;
  std::string r = relocations("CVXClass");
  for (const char* expected : {"0028 .text\n", "0038 .text\n", "0040 class$base$vtable$\n", "0054 .text\n",
                               "0068 class$base\n", "0080 CVXClass\n"})
    EXPECT_NE(r.find(expected), std::string::npos) << expected << r;
  EXPECT_EQ(r.find("005c "), std::string::npos) << "a constructor's nested predicate holds a plain 0\n" << r;
  // Blocks of hlt with the THIS frame offset 4 at byte 1; the constructor's address at byte 4.
  EXPECT_EQ(hex(".text").substr(0, 116), "f404f4f4f4f4f4f4f4f4f4f4f4f4f4f4"
                                         "f404f4f400000000f4f4f4f4f4f4f4f4"
                                         "f404f4f4f4f4f4f4f4f4f4f4f4f4f4f4"
                                         "83442404fce900000000");
  std::string textRelocations = objdump("-r -j .text");
  EXPECT_NE(textRelocations.find("00000014 dir32             "), std::string::npos) << textRelocations;
}

TEST_F(objectClassEmissionTest, aClassWithObjectsNeedsItsDataAndItsConstructor) {
  auto* a = iface(u"a", {}, {u"p"});
  eClassImplementationScope* withoutData = objectClass(u"c", a);
  EXPECT_EQ(text(caughtInternalError([&] { classStructures::generate_ClassStructures(*withoutData); })),
            "specialPredicatesGenerator: class 'c' does not match 'core::some(ObjectClassData)'");
  eClassImplementationScope* withoutConstructor = objectClass(u"k", a);
  withoutConstructor->createObjectPredicateInfo(nullptr);
  prepare(withoutConstructor);
  EXPECT_EQ(
      text(caughtInternalError([&] { classStructures::generate_ClassStructures(*withoutConstructor); })),
      "specialPredicatesGenerator: class 'k' does not match 'core::some(CreateObjectPredicateInfo)'");
}

TEST_F(objectClassEmissionTest, aGenericClassNeedsATypeLibraryFactVariablePerTypeParameter) {
  // The run time reads one class-parameter entry per type parameter: none recorded is refused
  // rather than written as a record too short for its count.
  auto* a = iface(u"a", {}, {u"p"});
  const eTypeExpression* parameters[] = {mkTypeExpression::typevariable(
      mkTypeVariable::name(eTypeVariableInfo::_new(at(3, 1)), mkName(u"Key"), true))};
  auto* declaration = eClassDeclarationScope::_new(
      mk_eScopeExpr(eScopeInfo::_new(at(2, 1)), {}, mkName(u"map"), mkList<eTypeExpression>(parameters)),
      mkScopeExprOpt::scope(ref(a)), at(2, 40));
  eClassImplementationScope* map = implementation(u"map");
  map->setClassDeclaration(declaration);
  map->support().addSupportedInterface(ref(a));
  for (const eMemberDeclaration* m : methods_) map->addSupportedPredicate_Implemented(m);
  prepare(map);
  EXPECT_EQ(
      text(caughtInternalError([&] { classStructures::generate_ClassStructures(*map); })),
      "objectClassDataGenerator::generate_ClassParameterInfoAll: class 'map' has 1 type parameters but 0 "
      "type-library fact variables");
}

} // namespace
} // namespace cvx::compiler::Generation::testing
