// The interface predicates a class implementation supports: the first record of a predicate
// stays, implemented predicates get a local copy in the implementation, inherited ones name the
// class and (through a resolution) the member that provides them; first clauses of implemented
// members; the internal exceptions of predicates without an implemented record.
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/entityException.h"
#include "cvxcgen/backend/generation.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

TEST_F(scopeTest, SupportedPredicatesKeepTheirFirstRecord) {
  auto* shape = interface(u"shape");
  const eMemberDeclaration* area = predicate(shape, u"area", 0, true, eMemberKind::objectmember);
  const eMemberDeclaration* draw = predicate(shape, u"draw", 1, false, eMemberKind::objectmember);
  const eMemberDeclaration* move = predicate(shape, u"move", 2, false, eMemberKind::objectmember);
  auto* base = classDecl(u"base");
  const eMemberDeclaration* paint = predicate(base, u"paint", 1, false, eMemberKind::objectmember);
  auto* impl = implementation(u"circle");
  auto* areaInfo = static_cast<ePredicateInfo*>(area->info);
  auto* drawInfo = static_cast<ePredicateInfo*>(draw->info);
  auto* moveInfo = static_cast<ePredicateInfo*>(move->info);

  impl->addSupportedPredicate_Implemented(area);
  impl->addSupportedPredicate_Inherited(area, base); // too late: the first record stays
  impl->addSupportedPredicate_InheritedByResolution(draw, base, paint);
  impl->addSupportedPredicate_Inherited(move, base);
  EXPECT_TRUE(impl->isSupportedPredicateImplemented(areaInfo));
  EXPECT_FALSE(impl->isSupportedPredicateImplemented(drawInfo));
  ePredicateInfo* local = impl->_getInfoForImplementedInterfacePredicate(area);
  EXPECT_NE(local, areaInfo);
  EXPECT_EQ(local->getOwnScope(), impl);
  EXPECT_EQ(local->originalPredicateInfo(), areaInfo->originalPredicateInfo());
  // A copy of the interface predicate finds the same record.
  EXPECT_TRUE(impl->isSupportedPredicateImplemented(areaInfo->_mk_LocalCopyForInterfacePredicate(impl)));

  const auto byResolution = impl->tryGetInheritedPredicateProperties(drawInfo);
  ASSERT_TRUE(byResolution);
  EXPECT_EQ(byResolution->first, base);
  EXPECT_EQ(byResolution->second, paint->info);
  const auto ownName = impl->tryGetInheritedPredicateProperties(moveInfo);
  ASSERT_TRUE(ownName);
  EXPECT_EQ(ownName->second, moveInfo);
  EXPECT_FALSE(impl->tryGetInheritedPredicateProperties(areaInfo));
  std::vector<ePredicateInfo*> inherited;
  impl->getInheritedSupportedPredicate_nd([&](ePredicateInfo* p, eClassDeclaration* d) {
    EXPECT_EQ(d, base);
    inherited.push_back(p);
    return true;
  });
  EXPECT_EQ(inherited, (std::vector<ePredicateInfo*>{drawInfo, moveInfo}));

  cgen::GEN_CreateObjectFile(nullptr);
  EXPECT_EQ(impl->_getImplementedSupportedPredicateReferedEntity(areaInfo), local->gen_GetReferedEntity());
  try {
    impl->_getInfoForImplementedInterfacePredicate(draw);
    ADD_FAILURE() << "no exception";
  } catch (const entityException& e) {
    EXPECT_EQ(e.operation(), u"getInfoForImplementedInterfacePredicate");
    EXPECT_EQ(e.description(), u"Implemented interface predicate not found: shape::draw/1");
  }
  EXPECT_THROW(impl->_getImplementedSupportedPredicateReferedEntity(moveInfo), entityException);
  impl->gen_PrepareInfoForImplementedInterfacePredicates();
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(scopeTest, FirstClausesOfImplementedMembers) {
  auto* shape = interface(u"shape");
  const eMemberDeclaration* area = predicate(shape, u"area", 0, true, eMemberKind::objectmember);
  auto* impl = implementation(u"circle");
  const eMemberDeclaration* own = predicate(impl, u"helper", 0);
  eClauseInfo* areaClause = eClauseInfo::_new(at(70, 1));
  eClauseInfo* ownClause = eClauseInfo::_new(at(71, 1));
  EXPECT_EQ(impl->_tryGetImplementedMemberFirstClause(area), nullptr);
  impl->registerFirstClauseForMemberImplementation(area, areaClause);
  impl->registerFirstClauseForMemberImplementation(own, ownClause);
  EXPECT_EQ(impl->_tryGetImplementedMemberFirstClause(area), areaClause);
  EXPECT_EQ(own->info->localMemberFirstClauseOpt(), ownClause);
  EXPECT_EQ(impl->_tryGetImplementedMemberFirstClause(own), ownClause);
  EXPECT_EQ(area->info->localMemberFirstClauseOpt(), nullptr); // kept by the implementation
  // A member copied from the interface by a predicates-from section is found by its original.
  auto* copied = static_cast<ePredicateInfo*>(area->info)->_mk_LocalCopyForInterfacePredicate(shape);
  copied->setPredicatesFromOriginalInfo(static_cast<ePredicateInfo*>(area->info));
  const eMemberDeclaration* copy =
      mkMemberDeclaration::predicate(copied, area->name, eMemberKind::objectmember, mkTerm::noterm());
  EXPECT_EQ(impl->_tryGetSupportedPredicateFirstClause(copy), areaClause);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
