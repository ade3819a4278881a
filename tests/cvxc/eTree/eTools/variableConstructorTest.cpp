// Constructors of types and variables: arrow types with input flows, substitution of type
// variables in lists, the constants' placeholder type, variable occurrences with their binding
// states, functor references and matches, and the pairs of a member list.
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Builds types, members and variables through the eTools constructors and checks the nodes that
// come back, first by alternative with is<> and then by field with as<>. Each test makes the file
// region current with a regionGuard and creates a typeWorld, whose fixture w.fx supplies
// positions, type variables and declarations. The tests that make variables also begin a clause
// through that fixture. Many checks compare pointers rather than contents, so they tell a node
// handed through unchanged from an equal one built anew. The class adds no state of its own, so
// the tests do not depend on each other.
class variableConstructorTest : public entityTest {};

TEST_F(variableConstructorTest, arrowTypesSubstitutionAndPlaceholders) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  // No flow pattern is passed in, so the one checked below is made by the constructor: two
  // argument types give two input flows.
  const eTypeExpression* arrow =
      eTools::_mk_arrowType(w.fx.at(3), mkList<eTypeExpression>({w.type(u"integer"), w.type(u"string")}),
                            mkTypeExpression::notypeexpression(), basicTypes::predicateMode::pm_determ,
                            eCallingConvention::cc_stdcall);
  const auto& a = as<eTypeExpression::arrowtype>(arrow);
  // The arity is held twice, in the arrow's info and in its argument list; both must count the two
  // arguments.
  EXPECT_EQ(a.info->originalArity(), 2u);
  EXPECT_EQ(a.arguments->_getArity(), 2u);
  ASSERT_TRUE(is<eFlowPattern::flowpattern>(a.flowPattern));
  const eList<eFlow> flows = as<eFlowPattern::flowpattern>(a.flowPattern).flows;
  ASSERT_EQ(flows.size(), 2u);
  EXPECT_TRUE(is<eFlow::input>(flows[0]) && is<eFlow::input>(flows[1]));
  // Each argument's flow has an info object of its own, although both flows are plain inputs.
  EXPECT_NE(as<eFlow::input>(flows[0]).info, as<eFlow::input>(flows[1]).info);
  // Boxes are made only where boxing is needed.
  const eTypeExpression* real = w.type(u"real");
  EXPECT_TRUE(is<eTypeExpression::boxtype>(eTools::_mk_boxType(real)));
  const eTypeExpression* integer = w.type(u"integer");
  // A type that needs no box comes back as the same pointer, so callers can pass any type without
  // checking first.
  EXPECT_EQ(eTools::_mk_boxType(integer), integer);
  const eTypeExpression* boxed = w.box(real);
  // Boxing is idempotent: a box is returned as it is, not wrapped in a second one.
  EXPECT_EQ(eTools::_mk_boxType(boxed), boxed);
  const eTypeExpression* meta = eTools::_mk_eTypeMetaVariable(u"B");
  // An unbound meta-variable or a type variable does not yet say which type it will stand for, so
  // both get a box.
  EXPECT_TRUE(is<eTypeExpression::boxtype>(eTools::_mk_boxType(meta)));
  EXPECT_TRUE(is<eTypeExpression::boxtype>(eTools::_mk_boxType(w.fx.typeVariable(u"T"))));
  // Removing a box gives back the very node inside it; a type without a box is returned untouched.
  EXPECT_EQ(eTools::_removeBoxType(w.box(arrow)), arrow);
  EXPECT_EQ(eTools::_removeBoxType(arrow), arrow);

  // Variables match on symbol and flag; an anonymous one never; surplus variables stay.
  const eTypeVariable* t = as<eTypeExpression::typevariable>(w.fx.typeVariable(u"T")).variable;
  // Same name as t but with the flag set, so only the flag can keep the two from matching.
  const eTypeVariable* tAt = as<eTypeExpression::typevariable>(w.fx.typeVariable(u"T", true)).variable;
  const eTypeVariable* u = as<eTypeExpression::typevariable>(w.fx.typeVariable(u"U")).variable;
  const eTypeVariable* anonymous = mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(w.fx.at(3)));
  const eList<eTypeExpression> values = mkList<eTypeExpression>({w.type(u"integer")});
  // The value is taken from the position where the variable is found: T is at 0, so values[0]
  // itself is the answer.
  EXPECT_EQ(eTools::_doSubstitution(values, mkList<eTypeVariable>({t}), t), values[0]);
  EXPECT_TRUE(
      is<eTypeExpression::typevariable>(eTools::_doSubstitution(values, mkList<eTypeVariable>({t}), tAt)));
  // The list holds the very same anonymous variable that is looked up, so even identity does not
  // count as a match.
  EXPECT_TRUE(is<eTypeExpression::typevariable>(
      eTools::_doSubstitution(values, mkList<eTypeVariable>({anonymous}), anonymous)));
  // Two variables but one value: U is found at position 1, where there is no value, and so remains
  // a type variable.
  EXPECT_TRUE(
      is<eTypeExpression::typevariable>(eTools::_doSubstitution(values, mkList<eTypeVariable>({t, u}), u)));
  // With T mapped to integer, the list [T, U] becomes [integer, U]: the length and order stay, and
  // only the matched entry is replaced.
  const eList<eTypeExpression> substituted = eTools::_substituteTypeVariables_list(
      values, mkList<eTypeVariable>({t}), eTools::_mk_typeVariables(mkList<eTypeVariable>({t, u})));
  ASSERT_EQ(substituted.size(), 2u);
  EXPECT_EQ(substituted[0], values[0]);
  EXPECT_TRUE(is<eTypeExpression::typevariable>(substituted[1]));

  // Keep these two calls next to each other: each placeholder takes a new number, and the check
  // below expects the second to be exactly one higher than the first.
  const eTypeExpression* first = eTools::_mk_DefaultConstantType();
  const eTypeExpression* second = eTools::_mk_DefaultConstantType();
  EXPECT_TRUE(eTools::isDefaultConstantType(first) && eTools::isDefaultConstantType(second));
  EXPECT_EQ(as<eTypeExpression::typemetavariable>(second).number,
            as<eTypeExpression::typemetavariable>(first).number + 1);
  // Being a meta-variable is not enough to count as the constants' placeholder; an ordinary one
  // named C is told apart.
  EXPECT_FALSE(eTools::isDefaultConstantType(eTools::_mk_eTypeMetaVariable(u"C")));
  EXPECT_FALSE(eTools::isDefaultConstantType(w.type(u"integer")));
}

