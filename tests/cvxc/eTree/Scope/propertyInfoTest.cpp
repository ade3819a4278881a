// Property accessors: the set and get accessors' arrow types, arities and calling conventions
// (type variables and monitor classes use the language's own), the boxing rule over a table of
// types, the implementation predicate information and its native type, the accessor declaration
// made once per owning scope, the selector choice, copies that do not share, and the fact variable
// of a class implementation found by name.
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "scopeFixture.h"
#include "typeWorld.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

// Makes property accessors and follows each one from its arrow type through boxing and the
// implementation predicate to the declaration entered in a scope. One ePropertyInfo stands for one
// accessor, and its flow decides which: input makes the set accessor, output the get accessor. The
// arrow type is shared with the implementation predicate's info, and that info is what the
// declaration carries, so a change to the accessor's type or convention shows in both. Many checks
// therefore compare pointers, to tell a shared part from an equal one.
class propertyTest : public scopeTest {
protected:
  const eFlow* in() { return mkFlow::input(eBaseInfo::_new(at(40, 1))); }
  const eFlow* out() { return mkFlow::output(eBaseInfo::_new(at(40, 1))); }
  // Makes a new anonymous variable at each call, so two accessors built with it do not share one.
  const eTypeExpression* typeVariable() {
    return mkTypeExpression::typevariable(
        mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(at(41, 1))));
  }
  // The convention is kept in the arrow type's info, not in the property, so this needs an arrow
  // type and sees changes made there later.
  static eCallingConvention conventionOf(const eTypeExpression* type) {
    return as<eTypeExpression::arrowtype>(type).info->_getCallingConvention();
  }
  // A null type stands for integer. The accessors made here have the same name and position, so
  // tests tell them apart by pointer, flow, type and owning scope.
  ePropertyInfo* accessor(eScope* scope, const eFlow* flow, const eTypeExpression* type = nullptr) {
    return ePropertyInfo::_new(at(42, 5), u"p", scope, type ? type : integerType(), flow);
  }
};

TEST_F(propertyTest, SetAndGetAccessorsOfAnIntegerProperty) {
  auto* c = classDecl(u"c");
  ePropertyInfo* set = accessor(c, in());
  ePropertyInfo* get = accessor(c, out());
  EXPECT_FALSE(set->isReadOnly());
  EXPECT_EQ(set->_getPredicateArity(), 1);
  // The set accessor takes the value as its single argument and returns nothing: arity 1,
  // procedure mode, one input flow.
  const auto& setArrow = as<eTypeExpression::arrowtype>(set->_getPredicateArrowType());
  EXPECT_EQ(setArrow.info->originalArity(), 1u);
  EXPECT_EQ(setArrow.info->_getMode(), basicTypes::predicateMode::pm_procedure);
  ASSERT_EQ(setArrow.arguments->_getListOrEmpty().size(), 1u);
  EXPECT_EQ(setArrow.arguments->_getListOrEmpty()[0], set->_getType());
  EXPECT_TRUE(is<eTypeExpression::notypeexpression>(setArrow.returnType));
  const eList<eFlow> setFlows = as<eFlowPattern::flowpattern>(setArrow.flowPattern).flows;
  ASSERT_EQ(setFlows.size(), 1u);
  EXPECT_TRUE(is<eFlow::input>(setFlows[0]));

  EXPECT_TRUE(get->isReadOnly());
  EXPECT_EQ(get->_getPredicateArity(), 0);
  // The get accessor is the mirror image: the value is the return type, so there are no arguments,
  // and the flow pattern is present but holds no flows.
  const auto& getArrow = as<eTypeExpression::arrowtype>(get->_getPredicateArrowType());
  EXPECT_EQ(getArrow.info->originalArity(), 0u);
  EXPECT_TRUE(getArrow.arguments->_getListOrEmpty().empty());
  EXPECT_EQ(getArrow.returnType, get->_getType());
  EXPECT_TRUE(as<eFlowPattern::flowpattern>(getArrow.flowPattern).flows.empty());

  // The arity of the property stays 0 for both directions, even where the accessor predicate of
  // the set direction has arity 1.
  for (ePropertyInfo* p : {set, get}) {
    EXPECT_EQ(conventionOf(p->_getPredicateArrowType()), eCallingConvention::cc_stdcall);
    EXPECT_EQ(p->getArity(), 0); // the property itself
  }
}

