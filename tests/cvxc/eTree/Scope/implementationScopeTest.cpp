// Class implementations: the lists of inherited classes, resolutions and delegations replaced in
// order (entries mapped to nothing dropped, equal inherited classes removed together), the rename
// filter of the internal look-up, and clause families rewritten family by family with the
// erroneous marking of a predicate whose rewrite reported errors.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/entityException.h"
#include "scopeFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

TEST_F(scopeTest, InheritedClassesResolutionsAndDelegationsAreReplacedInOrder) {
  auto* impl = implementation(u"circle");
  auto* a = classDecl(u"a");
  auto* b = classDecl(u"b");
  auto* c = classDecl(u"c");
  const eScopeExpr* ra = ref(a);
  const eScopeExpr* rb = ref(b);
  // Two expressions equal to ra but made apart, and one that differs only in its written text.
  const eScopeExpr* ra2 = mk_eScopeExpr(ra->info, ra->namespacePath, ra->name, ra->parameters);
  const eScopeExpr* raSpelled = mk_eScopeExpr(ra->info, ra->namespacePath, eName{ra->name.symbol, u"A"}, {});
  for (const eScopeExpr* e : {ra, rb, ra2, raSpelled}) impl->addInheritedClass(e);
  EXPECT_TRUE(impl->isInheritedClass(a));
  EXPECT_TRUE(impl->is_InheritedClass(ref(b)));
  EXPECT_FALSE(impl->isInheritedClass(c));
  impl->delInheritedClass(ra2);
  EXPECT_EQ(impl->_getInheritedClassList(), (std::vector<const eScopeExpr*>{rb, raSpelled}));
  impl->delInheritedClass(ref(c)); // not there: nothing changes
  EXPECT_EQ(impl->_getInheritedClassList().size(), 2u);
  const eScopeExpr* rc = ref(c);
  impl->updateInheritedClassList([&](const eScopeExpr* e) { return e == rb ? rc : nullptr; });
  EXPECT_EQ(impl->_getInheritedClassList(), (std::vector<const eScopeExpr*>{rc}));

  // Three resolutions mapped to three new ones keep their order; a delegation mapped to nothing
  // goes.
  std::vector<const eResolution*> resolutions, replaced;
  for (int k = 0; k < 3; ++k) {
    resolutions.push_back(mkResolution::interfaceresolution(ref(a), ref(b)));
    replaced.push_back(mkResolution::interfaceresolution(ref(b), ref(c)));
    impl->addResolution(resolutions.back());
  }
  impl->updateResolutionList([&](const eResolution* r) {
    const auto at = std::find(resolutions.begin(), resolutions.end(), r) - resolutions.begin();
    return replaced[static_cast<std::size_t>(at)];
  });
  EXPECT_EQ(impl->_getResolutionList(), replaced);
  const eDelegation* kept = mkDelegation::interfacedelegation(at(7, 1), ref(a), mkTerm::noterm());
  const eDelegation* dropped = mkDelegation::interfacedelegation(at(8, 1), ref(b), mkTerm::noterm());
  impl->addDelegation(dropped);
  impl->addDelegation(kept);
  impl->updateDelegationList([&](const eDelegation* d) { return d == dropped ? nullptr : d; });
  EXPECT_EQ(impl->_getDelegationList(), (std::vector<const eDelegation*>{kept}));
}