TEST_F(variableConstructorTest, typeNamesOfDomainsApplyTheirOwnTypeVariables) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  // Reads the type name from either shape that _mk_typeName returns here, a bare name or a name
  // applied to arguments. Any other alternative would fall through to the second as<>, so the
  // shape is asserted before each use.
  const auto nameOf = [](const eTypeExpression* type) -> const eTypeName* {
    if (is<eTypeExpression::typeapplication>(type)) return as<eTypeExpression::typeapplication>(type).name;
    return as<eTypeExpression::typename_>(type).name;
  };
  // A plain domain: its name, bound to it, at the position asked for.
  const eMemberDeclaration* integer = w.declaration(u"integer");
  const eTypeExpression* plain = eTools::_mk_typeName(integer, w.fx.at(40));
  ASSERT_TRUE(is<eTypeExpression::typename_>(plain));
  EXPECT_EQ(nameOf(plain)->name.text, u"integer");
  // Compares the info objects by pointer: the name must lead to this declaration's domain, not
  // merely to one spelled alike.
  EXPECT_EQ(nameOf(plain)->info->domainInfo(), integer->info);
  EXPECT_EQ(eTools::_getCursor_eTypeExpression(plain), w.fx.at(40));
  // A domain with type variables: its name applied to those variables, in their order.
  const eTypeVariable* t = as<eTypeExpression::typevariable>(w.fx.typeVariable(u"T")).variable;
  const eTypeVariable* u = as<eTypeExpression::typevariable>(w.fx.typeVariable(u"U")).variable;
  // The declaration pairs the info obtained for small with a new name, pair. The name check below
  // therefore shows that the text comes from the declaration's own name.
  const eMemberDeclaration* pair = mkMemberDeclaration::domain(
      w.domain(u"small"), mk_eMemberName(mkName(u"pair")), mkList<eTypeVariable>({t, u}));
  const eTypeExpression* applied = eTools::_mk_typeName(pair, w.fx.at(41));
  ASSERT_TRUE(is<eTypeExpression::typeapplication>(applied));
  const eList<eTypeExpression> arguments = as<eTypeExpression::typeapplication>(applied).parameters;
  ASSERT_EQ(arguments.size(), 2u);
  // The arguments must wrap the declaration's own variable objects, T before U; swapped arguments
  // would name a different type.
  EXPECT_EQ(as<eTypeExpression::typevariable>(arguments[0]).variable, t);
  EXPECT_EQ(as<eTypeExpression::typevariable>(arguments[1]).variable, u);
  EXPECT_EQ(nameOf(applied)->name.text, u"pair");
  EXPECT_TRUE(nameOf(applied)->info->isDeclared());
  // Anything but a domain is refused.
  const eMemberDeclaration* predicate = w.fx.predicate(u"p", w.fx.predicateType({}));
  // The message ends with the description of the refused member. If nothing were raised,
  // caughtInternalError would record a failure and return an empty text.
  EXPECT_EQ(caughtInternalError([&] { eTools::_mk_typeName(predicate, w.fx.at(42)); }),
            u"mk_typeName: Expected domain: " + eTools::_member2Message(predicate));
}