TEST_F(propertyTest, TypeVariablesAndMonitorsUseTheLanguagesConvention) {
  auto* plain = classDecl(u"plain");
  // Made directly, because being a monitor is what is tested here; it has no construction
  // interface.
  auto* monitor = eClassDeclarationScope::_new_monitor(expr(u"guarded"), mkScopeExprOpt::noscope(), at(9, 9));
  struct conventionCase {
    const char* what;
    eScope* scope;
    bool typeVariable;
    eCallingConvention expected;
  };
  // Each row after the first changes one condition, showing that a type variable or a monitor
  // class is enough on its own to leave stdcall.
  const conventionCase cases[] = {
      {"integer in a class", plain, false, eCallingConvention::cc_stdcall},
      {"type variable in a class", plain, true, eCallingConvention::cc_ravave},
      {"integer in a monitor", monitor, false, eCallingConvention::cc_ravave},
  };
  for (const conventionCase& c : cases) {
    for (const eFlow* flow : {in(), out()}) {
      ePropertyInfo* p = accessor(c.scope, flow, c.typeVariable ? typeVariable() : nullptr);
      EXPECT_EQ(conventionOf(p->_getPredicateArrowType()), c.expected) << c.what;
    }
  }
}

TEST_F(propertyTest, WideNumbersAndFourByteRealsAreBoxed) {
  // The built-in numbers as the built-in scope defines them (by numeric type expressions, with the
  // run-time kinds of their own), and program domains of 16, 33 and 64 bits.
  typeWorld w(runRegion());
  auto* c = classDecl(u"c");
  struct boxCase {
    const char* what;
    const eTypeExpression* type;
    bool boxed;
  };
  // The program domains show that width counts: 16 bits stay unboxed, 33 and 64 are boxed. Reals
  // are boxed whatever their width, real32 included. A box is judged by its content, so a box of
  // integer64 answers true and a box of integer false. The type variable answers false although
  // its accessor already has the ravave convention: the flag tells about boxing, not about the
  // convention.
  const boxCase cases[] = {
      {"integer", w.type(u"integer"), false},
      {"unsigned", w.type(u"unsigned"), false},
      {"integer64", w.type(u"integer64"), true},
      {"unsigned64", w.type(u"unsigned64"), true},
      {"real", w.type(u"real"), true},
      {"real32", w.type(u"real32"), true},
      {"a 64-bit program domain", w.type(u"int64"), true},
      {"a 33-bit program domain", w.type(u"uns33"), true},
      {"a 16-bit program domain", w.type(u"word16"), false},
      {"a box of integer64", w.box(w.type(u"integer64")), true},
      {"a box of real32", w.box(w.type(u"real32")), true},
      {"a box of integer", w.box(w.type(u"integer")), false},
      {"string", w.type(u"string"), false},
      {"a type variable", typeVariable(), false},
  };
  for (const boxCase& b : cases) {
    ePropertyInfo* p = accessor(c, out(), b.type);
    // Taken before boxing, so that the last check of the loop shows the new convention reaching an
    // implementation that already exists.
    ePredicateInfo* implementation = p->_getImplementationPredicateInfo();
    // Has to be read before the next call, which changes the convention in place when the type is
    // boxed.
    const eCallingConvention before = conventionOf(p->_getPredicateArrowType());
    const auto [type, changed] = p->box_GetMaybeUpdatedType();
    // The type comes back as the same object even when boxing applies; only the flag and the
    // convention tell the difference.
    EXPECT_EQ(type, b.type) << b.what;
    EXPECT_EQ(changed, b.boxed) << b.what;
    // Without boxing the convention stays what it was: stdcall for integer, but ravave for the
    // type variable.
    const eCallingConvention expected = b.boxed ? eCallingConvention::cc_ravave : before;
    EXPECT_EQ(conventionOf(p->_getPredicateArrowType()), expected) << b.what;
    EXPECT_EQ(conventionOf(implementation->_getType()), expected) << b.what;
  }
}