TEST_F(scopeTest, ARenameResolutionLeavesOnlyTheMemberItNames) {
  // The implementation supports j (with p) and inherits c (with its own p); an opened scope o
  // has a class predicate p as well.
  auto* j = interface(u"j");
  const auto* jp = predicate(j, u"p", 0, false, eMemberKind::objectmember);
  auto* c = classDecl(u"c");
  const auto* cp = predicate(c, u"p", 0);
  auto* o = classDecl(u"o");
  const auto* op = predicate(o, u"p", 0);
  auto* impl = implementation(u"circle");
  impl->support().addSupportedInterface(ref(j));
  impl->addInheritedClass(ref(c));
  impl->support().addOpenedScope(ref(o));
  const auto internal = [&] {
    return declarations(impl->_lookUpDS_internal(typeSubstitution::null(),
                                                 use(u"p", 0, eScope::lookUpKind::nodomainAny(), false)));
  };
  EXPECT_EQ(internal(), (std::vector<const eMemberDeclaration*>{jp, cp, op}));
  impl->addSupportedPredicate_Inherited(jp, c); // under its own name: nothing renamed
  EXPECT_EQ(internal(), (std::vector<const eMemberDeclaration*>{jp, cp, op}));

  auto* renamed = implementation(u"square");
  renamed->support().addSupportedInterface(ref(j));
  renamed->addInheritedClass(ref(c));
  renamed->support().addOpenedScope(ref(o));
  renamed->addSupportedPredicate_InheritedByResolution(jp, c, cp);
  EXPECT_EQ(declarations(renamed->_lookUpDS_internal(typeSubstitution::null(),
                                                     use(u"p", 0, eScope::lookUpKind::nodomainAny(), false))),
            (std::vector<const eMemberDeclaration*>{cp, op}));
  struct row {
    const eMemberDeclaration* from;
    const eMemberDeclaration* to;
    bool renamedFrom;
  };
  const row rows[] = {{jp, cp, true}, {cp, jp, false}, {jp, op, false}, {jp, jp, false}};
  for (const row& r : rows) EXPECT_EQ(renamed->isRenamedFrom(r.from, r.to), r.renamedFrom);
  EXPECT_TRUE(diagnostics().empty());
}

class clauseFamilyTest : public scopeTest {
protected:
  // A family of clauses of one name, arity and kind at the given lines.
  eClauseFamily family(std::u16string_view name, std::uint32_t arity, bool function,
                       std::initializer_list<std::uint32_t> lines) {
    std::vector<const eClause*> clauses;
    for (std::uint32_t line : lines) {
      std::vector<const eTerm*> arguments(arity, mkTerm::noterm());
      const eTerm* result =
          function ? mkTerm::erroneousvalue(eBaseInfo::_new(at(line, 9))) : mkTerm::noterm();
      clauses.push_back(mk_eClause(
          eClauseInfo::_new(at(line, 1)), mk_eClauseName(eBaseInfo::_new(at(line, 1)), mkName(name)),
          mkList<eTerm>(std::span<const eTerm* const>(arguments)), result, mkTerm::noterm()));
    }
    return mkList<eClause>(std::span<const eClause* const>(clauses));
  }
  // The line of each family's first clause; 0 for an empty family.
  static std::vector<std::uint32_t> firstLines(eClassImplementationScope* impl) {
    std::vector<std::uint32_t> lines;
    impl->_getClauseFamily_nd([&](eClauseFamily f) {
      lines.push_back(f.empty() ? 0 : f[0]->info->_getCursor().start >> 12);
      return true;
    });
    return lines;
  }
  static bool erroneous(eClauseFamily f) {
    return std::all_of(f.begin(), f.end(), [](const eClause* c) { return c->info->errorFlag(); });
  }
};