TEST_F(variableConstructorTest, occurrencesCarryTheirBindingStates) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  eClauseInfo* clause = w.fx.beginClause(5);
  // Done before the first generated name, because the check for V#0 needs the numbering to start
  // at 0.
  eTools::cleanup();
  // The first occurrence binds the variable and the second uses it afterwards. They are separate
  // locations that lead to one variable info.
  const auto [binding, bound] = eTools::mk_newVariablePair(u"V", w.fx.at(6), w.type(u"integer"), *clause);
  ASSERT_TRUE(is<eLocation::variablename>(binding) && is<eLocation::variablename>(bound));
  EXPECT_EQ(std::u16string_view(as<eLocation::variablename>(binding).name.text), u"V#0");
  EXPECT_EQ(binding->info->_getVariableInfo(), bound->info->_getVariableInfo());
  EXPECT_TRUE(is<eBindingState::freebs>(binding->info->_getBindingStateBefore()));
  EXPECT_TRUE(is<eBindingState::boundbs>(binding->info->_getBindingStateAfter()));
  // The transition follows from the two states: free before and bound after is beingbound, while
  // bound on both sides is boundtobound.
  EXPECT_EQ(binding->info->_getBindingTransition(), eVariableInfo::bindingTransition::beingbound);
  EXPECT_TRUE(is<eBindingState::boundbs>(bound->info->_getBindingStateBefore()));
  EXPECT_EQ(bound->info->_getBindingTransition(), eVariableInfo::bindingTransition::boundtobound);
  // Both states are bound, but they are separate objects: the later occurrence does not reuse the
  // state the binding one ended with.
  EXPECT_NE(bound->info->_getBindingStateBefore(), binding->info->_getBindingStateAfter());
  // The type is stored on the shared variable info, so the bound occurrence sees it too.
  EXPECT_TRUE(is<eTypeExpression::typename_>(binding->info->_getVariableInfo()->_tryGetType()));

  const eLocation* anonymous = eTools::_mk_anonymousVariable(w.fx.at(7), *clause, w.type(u"string"));
  ASSERT_TRUE(is<eLocation::anonymous>(anonymous));
  EXPECT_EQ(std::u16string_view(anonymous->info->_getVariableInfo()->name()), u"_");
  // The symbol x and the written text X differ on purpose, to show which of the two each
  // occurrence carries.
  const eTools::newVariable user = eTools::_mk_unboundUserVariable(w.fx.at(8), runtime::InsertSymbol(u"x"),
                                                                   u"X", w.type(u"integer"), *clause);
  EXPECT_EQ(as<eLocation::variablename>(user.binding).name.text, u"X");
  // An occurrence made later from the shared variable takes the symbol's spelling, x, while the
  // binding one kept X as written.
  EXPECT_EQ(std::u16string_view(
                as<eLocation::variablename>(eTools::_mk_boundVariable(w.fx.at(9), user.shared)).name.text),
            u"x");
}