TEST_F(propertyTest, TheImplementationPredicateIsMadeOnceWithTheNativeType) {
  auto* c = classDecl(u"c");
  for (const eFlow* flow : {in(), out()}) {
    ePropertyInfo* p = accessor(c, flow);
    // The first call makes the info and later calls return the same one, so callers may keep the
    // pointer.
    ePredicateInfo* implementation = p->_getImplementationPredicateInfo();
    EXPECT_EQ(p->_getImplementationPredicateInfo(), implementation);
    EXPECT_EQ(p->_tryGetImplementationPredicateInfo(), implementation);
    // Pointer equality: the implementation uses the accessor's arrow type itself, not a copy.
    EXPECT_EQ(implementation->_getType(), p->_getPredicateArrowType());
    EXPECT_EQ(implementation->implementationOfPropertyOpt(), p);
    EXPECT_EQ(implementation->getArity(), p->_getPredicateArity());
    // The native type: the value in the argument (set) or the result (get).
    const auto& native = as<eTypeExpression::arrowtype>(implementation->originalType());
    if (p->isReadOnly()) {
      EXPECT_TRUE(native.arguments->_getListOrEmpty().empty());
      EXPECT_EQ(native.returnType, p->_getType());
    } else {
      ASSERT_EQ(native.arguments->_getListOrEmpty().size(), 1u);
      EXPECT_EQ(native.arguments->_getListOrEmpty()[0], p->_getType());
      EXPECT_TRUE(is<eTypeExpression::notypeexpression>(native.returnType));
    }
    // Retyping the accessor retypes its implementation.
    const eTypeExpression* other = accessor(c, flow)->_getPredicateArrowType();
    // The replacement comes from a second accessor of the same flow, so it has the same shape but
    // is another object. The info fetched earlier must see it without being fetched again.
    p->resetPredicateArrowType(other);
    EXPECT_EQ(implementation->_getType(), other);
  }
}

TEST_F(propertyTest, TheAccessorDeclarationIsMadeOncePerOwningScope) {
  auto* c = classDecl(u"c");
  ePropertyInfo* get = accessor(c, out());
  const eMemberName* name = mk_eMemberName(mkName(u"p"));
  // This call only builds and returns a declaration. Storing it in the accessor and entering it in
  // the scope is left to createPredicateDeclaration_IfNeed.
  const eMemberDeclaration* made =
      get->_tryCreatePropertyPredicateDeclaration(name, eMemberKind::objectmember);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(get->_tryGetPredicateDeclaration(), nullptr); // neither stored nor added
  EXPECT_TRUE(c->support()._lookUp_inScopeOnly(use(u"p", 0)).empty());

  get->createPredicateDeclaration_IfNeed(name, eMemberKind::objectmember);
  const eMemberDeclaration* stored = get->_tryGetPredicateDeclaration();
  ASSERT_NE(stored, nullptr);
  // The declaration carries the implementation predicate's info, not the property's own.
  EXPECT_EQ(stored->info, get->_getImplementationPredicateInfo());
  EXPECT_EQ(as<eMemberDeclaration::predicate>(stored).memberKind, eMemberKind::objectmember);
  get->createPredicateDeclaration_IfNeed(name, eMemberKind::objectmember); // needed no more
  EXPECT_EQ(get->_tryGetPredicateDeclaration(), stored);
  // Null here means that no declaration is needed, since one is already stored for this scope.
  EXPECT_EQ(get->_tryCreatePropertyPredicateDeclaration(name, eMemberKind::objectmember), nullptr);
  // Found by the scope (as the internal predicate of a property, only when asked directly).
  std::vector<const eMemberDeclaration*> inTable;
  c->support()._getNonDomain_nd([&](const eMemberDeclaration* d) {
    inTable.push_back(d);
    return true;
  });
  // A list of exactly one also proves that the repeated call above did not enter the declaration
  // twice.
  EXPECT_EQ(inTable, (std::vector<const eMemberDeclaration*>{stored}));

  // A copy that another scope owns makes, stores and adds a declaration of its own there.
  auto* d = classDecl(u"d");
  ePropertyInfo* copy = ePropertyInfo::_new_copy(*get);
  // The owner must be changed before the declaration is requested, because the declaration is made
  // for the scope that owns the accessor at that moment.
  copy->setOwnScope(d);
  copy->createPredicateDeclaration_IfNeed(name, eMemberKind::objectmember);
  const eMemberDeclaration* own = copy->_tryGetPredicateDeclaration();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, stored);
  EXPECT_EQ(eTools::_getMemberInfo(own)->getOwnScope(), d);
  // The vector is reused for the walk over d, so what was found in c has to go first.
  inTable.clear();
  d->support()._getNonDomain_nd([&](const eMemberDeclaration* m) {
    inTable.push_back(m);
    return true;
  });
  EXPECT_EQ(inTable, (std::vector<const eMemberDeclaration*>{own}));
  // An accessor with its error flag set needs no declaration.
  ePropertyInfo* broken = accessor(c, in());
  broken->errorFlag(true);
  // Null has several causes: a stored declaration, as above, or the error flag, as here. A caller
  // cannot tell them apart by the result.
  EXPECT_EQ(broken->_tryCreatePropertyPredicateDeclaration(name, eMemberKind::objectmember), nullptr);
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(propertyTest, SelectorsPickTheSetAccessorOnlyForAssignments) {
  auto* c = classDecl(u"c");
  ePropertyInfo* set = accessor(c, in());
  ePropertyInfo* get = accessor(c, out());
  eNamedTermInfo* read = eNamedTermInfo::_new(at(50, 1));
  eNamedTermInfo* assign = eNamedTermInfo::_new(at(51, 1));
  // This flag on the selector's term is the only difference between the two terms apart from their
  // positions, and it alone decides which accessor matches.
  assign->isFactVariableOrPropertyAssign(true);
  // Each term matches exactly one accessor: the assignment takes the set accessor and the read
  // takes the get accessor, with no falling back to the other.
  EXPECT_TRUE(set->isPropertyForSelector(*assign));
  EXPECT_FALSE(set->isPropertyForSelector(*read));
  EXPECT_TRUE(get->isPropertyForSelector(*read));
  EXPECT_FALSE(get->isPropertyForSelector(*assign));
}