TEST_F(clauseFamilyTest, FamiliesAreRewrittenOneByOne) {
  auto* impl = implementation(u"c");
  const eClauseFamily p1 = family(u"p", 1, false, {20, 21});
  const eClauseFamily q0 = family(u"q", 0, false, {30});
  const eClauseFamily r0 = family(u"r", 0, false, {40});
  const eClauseFamily broken = family(u"s", 0, false, {50});
  broken[0]->info->errorFlag(true);
  for (eClauseFamily f : {p1, q0, broken, r0}) impl->addClauseFamily(f);
  const auto identity = [](void*, eClauseFamily f) { return f; };
  impl->rewriteClauseFamily(identity, nullptr);
  EXPECT_EQ(firstLines(impl), (std::vector<std::uint32_t>{20, 30, 40})); // the erroneous one is gone
  // A rewrite to the empty list removes that family only.
  impl->rewriteClauseFamily(
      [](void*, eClauseFamily f) {
        return std::u16string_view(f[0]->name->name.symbol) == u"q" ? eClauseFamily{} : f;
      },
      nullptr);
  EXPECT_EQ(firstLines(impl), (std::vector<std::uint32_t>{20, 40}));
  // Families found by their properties; finalize/0 only as a predicate without arguments.
  impl->addClauseFamily_assertA(eClauseFamily{});
  impl->addClauseFamily(family(u"finalize", 0, true, {60}));
  impl->addClauseFamily(family(u"finalize", 1, false, {61}));
  EXPECT_FALSE(impl->_lookUp_FinalizeClauseFamily());
  impl->addClauseFamily(family(u"finalize", 0, false, {62}));
  ASSERT_TRUE(impl->_lookUp_FinalizeClauseFamily());
  EXPECT_EQ((*impl->_lookUp_FinalizeClauseFamily())[0]->info->_getCursor().start >> 12, 62u);
  impl->delClauseFamily(family(u"x", 0, false, {70})); // not there: nothing changes
  EXPECT_EQ(firstLines(impl), (std::vector<std::uint32_t>{0, 20, 40, 60, 61, 62}));
  impl->delClauseFamily(p1);
  EXPECT_EQ(firstLines(impl), (std::vector<std::uint32_t>{0, 40, 60, 61, 62}));
}

TEST_F(clauseFamilyTest, ErrorsWhileRewritingMarkEveryFamilyOfThePredicate) {
  auto* impl = implementation(u"c");
  const eClauseFamily p1 = family(u"p", 1, false, {20});
  const eClauseFamily p2 = family(u"p", 2, false, {21});
  const eClauseFamily pf = family(u"p", 1, true, {22});
  const eClauseFamily p1Again = family(u"p", 1, false, {23}); // not grouped with the first
  for (eClauseFamily f : {p1, p2, pf, p1Again}) impl->addClauseFamily(f);
  impl->rewriteClauseFamily(
      [](void*, eClauseFamily f) {
        if (f[0]->arguments.size() == 1 && is<eTerm::noterm>(f[0]->result))
          messageMgr::errorAndContinue(f[0]->info->_getCursor(), message::internalerror(u"rewrite"));
        return f;
      },
      nullptr);
  EXPECT_EQ(messageMgr::recordedMessages().size(), 1u); // the later p/1 family was dropped unseen
  messageMgr::reset();
  EXPECT_TRUE(erroneous(p1));
  EXPECT_TRUE(erroneous(p1Again));
  EXPECT_FALSE(erroneous(p2));
  EXPECT_FALSE(erroneous(pf));
  EXPECT_EQ(firstLines(impl), (std::vector<std::uint32_t>{20, 21, 22}));
  impl->rewriteClauseFamily([](void*, eClauseFamily f) { return f; }, nullptr);
  EXPECT_EQ(firstLines(impl), (std::vector<std::uint32_t>{21, 22}));
}

TEST_F(clauseFamilyTest, AnExceptionWhileRewritingNamesTheFamily) {
  auto* impl = implementation(u"c");
  for (eClauseFamily f :
       {family(u"p", 0, false, {20}), family(u"q", 0, false, {30}), family(u"r", 0, false, {40})})
    impl->addClauseFamily(f);
  try {
    impl->rewriteClauseFamily(
        [](void*, eClauseFamily f) {
          if (std::u16string_view(f[0]->name->name.symbol) == u"q")
            raiseEntityException(u"somePass", u"rewrite", u"bad clause");
          return f;
        },
        nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const entityException& e) {
    EXPECT_EQ(e.className(), u"eTree/eClassImplementation");
    EXPECT_EQ(e.operation(), u"rewriteClauseFamily");
    EXPECT_EQ(e.description(), u"somePass::rewrite: bad clause When rewriting 'q'");
  }
  EXPECT_EQ(firstLines(impl), (std::vector<std::uint32_t>{20})); // the families rewritten before
}

} // namespace
} // namespace cvx::compiler::eTree::testing
