// Phase 5 over one scope: the supports list boxed in place and in order, every member's type boxed
// (type variables wrapped, real numbers boxed only under the language's own convention), and the
// type variables each predicate records.
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "scopeFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Builds a scope with members and supported interfaces, runs boxDeclaration::boxScope on it once,
// then reads the results back through the same objects. boxScope receives only the scope, so
// whatever a test wants boxed must be attached before the call. The ePredicateInfo pointers kept
// from member are the way back in: after the call they give the boxed type and the recorded type
// variables. Calling conventions vary between members because they decide whether a number is
// boxed.
class boxScopeTest : public scopeTest {
protected:
  const eTypeVariable* named(std::u16string_view name) {
    return mkTypeVariable::name(eTypeVariableInfo::_new(at(7, 1)), mkName(name), false);
  }
  static const eTypeExpression* var(const eTypeVariable* v) { return mkTypeExpression::typevariable(v); }
  // The true flag marks the variable as a parameter of the enclosing scope, which sets it apart
  // from the variables a predicate introduces itself.
  const eTypeVariable* parameter(std::u16string_view name) {
    return mkTypeVariable::name(eTypeVariableInfo::_new(at(2, 7)), mkName(name), true);
  }
  // The name of a 64-bit integral domain, declared as the built-in one is.
  const eTypeExpression* integer64(eScope* scope) {
    const eTypeExpression* builtIn = mkTypeExpression::builtintype(mk_eTypeAttributes(
        minOrMax::min, mkTypeExpression::notypeexpression(), basicTypes::unifyOperationKind::unifyas_signed,
        8, 8, runtime::TypeKind::signed64IntegralType));
    auto* info = eDomainInfo::_new(at(6, 1), 0, mkName(u"integer64").text, scope, builtIn);
    // The result is a type name that refers to the domain, not the built-in type beneath it. An
    // argument left unboxed therefore has the kind typename_, which the C convention case relies
    // on.
    return eTools::_mk_typeName(mkMemberDeclaration::domain(info, mk_eMemberName(mkName(u"integer64")), {}),
                                at(6, 5));
  }
  // A real number: boxed wherever the uniform representation is needed.
  const eTypeExpression* wideNumber() {
    return mkTypeExpression::floattype(eFloatTypeInfo::_new(at(4, 4)), nullptr, nullptr, mkTerm::noterm());
  }
  const eTypeExpression* arrow(std::vector<const eTypeExpression*> arguments, eCallingConvention convention) {
    eArrowTypeInfo* info =
        eArrowTypeInfo::_new(at(3, 3), basicTypes::predicateMode::pm_procedure, convention);
    return mkTypeExpression::arrowtype(info,
                                       eTypeExpressionList::_fixed(mkList<eTypeExpression>(
                                           std::span<const eTypeExpression* const>(arguments))),
                                       mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
                                       mkFlowPattern::flowpattern({}));
  }
  // Declares a predicate or constructor in the scope and returns its info for later inspection.
  // The type must be an arrow type, since the arity is taken from its fixed argument list.
  ePredicateInfo* member(eScope* scope, std::u16string_view name, const eTypeExpression* type,
                         bool constructor = false) {
    const auto arity = static_cast<std::int32_t>(as<eTypeExpression::arrowtype>(type).arguments->_getArity());
    ePredicateInfo* info =
        constructor ? ePredicateInfo::_new_constructor(at(9, 1), arity, mkName(name).text, scope, type)
                    : ePredicateInfo::_new(at(9, 1), arity, mkName(name).text, scope, type);
    // Without this step boxScope would have no path from the scope to the new member, and the
    // returned info would keep its unboxed type.
    scope->addMember_withCheck(
        constructor ? mkMemberDeclaration::constructor(info, mk_eMemberName(mkName(name)), mkTerm::noterm())
                    : mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)),
                                                     eMemberKind::classmember, mkTerm::noterm()));
    return info;
  }
  // Accepts named variables only: the cast is made without a kind test, unlike a list that may
  // hold anonymous ones.
  static std::vector<std::u16string> names(eList<eTypeVariable> variables) {
    std::vector<std::u16string> out;
    for (const eTypeVariable* v : variables) out.emplace_back(as<eTypeVariable::name>(v).variable.text);
    return out;
  }
  // The kinds of the argument types of a member's (boxed) arrow type.
  static std::vector<eTypeExpression::Kind> argumentKinds(const ePredicateInfo* info) {
    std::vector<eTypeExpression::Kind> kinds;
    // The type is fetched from the info at the time of the call, so the kinds are the boxed ones
    // only after boxScope has run.
    for (const eTypeExpression* t : as<eTypeExpression::arrowtype>(info->_getType()).arguments->list())
      kinds.push_back(static_cast<eTypeExpression::Kind>(t->kind));
    return kinds;
  }
};