TEST_F(propertyTest, CopiesDoNotShareTheirParts) {
  typeWorld w(runRegion());
  auto* c = classDecl(u"c");
  // A type that is boxed is needed here, so that boxing the copy at the end really changes a
  // convention.
  ePropertyInfo* get = accessor(c, out(), w.type(u"integer64"));
  ePropertyInfo* set = accessor(c, in(), w.type(u"integer64"));
  set->roPropertyOpt(get);
  set->inversedFlowPropertyExists(true);
  // The optional parts must exist before the copy is taken. A part that was still null in the
  // source would leave nothing to duplicate and nothing to compare.
  set->createPredicateDeclaration_IfNeed(mk_eMemberName(mkName(u"p")), eMemberKind::classmember);
  set->setNativeArrowType(get->_getPredicateArrowType());
  ePropertyInfo* copy = ePropertyInfo::_new_copyWithCursor(*set, at(70, 2));
  EXPECT_EQ(copy->_getCursor(), at(70, 2));
  EXPECT_FALSE(copy->isReadOnly());
  EXPECT_TRUE(copy->inversedFlowPropertyExists());
  // The null checks come first because a lost part would also differ from the source's pointer and
  // so pass the comparison that follows.
  ASSERT_NE(copy->roPropertyOpt(), nullptr);
  EXPECT_NE(copy->roPropertyOpt(), get);
  EXPECT_TRUE(copy->roPropertyOpt()->isReadOnly());
  ASSERT_NE(copy->_tryGetImplementationPredicateInfo(), nullptr);
  EXPECT_NE(copy->_tryGetImplementationPredicateInfo(), set->_tryGetImplementationPredicateInfo());
  ASSERT_NE(copy->_tryGetPredicateDeclaration(), nullptr);
  EXPECT_NE(copy->_tryGetPredicateDeclaration(), set->_tryGetPredicateDeclaration());
  ASSERT_NE(copy->_tryGetNativeArrowType(), nullptr);
  EXPECT_NE(copy->_tryGetNativeArrowType(), set->_tryGetNativeArrowType());
  // The accessor types are whole copies: argument lists of their own holding the same type, also
  // in the copied declaration.
  const auto& copiedArrow = as<eTypeExpression::arrowtype>(copy->_getPredicateArrowType());
  const auto& sourceArrow = as<eTypeExpression::arrowtype>(set->_getPredicateArrowType());
  // Different list objects with structurally equal contents: the copy goes below the arrow type,
  // down to its arguments.
  EXPECT_NE(copiedArrow.arguments, sourceArrow.arguments);
  ASSERT_EQ(copiedArrow.arguments->list().size(), 1u);
  EXPECT_TRUE(
      eTools::isEqual_eTypeExpression(copiedArrow.arguments->list()[0], sourceArrow.arguments->list()[0]));
  EXPECT_NE(copy->_tryGetPredicateDeclaration()->info->_getType(),
            set->_tryGetPredicateDeclaration()->info->_getType());
  // Boxing the copy leaves the original's conventions alone.
  EXPECT_TRUE(copy->box_GetMaybeUpdatedType().second);
  // The copy moves from stdcall to ravave because integer64 is boxed. If the two shared the arrow
  // type's info, the source would have moved with it and the next check would fail.
  EXPECT_EQ(conventionOf(copy->_getPredicateArrowType()), eCallingConvention::cc_ravave);
  EXPECT_EQ(conventionOf(set->_getPredicateArrowType()), eCallingConvention::cc_stdcall);
}

