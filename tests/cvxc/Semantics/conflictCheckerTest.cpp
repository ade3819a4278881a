// Unit-name clashes over real scopes: namespace prefixes, the namespace rule, a class against
// interfaces of its name (construction interface or not), and implementations compared only with
// the implementations kept aside.
#include "cvxc/Semantics/conflictChecker.h"

#include "scopeFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

namespace cc = conflictChecker;

class conflictCheckerTest : public scopeTest {
protected:
  void SetUp() override {
    scopeTest::SetUp();
    unit().addGlobalClassDeclaration(classDecl(u"_global"));
  }
  void TearDown() override { scopeTest::TearDown(); }
  static std::vector<std::u16string> names(const std::optional<namespacePath>& path) {
    std::vector<std::u16string> out;
    if (!path) return {u"<none>"};
    for (const eNamespaceName* n : *path) out.emplace_back(n->name.text);
    return out;
  }
};

TEST_F(conflictCheckerTest, NamespacePrefixGivesTheRest) {
  struct {
    std::initializer_list<std::u16string_view> prefix, list;
    std::vector<std::u16string> rest;
  } rows[] = {
      {{}, {u"a"}, {u"a"}},
      {{u"a"}, {u"a", u"b"}, {u"b"}},
      {{u"a", u"b"}, {u"a", u"b"}, {}},
      {{u"a"}, {u"b", u"a"}, {u"<none>"}},
      {{u"a", u"b"}, {u"a"}, {u"<none>"}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(names(cc::_isNamespacePrefix(path(row.prefix), path(row.list))), row.rest);
}

TEST_F(conflictCheckerTest, NamespaceRuleNeedsTheScopesOwnNamespaceFollowedByItsName) {
  unit().addNamespace(path({u"\\", u"a", u"x"}));
  unit().addNamespace(path({u"\\", u"y"}));
  unit().addNamespace(path({u"z"}));
  struct {
    std::u16string_view name;
    std::initializer_list<std::u16string_view> nameSpace;
    bool clash;
  } rows[] = {
      {u"x", {u"\\", u"a"}, true},  // \a\x is declared
      {u"a", {u"\\"}, true},        // \a continues the root namespace with the name a
      {u"z", {}, false},            // no namespace at all: the rule finds nothing
      {u"x", {u"\\", u"b"}, false}, // \b\x is not declared
      {u"b", {u"\\", u"a"}, false}, // \a\b is not declared
  };
  for (const auto& row : rows) {
    eClassDeclarationScope* c = classDecl(row.name, nullptr, path(row.nameSpace));
    EXPECT_EQ(cc::checkClassUnitNamesConflict(c, &unit()), !row.clash) << platform::utf16ToUtf8(row.name);
    EXPECT_EQ(diagnostics().size(), row.clash ? 1u : 0u);
  }
}

TEST_F(conflictCheckerTest, ClassAgainstInterfacesOfItsName) {
  eInterfaceDefinitionScope* x = interface(u"x");
  eInterfaceDefinitionScope* y = interface(u"y");
  unit().addInterfaceDefinition(x);
  unit().addInterfaceDefinition(y);
  // Constructing the homonymous interface: no unit check reports, nor the linker's check.
  eClassDeclarationScope* ofX = classDecl(u"x", x);
  EXPECT_TRUE(cc::checkClassUnitNamesConflict(ofX, &unit()));
  EXPECT_TRUE(cc::checkClassAndInterfaceConflicts(ofX, x, &unit()));
  EXPECT_TRUE(diagnostics().empty());
  // Constructing another interface: the unit check lets it pass, the linker's check reports x.
  eClassDeclarationScope* ofY = classDecl(u"x", y);
  EXPECT_TRUE(cc::checkClassUnitNamesConflict(ofY, &unit()));
  EXPECT_TRUE(cc::checkClassAndInterfaceConflicts(ofY, y, &unit()));
  EXPECT_EQ(diagnostics(),
            (std::vector<diagnostic>{{221,
                                      u"Several classes, interfaces and/or namespaces have the "
                                      u"same name 'x'",
                                      {x->_getCursor()}}}));
  // Without a construction interface the class clashes with the interface at once.
  EXPECT_FALSE(cc::checkClassUnitNamesConflict(classDecl(u"x"), &unit()));
  EXPECT_EQ(diagnostics().size(), 1u);
  // An interface after a class of its name that constructs objects passes.
  unit().addClassDeclaration(ofY);
  EXPECT_TRUE(cc::checkInterfaceUnitNamesConflict(interface(u"x", path({u"\\", u"other"})), &unit()));
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(conflictCheckerTest, ImplementationsMeetOnlyImplementationsKeptAside) {
  unit().addClassDeclaration(classDecl(u"m"));
  unit().addInterfaceDefinition(interface(u"m"));
  EXPECT_TRUE(cc::checkImplementUnitNamesConflict(implementation(u"m"), &unit()));
  eClassImplementationScope* first = implementation(u"m");
  unit().addClassImplementation(first);
  EXPECT_FALSE(cc::checkImplementUnitNamesConflict(implementation(u"m"), &unit()));
  const std::vector<diagnostic> reported = diagnostics();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].seeAlso, std::vector<cursor>{first->_getCursor()});
  EXPECT_TRUE(cc::checkImplementUnitNamesConflict(implementation(u"m", path({u"\\", u"n"})), &unit()));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
