// Interface and class descriptors read back with the mingw-w64 objdump: the 32-byte interface
// descriptor with its check value and arity under "interface$<full name>" in a COMDAT section of
// its own, the 28-byte descriptor of a class without objects, positions packed or absent, texts
// pooled after the descriptors, and the unit's scope dictionary listing interfaces, then classes.
#include "cvxc/Generation/DataGeneration/classStructures.h"
#include "cvxc/Generation/DataGeneration/runTimeStructureGenerator.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "runTimeDataFixture.h"

#include <memory>
#include <optional>
#include <sstream>

namespace cvx::compiler::Generation::testing {
namespace {

// The two names differ so that a test can tell which one a descriptor carries: the expected sizes
// fit "t.cvx", five units and a zero, and not the longer "/src/t.cvx".
struct namedFile final : basicTypes::sourceFile {
  std::u16string _getFileName() const override { return u"/src/t.cvx"; }
  std::u16string _getFileNameForErrorMessage() const override { return u"t.cvx"; }
};

class scopeDescriptorTest : public runTimeDataTest {
protected:
  // The base fixture starts first and the region guard second. TearDown undoes them in reverse, so
  // the guard is gone before the base fixture cleans up.
  void SetUp() override {
    runTimeDataTest::SetUp();
    guard.emplace(eTree::runRegion());
  }
  void TearDown() override {
    guard.reset();
    runTimeDataTest::TearDown();
  }
  // Parameter names are given without the "@" they carry in the finished name: {u"Self", u"Key",
  // u"Data"} reads back as "{@Self,@Key,@Data}". The variables share the scope's own position.
  const eScopeExpr* expr(std::u16string_view name, std::initializer_list<std::u16string_view> parameters,
                         basicTypes::cursor position, eList<eNamespaceName> ns = {}) {
    std::vector<const eTypeExpression*> variables;
    for (std::u16string_view p : parameters)
      variables.push_back(mkTypeExpression::typevariable(
          mkTypeVariable::name(eTypeVariableInfo::_new(position), mkName(p), true)));
    return mk_eScopeExpr(eScopeInfo::_new(position), ns, mkName(name),
                         mkList<eTypeExpression>(std::span<const eTypeExpression* const>(variables)));
  }
  static eList<eNamespaceName> path(std::initializer_list<std::u16string_view> names) {
    std::vector<const eNamespaceName*> items;
    for (auto name : names) items.push_back(mk_eNamespaceName(basicTypes::cursor{}, mkName(name)));
    return mkList<eNamespaceName>(std::span<const eNamespaceName* const>(items));
  }
  // Packs a place as line * 4096 + column, so at(7, 7) gives 0x7007, and puts the end four columns
  // further on. The column plus 4 must stay below 4096, or it would run into the line's bits.
  basicTypes::cursor at(std::uint32_t line, std::uint32_t column) {
    return {&file, (line << 12) | column, (line << 12) | (column + 4)};
  }
  eTree::eInterfaceDefinitionScope* interface(std::u16string_view name,
                                              std::initializer_list<std::u16string_view> parameters,
                                              basicTypes::cursor position) {
    return eTree::eInterfaceDefinitionScope::_new(expr(name, parameters, position), position);
  }
  // Declaration and implementation get the same name and position and are then tied together. The
  // implementation is returned because generate_ClassStructures takes that one.
  eTree::eClassImplementationScope* classWithoutObjects(std::u16string_view name, basicTypes::cursor position,
                                                        eList<eNamespaceName> ns = {}) {
    auto* declaration = eTree::eClassDeclarationScope::_new(expr(name, {}, position, ns),
                                                            mkScopeExprOpt::noscope(), position);
    auto* implementation = eTree::eClassImplementationScope::_new(expr(name, {}, position, ns), position);
    implementation->setClassDeclaration(declaration);
    return implementation;
  }