TEST_F(propertyTest, AFactVariableOfTheImplementationIsFoundByName) {
  auto* impl = implementation(u"c");
  // Adds a fact variable or a predicate of the given name and arity to the implementation. The
  // order of the calls matters, since the look-up takes the first match.
  const auto member = [&](std::u16string_view name, bool variable, std::int32_t arity) {
    const eMemberDeclaration* d;
    if (variable) {
      // The name arrives as a view, so its text is copied into the current region for the info to
      // refer to.
      auto* info = eFactInfo::_new_FactVariable(at(80, 1), arity, currentRegion().copyText(name), impl,
                                                integerType(), mkTerm::noterm(), eMemberKind::objectmember);
      d = mkMemberDeclaration::factvariable(info, mk_eMemberName(mkName(name)), eMemberKind::objectmember);
    } else {
      d = predicate(impl, name, static_cast<std::uint32_t>(arity));
      // Returns before addMember, because the fixture's predicate helper has already entered the
      // declaration in the scope.
      return d;
    }
    impl->support().addMember(d);
    return d;
  };
  // A predicate with the same name and arity comes first, to show that the look-up passes over
  // members that are not fact variables.
  member(u"count", false, 0);
  const eMemberDeclaration* count = member(u"count", true, 0);
  member(u"count", true, 0); // a second of the name: the first counts
  member(u"size", true, 2);
  // Three members are named count: the predicate is skipped, the first variable is returned and
  // the second is never the answer.
  EXPECT_EQ(impl->_tryGetFactVariableByName(runtime::InsertSymbol(u"count")), count->info);
  // A matching name is not enough: only a fact variable of arity 0 can stand for a property.
  EXPECT_EQ(impl->_tryGetFactVariableByName(runtime::InsertSymbol(u"size")), nullptr); // arity 2
  EXPECT_EQ(impl->_tryGetFactVariableByName(runtime::InsertSymbol(u"none")), nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing

namespace cvx::compiler::eTree::testing {
namespace {

TEST_F(propertyTest, AFactVariableImplementingThePropertyTakesTheDeclarationsPlace) {
  auto* impl = implementation(u"c");
  ePropertyInfo* get = ePropertyInfo::_new(at(42, 5), u"p", impl, integerType(), out());
  // Same name, scope and type as get but the opposite flow, so the last check shows that a fact
  // variable replaces one particular accessor and not whatever is called p.
  ePropertyInfo* other = ePropertyInfo::_new(at(43, 5), u"p", impl, integerType(), in());
  auto* fact = eFactInfo::_new_FactVariable(at(44, 1), 0, u"p", impl, integerType(), mkTerm::noterm(),
                                            eMemberKind::objectmember);
  impl->support().addMember(
      mkMemberDeclaration::factvariable(fact, mk_eMemberName(mkName(u"p")), eMemberKind::objectmember));
  // The link is set on the fact variable, yet it changes what the accessor answers, so it must be
  // in place before a declaration is requested.
  fact->setPropertyImplementation_withClauseOpt(get, typeSubstitution::null(), nullptr);
  const eMemberName* name = mk_eMemberName(mkName(u"p"));
  EXPECT_EQ(get->_tryCreatePropertyPredicateDeclaration(name, eMemberKind::objectmember), nullptr);
  // Does nothing in this case and reports nothing, so code that reads the stored declaration
  // afterwards has to accept null.
  get->createPredicateDeclaration_IfNeed(name, eMemberKind::objectmember);
  EXPECT_EQ(get->_tryGetPredicateDeclaration(), nullptr);
  // The fact variable implements only the get accessor: the set accessor gets its declaration.
  EXPECT_NE(other->_tryCreatePropertyPredicateDeclaration(name, eMemberKind::objectmember), nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
