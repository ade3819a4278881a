// Object selectors over several object types: members common to every type with one
// substitution per type in the types' order, the not-found and not-selectable diagnostics, the
// ambiguity test over effective scopes, and a type that is no object type.
#include "cvxc/eTree/Scope/eScope/objectTypeLookUp.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

using namespace scopeObjectTypes;

// Builds small graphs of interfaces and classes with the fixture's helpers, looks selectors up in
// lists of object types, and compares the declarations that come back by pointer, so a member that
// merely has the same name cannot pass for the expected one. Scopes and members have to be in
// place before the look-up runs. The tests count on diagnostics() handing over the messages
// recorded since its last call, so each expected message is collected before the next check for
// silence.
class objectTypeTest : public scopeTest {
protected:
  const eSelector* selector(std::u16string_view name) {
    return mk_eSelector(eNamedTermInfo::_new(at(600, 3)), mkName(name));
  }
  static const eTypeExpression* objectOf(eScope* scope) { return mkTypeExpression::objecttype(scope, {}); }
  // Keeps order and duplicates, so comparing with a one-element vector also fails when a
  // declaration comes back twice.
  static std::vector<const eMemberDeclaration*> declarationsOf(const declSubstLList& list) {
    std::vector<const eMemberDeclaration*> out;
    for (const auto& e : list) out.push_back(e.declaration);
    return out;
  }
};

TEST_F(objectTypeTest, SelectorsFindWhatEveryObjectTypeHas) {
  auto* base = interface(u"base");
  const eMemberDeclaration* name = predicate(base, u"name", 0, true, eMemberKind::objectmember);
  auto* shape = interface(u"shape");
  shape->support().addSupportedInterface(ref(base));
  const eMemberDeclaration* area = predicate(shape, u"area", 0, true, eMemberKind::objectmember);
  auto* label = interface(u"label");
  label->support().addSupportedInterface(ref(base));
  predicate(label, u"area", 0, true, eMemberKind::objectmember); // another area: not common
  const eList<eTypeExpression> both = mkList<eTypeExpression>({objectOf(shape), objectOf(label)});

  const declSubstLList common = _lookUpInObjectTypes(both, selector(u"name"), 0, false);
  ASSERT_EQ(declarationsOf(common), (std::vector<const eMemberDeclaration*>{name}));
  // Both shape and label inherit name from base, so the result is one declaration, not two,
  // carrying two substitutions.
  EXPECT_EQ(common[0].substitutions.size(), 2u);
  EXPECT_TRUE(diagnostics().empty());
  // One type alone finds its own area; the two together have none in common.
  EXPECT_EQ(declarationsOf(_lookUpInObjectTypes(mkList<eTypeExpression>({objectOf(shape)}), selector(u"area"),
                                                0, false)),
            (std::vector<const eMemberDeclaration*>{area}));
  // Common means the same declaration, not the same name: shape and label each have an area/0, yet
  // the intersection is empty and is reported as undeclared.
  EXPECT_TRUE(_lookUpInObjectTypes(both, selector(u"area"), 0, false).empty());
  const auto notFound = diagnostics();
  ASSERT_EQ(notFound.size(), 1u);
  EXPECT_EQ(notFound[0].text, u"Undeclared identifier 'area/0->'");
  // With no types to search the answer is empty, not every declaration of that name.
  EXPECT_TRUE(_lookUpInObjectTypes2({}, use(u"name", 0)).empty());
}

TEST_F(objectTypeTest, ClassMembersAreNotSelectableFromAnObject) {
  auto* cls = classDecl(u"tool");
  const eMemberDeclaration* make = predicate(cls, u"make", 0, false, eMemberKind::classmember);
  const eMemberDeclaration* run = predicate(cls, u"run", 0, false, eMemberKind::objectmember);
  const eList<eTypeExpression> types = mkList<eTypeExpression>({objectOf(cls)});
  // A member that is found but belongs to the class gives an empty result with code 200 and a
  // pointer to its declaration, not the undeclared-identifier message.
  EXPECT_TRUE(_lookUpInObjectTypes(types, selector(u"make"), 0, true).empty());
  const auto reported = diagnostics();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, 200u);
  EXPECT_EQ(reported[0].text, u"'make' is not an object predicate or property");
  EXPECT_EQ(reported[0].seeAlso, std::vector<cursor>{cursorOf(make)});
  EXPECT_EQ(declarationsOf(_lookUpInObjectTypes(types, selector(u"run"), 0, true)),
            (std::vector<const eMemberDeclaration*>{run}));
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(objectTypeTest, APredicateTakenOverFromAnInterfaceIsNotAmbiguousWithIt) {
  auto* shape = interface(u"shape");
  const eMemberDeclaration* own = predicate(shape, u"area", 0, true, eMemberKind::objectmember);
  auto* circle = classDecl(u"circle");
  // The class's copy, at a place of its own.
  auto* copyInfo = ePredicateInfo::_new_copyWithCursor(*static_cast<ePredicateInfo*>(own->info), at(77, 1));
  copyInfo->setOwnScope(circle);
  // The copy is owned by circle but records own's info as its original, so its effective scope is
  // expected to be shape, not circle.
  copyInfo->setPredicatesFromOriginalInfo(static_cast<ePredicateInfo*>(own->info));
  const eMemberDeclaration* copy =
      mkMemberDeclaration::predicate(copyInfo, own->name, eMemberKind::objectmember, mkTerm::noterm());
  const eMemberDeclaration* other =
      predicate(interface(u"other"), u"area", 0, true, eMemberKind::objectmember);
  EXPECT_EQ(_getEffectiveScope(copyInfo), shape);
  const eScope::lookUpIdent reporting = use(u"area", 0);
  EXPECT_TRUE(lookUpDS_CheckResult(reporting, {{copy, {}}, {own, {}}}));
  EXPECT_TRUE(diagnostics().empty());
  // The copy and own both count as shape, which makes one effective scope; other adds a second,
  // hence message 217. The result is still true: it says that something was found, not that it was
  // unique. Only the empty list gives false.
  EXPECT_TRUE(lookUpDS_CheckResult(reporting, {{copy, {}}, {own, {}}, {other, {}}}));
  const auto reported = diagnostics();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, 217u);
  // The message points at the first two entries of the list, not at other.
  EXPECT_EQ(reported[0].seeAlso, (std::vector<cursor>{cursorOf(copy), cursorOf(own)}));
  EXPECT_FALSE(lookUpDS_CheckResult(reporting, {}));
}

TEST_F(objectTypeTest, ANonObjectTypeIsAnInternalError) {
  EXPECT_THROW(_lookUpInObjectTypes(mkList<eTypeExpression>({integerType()}), selector(u"x"), 0, false),
               messageMgr::fatalException);
  // Collected and dropped, so nothing the failure recorded is left behind.
  diagnostics();
}

} // namespace
} // namespace cvx::compiler::eTree::testing