  // A member and not a local of at(), because the cursors made there hold its address for the rest
  // of the test.
  namedFile file;
  std::optional<regionGuard> guard;
};

TEST_F(scopeDescriptorTest, anInterfaceDescriptorHoldsItsCheckValueAndArity) {
  classStructures::generate_InterfaceStructures(*interface(u"mapP", {u"Self", u"Key", u"Data"}, at(7, 7)));
  std::vector<coffSection> inter = sectionsNamed("CVXInter");
  ASSERT_EQ(inter.size(), 1u);
  // In COFF's section flags 0x40000000 is readable, 0x1000 COMDAT and 0x40 initialised data. The
  // class section in the next test has the same flags without 0x1000.
  EXPECT_EQ(inter[0].characteristics, 0x40001040u);
  // Kind 3, name at 0x20, position 0x7007, file at 0x4e, link and identity 0, check, arity 3; then
  // "mapP{@Self,@Key,@Data}" and "t.cvx" in code-unit order.
  std::string bytes = hex("CVXInter");
  // Two digits make a byte, so 64 digits are the 32 bytes, each word little-endian: "07700000" is
  // 0x7007. The name follows at once at 0x20 and takes 23 units of two bytes, which puts the file
  // name at 32 + 46 = 78, or 0x4e.
  EXPECT_EQ(bytes.substr(0, 64), "03000000"
                                 "20000000"
                                 "07700000"
                                 "4e000000"
                                 "00000000"
                                 "00000000"
                                 "aaddeecc"
                                 "03000000")
      << bytes;
  // Digit 64 is byte 32, where the name begins: "m" and "a" as 16-bit units.
  EXPECT_EQ(bytes.substr(64, 8), "6d006100") << bytes;
  // The name has 22 units and a zero, the file name 5 and a zero: 32 + 46 + 12 = 90 bytes, which
  // leaves no room for padding.
  EXPECT_EQ(inter[0].rawSize, 32u + 23 * 2 + 6 * 2);
  std::string symbols = objdump("-t");
  EXPECT_NE(symbols.find(" 0x00000000 interface$mapP{@Self,@Key,@Data}\n"), std::string::npos) << symbols;
  std::string relocations = objdump("-r -j CVXInter");
  // The name and file words are relocated against the section itself. The 0x20 and 0x4e stored
  // there are offsets to which the linker adds the section's final address.
  EXPECT_NE(relocations.find("00000004 dir32             CVXInter"), std::string::npos) << relocations;
  EXPECT_NE(relocations.find("0000000c dir32             CVXInter"), std::string::npos) << relocations;
}

TEST_F(scopeDescriptorTest, aClassWithoutObjectsOrInitialisationHas28BytesEndingInZero) {
  classStructures::generate_ClassStructures(*classWithoutObjects(u"c", at(7, 7), path({u"ns"})));
  std::vector<coffSection> classes = sectionsNamed("CVXClass");
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(classes[0].characteristics, 0x40000040u);
  // The name starts at 0x1c, right after the 28 bytes. Its four units and a zero take 10 bytes, so
  // the file name starts at 38, or 0x26.
  std::string bytes = hex("CVXClass");
  // "ns\c" sorts before "t.cvx": at 28 and 38.
  EXPECT_EQ(bytes.substr(0, 56), "010000001c00000007700000260000000000000000000000"
                                 "00000000")
      << bytes;
  EXPECT_NE(objdump("-t").find(" class$ns\\c\n"), std::string::npos) << objdump("-t");
}

TEST_F(scopeDescriptorTest, aScopeWithoutPositionHoldsNoneAndNoFile) {
  classStructures::generate_InterfaceStructures(
      *interface(u"object", {}, basicTypes::_createPredefinedCursor()));
  // An absent position is all ones, while an absent file is a zero word. The name keeps its place
  // at 0x20, and the arity is 0 for an empty parameter list.
  EXPECT_EQ(hex("CVXInter").substr(0, 64), "03000000"
                                           "20000000"
                                           "ffffffff"
                                           "00000000"
                                           "00000000"
                                           "00000000"
                                           "aaddeecc"
                                           "00000000");
}

TEST_F(scopeDescriptorTest, theScopeDictionaryListsTheDescriptorsInTheOrderWritten) {
  classStructures::generate_InterfaceStructures(*interface(u"i", {}, at(3, 1)));
  classStructures::generate_InterfaceStructures(*interface(u"j", {}, at(5, 1)));
  classStructures::generate_ClassStructures(*classWithoutObjects(u"c", at(9, 1)));
  runTimeStructureGenerator::generate_ScopesDictionary();
  // The single quotes keep a shell from reading $C as a variable.
  std::string relocations = objdump("-r -j 'CVXini$C'");
  std::size_t i = relocations.find("00000000 dir32             interface$i");
  std::size_t j = relocations.find("00000004 dir32             interface$j");
  std::size_t c = relocations.find("00000008 dir32             class$c");
  EXPECT_TRUE(i != std::string::npos && j != std::string::npos && c != std::string::npos) << relocations;
  // Three addresses of four bytes fill the section, so it has neither a count nor an end mark of
  // its own.
  EXPECT_EQ(sectionsNamed("CVXini$C").at(0).rawSize, 12u);
}

} // namespace
} // namespace cvx::compiler::Generation::testing
