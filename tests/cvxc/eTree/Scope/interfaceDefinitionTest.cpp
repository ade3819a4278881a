// Interface definitions: the ordered predicates (a property brings the predicate that implements
// it at its own place, refused members stay out), one method store however often it is asked for,
// the state an end of file keeps, and the predicates-from and properties-from sections with their
// structural removal and in-place replacement.
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

// Gathers the predicates in the order the scope visits them. The callback returns true each time
// so that the walk goes on to the next predicate.
std::vector<ePredicateInfo*> ordered(eInterfaceDefinitionScope* interface) {
  std::vector<ePredicateInfo*> out;
  interface->_getOrderedPredicate_nd([&](ePredicateInfo* p) {
    out.push_back(p);
    return true;
  });
  return out;
}

TEST_F(scopeTest, OrderedPredicatesFollowTheDeclarationsWithPropertiesInPlace) {
  auto* shape = interface(u"shape");
  // The property is entered between p and q, and the test declares no predicate for it. Its
  // implementing predicate must therefore turn up second, at the place of the property's
  // declaration.
  const auto* p = predicate(shape, u"p", 0, false, eMemberKind::objectmember);
  auto* size = ePropertyInfo::_new(at(30, 5), u"size", shape, integerType(),
                                   mkFlow::output(eBaseInfo::_new(at(30, 9))));
  shape->addMember_withCheck(
      mkMemberDeclaration::property(size, mk_eMemberName(mkName(u"size")), eMemberKind::objectmember));
  predicate(shape, u"new", 0, false, eMemberKind::objectmember); // refused: c274
  const auto* q = predicate(shape, u"q", 1, false, eMemberKind::objectmember);
  // Exactly one message: the refused member reports, while p, the property and q enter silently.
  EXPECT_EQ(diagnostics().size(), 1u);
  // Infos are compared by address, so an equal copy made by the scope would not pass.
  const std::vector<ePredicateInfo*> expected{static_cast<ePredicateInfo*>(p->info),
                                              size->_getImplementationPredicateInfo(),
                                              static_cast<ePredicateInfo*>(q->info)};
  EXPECT_EQ(ordered(shape), expected);
  shape->makeIndexesAll();
  indexedMethodStore* store = shape->_tryGetIndexedMethodStore();
  // Stops the test here, since two null stores would satisfy the equality checks below.
  ASSERT_NE(store, nullptr);
  shape->makeIndexesAll();
  EXPECT_EQ(shape->_tryGetIndexedMethodStore(), store);
  // A value other than 0, so that the reset by finish_compile1Source can be seen.
  shape->recursionFlag(3);
  shape->finish_compile1Source();
  EXPECT_EQ(shape->recursionFlag(), 0u);
  EXPECT_FALSE(shape->isVisible());
  // Finishing the source hides the scope, but the predicates and the method store must stay the
  // same objects.
  EXPECT_EQ(ordered(shape), expected);
  EXPECT_EQ(shape->_tryGetIndexedMethodStore(), store);
}

TEST_F(scopeTest, SectionsAreRemovedByStructureAndReplacedInPlace) {
  auto* shape = interface(u"shape");
  const eScopeExpr* a = ref(interface(u"a"));
  const eScopeExpr* b = ref(interface(u"b"));
  // Each call builds a new list, so sections can be equal in content without sharing their parts.
  const auto resolution = [](std::u16string_view name, std::uint32_t arity) {
    return mkList<ePredicateResolution>({mk_ePredicateResolution(
        eBaseInfo::_new(at(5, 5)), mkName(name),
        mkPredicateResolutionProperties::predicateresolutionproperties(
            basicTypes::predicateOrFunction::predicatekind, arity, eEllipsis::noellipsis))});
  };
  const eList<ePredicateResolution> pOfA = resolution(u"p", 1);
  const auto* fromA = mkPredicatesOrPropertiesFrom::predicatesfrom(a, pOfA);
  const auto* fromAOtherArity = mkPredicatesOrPropertiesFrom::predicatesfrom(a, resolution(u"p", 2));
  // Same scope and same list as fromA: only the kind of section tells them apart.
  const auto* propertiesOfA = mkPredicatesOrPropertiesFrom::propertiesfrom(a, pOfA);
  const auto* fromB = mkPredicatesOrPropertiesFrom::predicatesfrom(b, {});
  const auto* fromAAgain = mkPredicatesOrPropertiesFrom::predicatesfrom(a, pOfA);
  for (const auto* s : {fromA, fromAOtherArity, propertiesOfA, fromB, fromAAgain})
    shape->addPredicatesOrPropertiesFrom(s);
  using sections = std::vector<const ePredicatesOrPropertiesFrom*>;
  // Adding does not merge equal sections: fromA and fromAAgain both stay, in the order added.
  EXPECT_EQ(shape->_getPredicatesFromList(), (sections{fromA, fromAOtherArity, fromB, fromAAgain}));
  EXPECT_EQ(shape->_getPropertiesFromList(), (sections{propertiesOfA}));
  // A section made apart but equal in every part removes both equal ones, and only them.
  shape->deletePredicatesOrPropertiesFrom(mkPredicatesOrPropertiesFrom::predicatesfrom(a, pOfA));
  EXPECT_EQ(shape->_getPredicatesFromList(), (sections{fromAOtherArity, fromB}));
  // fromB names b with an empty list, so b with p/1 matches nothing and both sections stay.
  shape->deletePredicatesOrPropertiesFrom(mkPredicatesOrPropertiesFrom::predicatesfrom(b, pOfA));
  EXPECT_EQ(shape->_getPredicatesFromList().size(), 2u);
  const auto* fromBResolved = mkPredicatesOrPropertiesFrom::predicatesfrom(b, pOfA);
  // The callback is asked by address and returns a section itself to keep it.
  shape->updatePredicatesOrPropertiesFromList(
      [&](const ePredicatesOrPropertiesFrom* s) { return s == fromB ? fromBResolved : s; });
  sections all;
  shape->_getPredicatesOrPropertiesFrom_nd([&](const ePredicatesOrPropertiesFrom* s) {
    all.push_back(s);
    return true;
  });
  // Of the five sections added, two were deleted; propertiesOfA outlived that deletion, and
  // fromBResolved stands third, where fromB was.
  EXPECT_EQ(all, (sections{fromAOtherArity, propertiesOfA, fromBResolved}));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
