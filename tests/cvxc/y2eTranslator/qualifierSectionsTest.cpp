// What the qualification sections of a parsed scope body record in the scope: supported, opened
// and inherited scopes without the scope itself or a repeated name, the predicates-from entries
// with only what is new for their source, and the resolutions and delegations that clash with
// nothing recorded before. The diagnostics themselves are checked end to end.
#include "Scope/scopeFixture.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "termText.h"

#include <gtest/gtest.h>

namespace cvx::compiler::y2eTranslator::testing {
namespace {

using Lines = std::vector<std::string>;
using yTree::testing::parsedText;

std::string scopeText(const eScopeExpr* scope) {
  return narrow(_scopeExpr2Message(scope));
}

std::string resolutionText(const eResolution* r) {
  if (eTree::is<eResolution::interfaceresolution>(r)) {
    const auto& x = eTree::as<eResolution::interfaceresolution>(r);
    return "interface " + scopeText(x.interface) + " from " + scopeText(x.from);
  }
  if (eTree::is<eResolution::externalpredicateresolution>(r))
    return narrow(_predicateResolution2Message(
               eTree::as<eResolution::externalpredicateresolution>(r).predicate)) +
           " externally";
  if (eTree::is<eResolution::externalfrompredicateresolution>(r)) {
    const auto& x = eTree::as<eResolution::externalfrompredicateresolution>(r);
    return narrow(_predicateResolution2Message(x.predicate)) + " externally from " + termText(x.library);
  }
  if (eTree::is<eResolution::fromscopepredicateresolution>(r)) {
    const auto& x = eTree::as<eResolution::fromscopepredicateresolution>(r);
    return narrow(_predicateResolution2Message(x.predicate)) + " from " + scopeText(x.from);
  }
  const auto& x = eTree::as<eResolution::renamepredicateresolution>(r);
  return narrow(_predicateResolution2Message(x.predicate)) + " from " + scopeText(x.from) +
         "::" + narrow(std::u16string_view(x.originalName));
}

std::string delegationText(const eDelegation* d) {
  if (eTree::is<eDelegation::interfacedelegation>(d)) {
    const auto& x = eTree::as<eDelegation::interfacedelegation>(d);
    return "interface " + scopeText(x.interface) + " to " + termText(x.object);
  }
  const auto& x = eTree::as<eDelegation::predicatedelegation>(d);
  return narrow(_predicateResolution2Message(x.predicate)) + " to " + termText(x.object);
}

class QualifierSections : public eTree::testing::scopeTest {
protected:
  void SetUp() override {
    scopeTest::SetUp();
    resetState();
  }
  void translate(std::string_view text, eScope* scope) {
    source_ = std::make_unique<parsedText>(text);
    messageMgr::reset();
    ASSERT_TRUE(source_->tree);
    translateScopeQualifierSectionAll(yTree::as<yTree::yUnit::scope>(source_->tree->units.front()).body,
                                      scope);
  }
  std::unique_ptr<parsedText> source_;
};

TEST_F(QualifierSections, InterfaceLists) {
  eInterfaceDefinitionScope* scope = interface(u"i");
  translate("interface i\n"
            "  supports i, a, b, a\n"
            "  open e, i\n"
            "  supports b, a{integer}, i{integer}\n"
            "  predicates from x\n"
            "    p, q, p/2\n"
            "  predicates from x\n"
            "    q\n"
            "  predicates from x{integer}\n"
            "    q\n"
            "  properties from x\n"
            "    q\n"
            "  predicates from i\n"
            "    r\n"
            "end interface i\n",
            scope);
  Lines supported, opened, entries;
  for (const eScopeExpr* e : supportOf(scope)._getSupportedInterfaceList()) supported.push_back(scopeText(e));
  for (const eScopeExpr* e : supportOf(scope)._getOpenedScopeList()) opened.push_back(scopeText(e));
  scope->_getPredicatesOrPropertiesFrom_nd([&](const ePredicatesOrPropertiesFrom* entry) {
    std::string line =
        eTree::is<ePredicatesOrPropertiesFrom::predicatesfrom>(entry) ? "predicates" : "properties";
    line += " from " + scopeText(entry->scope) + ":";
    for (const ePredicateResolution* r : entry->resolutions)
      line += " " + narrow(_predicateResolution2Message(r));
    entries.push_back(line);
    return true;
  });
  // The scope itself (with as many type arguments as it has parameters) and repeated names are
  // left out; a section with nothing new for its source records no entry.
  EXPECT_EQ(supported, (Lines{"a", "b", "a{integer}", "i{integer}"}));
  EXPECT_EQ(opened, (Lines{"e"}));
  EXPECT_EQ(entries,
            (Lines{"predicates from x: q p/2", "predicates from x{integer}: q", "properties from x: q"}));
}

TEST_F(QualifierSections, ImplementationLists) {
  eClassImplementationScope* scope = implementation(u"c");
  translate("implement c\n"
            "  inherits c, b, b\n"
            "  resolve\n"
            "    p externally,\n"
            "    p from s,\n"
            "    q/2 from s,\n"
            "    q externally,\n"
            "    r from c,\n"
            "    interface d from s,\n"
            "    interface d from t,\n"
            "    t/1-> from s::draw,\n"
            "    u externally from \"u.dll\"\n"
            "  delegate\n"
            "    interface d to a,\n"
            "    interface d to b,\n"
            "    r/1 to a,\n"
            "    r to b,\n"
            "    t/1 to a,\n"
            "    t/1 to b\n"
            "end implement c\n",
            scope);
  Lines inherited, resolutions, delegations;
  scope->_getInheritedClass_nd([&](const eScopeExpr* e) {
    inherited.push_back(scopeText(e));
    return true;
  });
  scope->_getResolution_nd([&](const eResolution* r) {
    resolutions.push_back(resolutionText(r));
    return true;
  });
  scope->_getDelegation_nd([&](const eDelegation* d) {
    delegations.push_back(delegationText(d));
    return true;
  });
  EXPECT_EQ(inherited, (Lines{"b"}));
  // A rename keeps the name in the source; a resolution from the implementation itself and one
  // that repeats or overrides an earlier one are not recorded.
  EXPECT_EQ(resolutions, (Lines{"p externally", "q/2 from s", "interface d from s", "t/1-> from s::draw",
                                "u externally from str(u.dll)"}));
  // Two predicate delegations with equal properties do not clash.
  EXPECT_EQ(delegations, (Lines{"interface d to a", "r/1 to a", "t/1 to a", "t/1 to b"}));
}

} // namespace
} // namespace cvx::compiler::y2eTranslator::testing