TEST_F(boxScopeTest, MembersAreBoxedInPlaceAndRecordTheirTypeVariables) {
  using K = eTypeExpression::Kind;
  auto* store = interface(u"store");
  const eTypeVariable* a = named(u"A");
  const eTypeVariable* b = named(u"B");
  // The last argument is a fresh node named B, so recording B once depends on comparing names.
  ePredicateInfo* generic =
      member(store, u"put", arrow({var(b), var(a), var(named(u"B"))}, eCallingConvention::cc_ravave));
  ePredicateInfo* own = member(store, u"wide", arrow({wideNumber()}, eCallingConvention::cc_ravave));
  // Mixes both cases in one foreign predicate: a real number that must stay as it is and a type
  // variable that must be boxed anyway.
  ePredicateInfo* foreign = member(store, u"wideC", arrow({wideNumber(), var(a)}, eCallingConvention::cc_c));
  const eScopeExpr* first =
      mk_eScopeExpr(eScopeInfo::_new(at(2, 1)), {}, mkName(u"base"), mkList<eTypeExpression>({var(a)}));
  const eScopeExpr* second = expr(u"other");
  // The order of these two calls is the order expected back after boxing.
  store->_scopeSupport()->addSupportedInterface(first);
  store->_scopeSupport()->addSupportedInterface(second);

  boxDeclaration::boxScope(store);

  // The arguments B, A, B have the first occurrences B, A; reversed they are recorded as A, B. All
  // three arguments are still boxed, the repeated one included.
  EXPECT_EQ(names(generic->typeVariables()), (std::vector<std::u16string>{u"A", u"B"}));
  EXPECT_EQ(argumentKinds(generic), (std::vector<K>{K::boxtype, K::boxtype, K::boxtype}));
  EXPECT_EQ(argumentKinds(own), (std::vector<K>{K::boxtype}));
  EXPECT_EQ(argumentKinds(foreign), (std::vector<K>{K::floattype, K::boxtype}));
  std::vector<const eScopeExpr*> supports;
  // The callback returns true for both entries, and the size check that follows expects each to
  // have been delivered.
  store->_scopeSupport()->_getSupportedInterface_nd([&](const eScopeExpr* e) {
    supports.push_back(e);
    return true;
  });
  // Stops the test before the indexing below if an entry was lost.
  ASSERT_EQ(supports.size(), 2u);
  EXPECT_EQ(supports[0]->name.symbol, first->name.symbol);
  EXPECT_EQ(static_cast<K>(supports[0]->parameters[0]->kind), K::boxtype);
  EXPECT_EQ(supports[1]->name.symbol, second->name.symbol);
}

TEST_F(boxScopeTest, ConstructorRecordsItsVariablesThenTheClassParametersReversed) {
  const eTypeVariable* p = parameter(u"P");
  const eTypeVariable* q = parameter(u"Q");
  // The class lists its parameters as P, Q; the constructor is expected to record them the other
  // way round.
  const eScopeExpr* name = mk_eScopeExpr(eScopeInfo::_new(at(2, 1)), {}, mkName(u"box"),
                                         mkList<eTypeExpression>({var(p), var(q)}));
  auto* box = eClassDeclarationScope::_new(name, mkScopeExprOpt::noscope(), at(2, 40));
  // P is also used as an argument here. As a scope parameter it must not count among the
  // constructor's own variables, or it would be recorded twice.
  ePredicateInfo* constructor = member(
      box, u"new", arrow({var(named(u"B")), var(named(u"A")), var(p)}, eCallingConvention::cc_ravave), true);
  ePredicateInfo* plain =
      member(box, u"make", arrow({var(named(u"B")), var(named(u"A"))}, eCallingConvention::cc_ravave));

  boxDeclaration::boxScope(box);

  // Own variables: B, A reversed to A, B. Class parameters: P, Q reversed to Q, P. Joined, that
  // gives A, B, Q, P.
  EXPECT_EQ(names(constructor->typeVariables()), (std::vector<std::u16string>{u"A", u"B", u"Q", u"P"}));
  // The ordinary predicate in the same class records just its own two, which shows that the class
  // parameters are added for constructors.
  EXPECT_EQ(names(plain->typeVariables()), (std::vector<std::u16string>{u"A", u"B"}));
}

TEST_F(boxScopeTest, Integer64IsBoxedAsTypeArgumentAndUnderTheLanguagesOwnConvention) {
  using K = eTypeExpression::Kind;
  auto* store = interface(u"store");
  const eTypeName* list =
      mk_eTypeName(eTypeNameInfo::_new(at(5, 1)), mkScopeExprOpt::noscope(), mkName(u"list"));
  const eTypeExpression* listOf64 =
      mkTypeExpression::typeapplication(list, mkList<eTypeExpression>({integer64(store)}));
  ePredicateInfo* own = member(store, u"put", arrow({integer64(store)}, eCallingConvention::cc_ravave));
  ePredicateInfo* foreign = member(store, u"putC", arrow({integer64(store)}, eCallingConvention::cc_c));
  // Uses the C convention on purpose: the 64-bit number sits inside a type application, where the
  // convention of the predicate must not keep it from being boxed.
  ePredicateInfo* listed = member(store, u"putAll", arrow({listOf64}, eCallingConvention::cc_c));

  boxDeclaration::boxScope(store);

  EXPECT_EQ(argumentKinds(own), (std::vector<K>{K::boxtype}));
  // As a direct argument under the C convention the number keeps its type name.
  EXPECT_EQ(argumentKinds(foreign), (std::vector<K>{K::typename_}));
  const eTypeExpression* boxedList = as<eTypeExpression::arrowtype>(listed->_getType()).arguments->list()[0];
  // The application itself is not wrapped, only its parameter; the kind is asserted first because
  // the next line casts to it.
  ASSERT_EQ(static_cast<K>(boxedList->kind), K::typeapplication);
  EXPECT_EQ(static_cast<K>(as<eTypeExpression::typeapplication>(boxedList).parameters[0]->kind), K::boxtype);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
