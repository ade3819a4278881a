// Relations between object types: which types and scopes are super types of a scope's object type
// (itself included, through supports chains, not downwards; class declarations refuse to answer),
// and which scopes stand for the same object type (an implementation answers for its declaration).
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/entityException.h"
#include "scopeFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

TEST_F(scopeTest, SuperTypesAreTheObjectTypesUpTheSupportsGraph) {
  // a supports b and c, b supports d; e stands apart.
  auto* a = interface(u"a");
  auto* b = interface(u"b");
  auto* c = interface(u"c");
  auto* d = interface(u"d");
  auto* e = interface(u"e");
  a->support().addSupportedInterface(ref(b));
  a->support().addSupportedInterface(ref(c));
  b->support().addSupportedInterface(ref(d));
  struct row {
    eInterfaceDefinitionScope* scope;
    eInterfaceDefinitionScope* other;
    bool isSuper;
  };
  const row rows[] = {{a, a, true}, {a, b, true},  {a, c, true},  {a, d, true},  {a, e, false},
                      {b, d, true}, {b, a, false}, {b, c, false}, {d, b, false}, {e, e, true}};
  for (const row& r : rows) {
    const std::string name = platform::utf16ToUtf8(r.scope->_message() + u" " + r.other->_message());
    EXPECT_EQ(r.scope->support().isSuperScope(r.other), r.isSuper) << name;
    EXPECT_EQ(r.scope->support().isSuperType(mkTypeExpression::objecttype(r.other, {})), r.isSuper) << name;
  }
  // An implementation's super types include the classes it inherits.
  auto* circle = classDecl(u"circle", a);
  auto* impl = implementation(u"circle");
  impl->setClassDeclaration(circle);
  auto* base = classDecl(u"base");
  impl->addInheritedClass(ref(base));
  EXPECT_TRUE(impl->support().isSuperScope(d));
  EXPECT_TRUE(impl->support().isSuperScope(base));
  EXPECT_FALSE(impl->support().isSuperScope(e));
  // A cycle left by an unfinished phase 4 ends the walk.
  d->support().addSupportedInterface(ref(a));
  EXPECT_FALSE(a->support().isSuperScope(e));
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(scopeTest, AClassDeclarationIsNoSuperType) {
  auto* shape = interface(u"shape");
  auto* circle = classDecl(u"circle", shape);
  const auto refusal = [](auto&& ask) {
    try {
      ask();
    } catch (const messageMgr::fatalException& e) {
      return e.text();
    }
    return std::u16string(u"no error");
  };
  EXPECT_EQ(refusal([&] { circle->support().isSuperScope(shape); }),
            u"Class declaration cannot be supertype");
  EXPECT_EQ(refusal([&] { circle->support().isSuperType(shape->support()._mkObjectType()); }),
            u"Class declaration cannot be supertype");
  messageMgr::reset();
}

TEST_F(scopeTest, AnImplementationIsTheSameObjectTypeAsItsDeclaration) {
  auto* shape = interface(u"shape");
  auto* circle = classDecl(u"circle", shape);
  auto* square = classDecl(u"square", shape);
  auto* first = implementation(u"circle");
  auto* second = implementation(u"circle");
  first->setClassDeclaration(circle);
  second->setClassDeclaration(circle);
  struct row {
    eScope* scope;
    eScope* other;
    bool same;
    bool sameNotFriend;
  };
  const row rows[] = {
      {shape, shape, true, true},   {shape, circle, false, false},  {circle, circle, true, true},
      {circle, first, true, false}, {circle, square, false, false}, {first, second, true, false},
      {first, circle, true, true},  {first, square, false, false},  {first, first, true, false},
  };
  for (const row& r : rows) {
    const std::string name = platform::utf16ToUtf8(r.scope->_message() + u" " + r.other->_message());
    EXPECT_EQ(r.scope->isSameObjectType(r.other), r.same) << name;
    EXPECT_EQ(r.scope->isSameObjectType_notImplementationFriend(r.other), r.sameNotFriend) << name;
  }
  // Without its declaration an implementation cannot tell.
  auto* loose = implementation(u"loose");
  EXPECT_THROW(loose->isSameObjectType(circle), entityException);
  EXPECT_THROW(loose->isSameObjectType_notImplementationFriend(circle), entityException);
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(scopeTest, KindsEachScopeClassAnswers) {
  using kind = eScope::runTimeScopeKind;
  auto* shape = interface(u"shape");
  auto* module = classDecl(u"module");
  auto* circle = classDecl(u"circle", shape);
  auto* impl = implementation(u"circle");
  struct row {
    eScope* scope;
    kind runTime;
    eMemberKind predicateDefault;
    bool implement;
  };
  const row rows[] = {{shape, kind::interfacescope, eMemberKind::objectmember, false},
                      {module, kind::modulescope, eMemberKind::classmember, false},
                      {circle, kind::objectclassscope, eMemberKind::classmember, false},
                      {impl, kind::modulescope, eMemberKind::objectmember, true}};
  for (const row& r : rows) {
    const std::string name = platform::utf16ToUtf8(r.scope->_message());
    EXPECT_EQ(r.scope->_gen_getRunTimeScopeDescriptorKind(), r.runTime) << name;
    EXPECT_EQ(r.scope->_getPredicateDefaultMemberKind(), r.predicateDefault) << name;
    EXPECT_EQ(r.scope->isImplement(), r.implement) << name;
  }
  // Class kinds: module, object class of the resolved construction interface, none while it is
  // unresolved.
  EXPECT_TRUE(is<classKind::moduleclass>(module->_getClassKind()));
  ASSERT_TRUE(is<classKind::objectclass>(circle->_getClassKind()));
  EXPECT_EQ(as<classKind::objectclass>(circle->_getClassKind()).construction, shape);
  auto* pending =
      eClassDeclarationScope::_new(expr(u"pending"), mkScopeExprOpt::scope(expr(u"shape")), at(9, 9));
  EXPECT_EQ(pending->_tryGetClassKind(), nullptr);
  EXPECT_THROW(pending->_getClassKind(), entityException);
  // An interface's domain is an internal error to read before the unit gave one.
  EXPECT_THROW(shape->_getInterfaceDomain(), entityException);
}

TEST_F(scopeTest, InterfaceObjectsInFunctorArgumentsArePointers) {
  // An object of an interface is held by value like any object, yet a functor keeps it as a
  // pointer the collector follows; an object of a class declaration is kept as it is.
  auto* shape = interface(u"shape");
  auto* circle = classDecl(u"circle", shape);
  const eTypeExpression* shapeObject = mkTypeExpression::objecttype(shape, {});
  const eTypeExpression* circleObject = mkTypeExpression::objecttype(circle, {});
  EXPECT_TRUE(eTypeTools::is_TypeRepresentedByValue(shapeObject));
  EXPECT_TRUE(eTypeTools::_tryGetInterface_eTypeExpression(shapeObject));
  EXPECT_TRUE(eTypeTools::isFunctorArgumentTreatedAsPointer(shapeObject, false));
  EXPECT_TRUE(eTypeTools::isFunctorArgumentTreatedAsPointer(shapeObject, true));
  EXPECT_FALSE(eTypeTools::_tryGetInterface_eTypeExpression(circleObject));
  EXPECT_FALSE(eTypeTools::isFunctorArgumentTreatedAsPointer(circleObject, false));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