TEST_F(variableConstructorTest, functorMatchesAndMemberPairs) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  auto& fx = w.fx;
  fx.beginClause(1);
  // One domain with a single functor, one with two.
  const auto domainWith = [&](std::u16string_view name, std::initializer_list<std::u16string_view> functors) {
    // A domain and its functors refer to each other, so the info starts without a type. The domain
    // is declared next, the functors are linked to it, and the compound type listing them is set
    // last.
    eDomainInfo* info =
        eDomainInfo::_new(fx.at(20), 0, name, &fx.scope(), mkTypeExpression::notypeexpression());
    const eMemberDeclaration* domain = fx.declareDomain(info, name);
    std::vector<const eMemberDeclaration*> made;
    for (std::u16string_view f : functors) {
      eFunctorInfo* functor = eFunctorInfo::_new(fx.at(21), 0, f, &fx.scope(), fx.typeName(name));
      functor->setDomain(domain);
      made.push_back(mkMemberDeclaration::functor(functor, mk_eMemberName(mkName(f))));
    }
    info->setType(mkTypeExpression::compoundtype(
        mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(made)), mkTerm::noterm()));
    return made;
  };
  const auto single = domainWith(u"one", {u"only"});
  const auto pair = domainWith(u"two", {u"left", u"right"});
  const eLocation* x = as<eTerm::location>(fx.var(u"X")).where;
  // With only one functor in the domain the match cannot fail, so no test is made and the term
  // simply succeeds.
  EXPECT_TRUE(is<eTerm::succeedterm>(
      eTools::_mk_functorMatch(eUnifyTermInfo::_new_user(fx.at(22), false), x, single[0])));
  // Here left is also possible, so a real match against right has to be made.
  const eTerm* match = eTools::_mk_functorMatch(eUnifyTermInfo::_new_user(fx.at(23), false), x, pair[1]);
  ASSERT_TRUE(is<eTerm::functormatch>(match));
  const eFunctor* functor = as<eTerm::functormatch>(match).functor;
  EXPECT_EQ(functor->info->_tryGetMemberDeclaration(), pair[1]);
  EXPECT_EQ(functor->name.text, u"right");

  std::vector<std::pair<std::u16string_view, std::u16string_view>> pairs;
  // Clears the shared vector before each walk and returns a copy of it, so a later call does not
  // change an earlier result.
  const auto names = [&](eList<eMemberDeclaration> list) {
    pairs.clear();
    eTools::pair_nd(list, [&](const eMemberDeclaration* a, const eMemberDeclaration* b) {
      pairs.emplace_back(a->name->name.text, b->name->name.text);
      return true;
    });
    return pairs;
  };
  const auto all = mkList<eMemberDeclaration>({single[0], pair[0], pair[1]});
  using P = std::vector<std::pair<std::u16string_view, std::u16string_view>>;
  // Each pair comes once, in list order, with no member paired with itself: three members give 3 *
  // 2 / 2 = 3 pairs.
  EXPECT_EQ(names(all), (P{{u"only", u"left"}, {u"only", u"right"}, {u"left", u"right"}}));
  EXPECT_EQ(names(mkList<eMemberDeclaration>({single[0]})), P{});
}

} // namespace
} // namespace cvx::compiler::eTree::testing
