// The term dispatcher of phase 7: per kind of term, whether it is a formula (checked against the
// formula type), which constraint it adds itself and which sub-terms are typed against which
// types, in which order. Conjunctions are walked as a loop over their right-nested chain; every
// other nesting runs through deep-stack segments.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/traceTypeConstraint/traceTypeConstraint.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/TypeAnalysis/typeUnification.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"

#include <span>

namespace cvx::compiler::typeAnalysis {
namespace {

using eTree::as;
using eTree::is;
using K = eTerm::Kind;
using TE = eTypeExpression;
using builtIn = eTree::builtIn::embeddedScopesBuilder;

// Failure does not come back as a result: expect_formula reports c502 and returns nothing, so the
// cases that call this go on to type their sub-terms even where a value was expected.
void expectFormula(eTree::eCursorInfo& info, const eTypeExpression* expected) {
  typeUnification::expect_formula(typeConstraint::validityInfo(), info, expected);
}

const eTypeExpression* builtInType(const eTree::eMemberDeclaration* domain, const cursor& position) {
  return eTree::eTools::_mk_typeName(domain, position);
}

// A chain of conjunctions: each left part with the trace after it, then the last right part,
// then the trace of every conjunction with the final state, innermost first.
state typeConjunction(const eTerm::andterm& first, const eTypeExpression* expected, state s) {
  // The conjunctions passed so far, outermost first. For a, (b, (c, d)) the loop types a, b and c,
  // leaves three entries here and stops with rest at d. A conjunction in a left part is not
  // flattened; it goes through type_formula and gets a chain of its own.
  std::vector<const eTerm*> chain;
  const eTerm* rest = &first;
  while (is<eTerm::andterm>(rest)) {
    const auto& t = as<eTerm::andterm>(rest);
    // Only the outermost conjunction answers to the caller's context type, and the empty chain
    // marks it. The inner ones stand where a formula is due, so they are checked against no type.
    // This test must stay ahead of the push_back below.
    expectFormula(*t.info, chain.empty() ? expected : eTree::mkTypeExpression::notypeexpression());
    s = type_formula(t.left, std::move(s));
    if (traceTypeConstraint::isTracing()) traceTypeConstraint::traceState_term(t.left, s.isles());
    chain.push_back(rest);
    rest = t.right;
  }
  // The loop ends at the first right part that is no conjunction. That term is not in the chain
  // and still has to be typed.
  s = type_formula(rest, std::move(s));
  // These traces wait for the last right part because a conjunction is complete only then. With
  // three entries k takes the values 2, 1, 0; the test decrements after comparing, so the unsigned
  // index never wraps inside the body.
  if (traceTypeConstraint::isTracing())
    for (std::size_t k = chain.size(); k-- > 0;) traceTypeConstraint::traceState_term(chain[k], s.isles());
  return s;
}

state typeBox(const eTerm::box& t, const eTypeExpression* expected, literalSubtype mode, state s) {
  const eTypeExpression* content = eTree::eTools::_mk_eTypeMetaVariable(u"Box");
  // Unifying before the value is typed lets the context reach the value: if a box of T is
  // expected, content is bound to T and the value is typed against T. If the context is still an
  // unbound meta-variable, it is bound to the box instead.
  typeUnification::unify_info(typeConstraint::validityInfo(), *t.info, expected,
                              eTree::mkTypeExpression::boxtype(content));
  return type_term(t.value, content, mode, std::move(s));
}

state typeFindall(const eTerm::findalloperation& t, const eTypeExpression* expected, literalSubtype mode,
                  state s) {
  // One element type serves both the list and the collected term, so whatever is learned about the
  // collected term also fixes the type of the list. The box is provisional: unfolding drops it
  // once the content turns out to need none.
  const eTypeExpression* element =
      eTree::mkTypeExpression::boxtype(eTree::eTools::_mk_eTypeMetaVariable(u"Findall"));
  const eTypeExpression* list = eTree::eTools::_mk_listType(t.info->_getCursor(), element);
  // addSubtype_cursor receives only a position and cannot reach the term's info, so the type and
  // the context type are stored here by hand.
  t.info->setContextType(expected);
  t.info->setType(list);
  s = typeConstraintState::addSubtype_cursor(t.info->_getCursor(), list, expected, std::move(s));
  // The goal goes before the collected term, so the state already holds what the goal says about
  // their shared variables.
  s = type_formula(t.goal, std::move(s));
  return type_term(t.collected, element, mode, std::move(s));
}

// The goal is a formula but the operation itself yields a value. That is why the context is
// related to the boolean type by a constraint, and expectFormula is not called on this term.
state typeToBoolean(const eTerm::tobooleanoperation& t, const eTypeExpression* expected, state s) {
  const eTypeExpression* boolean =
      builtInType(builtIn::declarations().booleanDeclaration, t.info->_getCursor());
  s = typeConstraintState::addSubtype_info(*t.info, expected, boolean, std::move(s));
  return type_formula(t.goal, std::move(s));
}

state typeConversion(const eTerm* term, const eTypeExpression* expected, literalSubtype mode, state s) {
  const auto& t = as<eTerm::conversionoperation>(term);
  const eTypeExpression* target = typeBoxing::_boxTypeExpression(t.type);
  s = typeConstraintState::addSubtype_info(*t.info, target, expected, std::move(s));
  // The operand gets a fresh meta-variable, not the target type, since a conversion exists to join
  // types that may differ. Passing the target down would force the two together.
  const eTypeExpression* operandExpected = eTree::eTools::_mk_eTypeMetaVariable(u"InConvert");
  s = type_term(t.term, operandExpected, mode, std::move(s));
  // Read after type_term has run on the operand, because typing is what gives the operand its
  // type. The conversion check then receives both this type and the meta-variable it was typed
  // against.
  const eTypeExpression* operand = eTree::eTools::_getType(t.term);
  return typeConstraintState::_expectTypeConversionPossible(t.term, operand, operandExpected, *t.info, target,
                                                            std::move(s));
}

// The caller has already checked the trap itself as a formula. The order here is goal, error
// location, handler, so the location is constrained to the built-in pointer type before the
// handler that may use it is typed.
state typeTrap(const eTerm::trapterm& t, state s) {
  s = type_formula(t.goal, std::move(s));
  const cursor position = eTree::eTools::_getCursor_eLocation(t.error);
  // The location is typed through an info object, and a new one is made at the location's own
  // position so that the trap's info is left alone.
  eTree::eTermInfo* errorInfo = eTree::eTermInfo::_new(position);
  s = type_location(*errorInfo, t.error, builtInType(builtIn::declarations().pointerDeclaration, position),
                    literalSubtype::literal, std::move(s));
  return type_formula(t.handler, std::move(s));
}

[[noreturn]] void unimplemented(const eTree::eCursorInfo& info) {
  messageMgr::internalError(info._getCursor(), u"Unimplemented");
}

// Sub-terms must go through type_term or type_formula, not straight back into this function, or
// deep nesting would use up the machine stack. The state is moved along at each step, so s may be
// read again only after a result has been assigned to it.
state typeTerm1(const eTerm* term, const eTypeExpression* expected, literalSubtype mode, state s) {
  switch (static_cast<K>(term->kind)) {
  case K::noterm:
  case K::erroneousvalue:
  case K::typelib:
    return s;
  case K::failterm:
    expectFormula(*as<eTerm::failterm>(term).info, expected);
    return s;
  case K::succeedterm:
    expectFormula(*as<eTerm::succeedterm>(term).info, expected);
    return s;
  case K::cutterm:
    expectFormula(*as<eTerm::cutterm>(term).info, expected);
    return s;
  case K::typeexpressionterm: {
    const auto& t = as<eTerm::typeexpressionterm>(term);
    // This call neither takes nor returns the state, so the term adds nothing to it.
    type_termTypeExpression(*t.info, t.type, expected);
    return s;
  }
  // The three kinds from here on end in an internal error. unimplemented does not return, so none
  // of them falls through into the next case.
  case K::literalmatch:
    unimplemented(*as<eTerm::literalmatch>(term).info);
  case K::commoncase:
    unimplemented(*as<eTerm::commoncase>(term).info);
  case K::functormatch:
    unimplemented(*as<eTerm::functormatch>(term).info);
  case K::bind: {
    const auto& t = as<eTerm::bind>(term);
    expectFormula(*t.info, expected);
    // The value is typed against the type of the location it is bound to, while the bind as a
    // whole is a formula.
    return type_term(t.value, _getLocationType(t.where), mode, std::move(s));
  }
  case K::unify: {
    const auto& t = as<eTerm::unify>(term);
    expectFormula(*t.info, expected);
    return _type_unify(t.left, t.right, std::move(s));
  }
  case K::cutscope: {
    const auto& t = as<eTerm::cutscope>(term);
    expectFormula(*t.info, expected);
    // The goal inherits the context type and mode unchanged, where the other formula wrappers use
    // type_formula.
    return type_term(t.goal, expected, mode, std::move(s));
  }
  case K::andterm:
    return typeConjunction(as<eTerm::andterm>(term), expected, std::move(s));
  case K::orterm: {
    const auto& t = as<eTerm::orterm>(term);
    expectFormula(*t.info, expected);
    // The inner call is an argument and so finishes first: left is typed before right. The foreach
    // and finally cases nest their calls in the same way, with generator before body and goal
    // before the always part.
    return type_formula(t.right, type_formula(t.left, std::move(s)));
  }
  case K::notterm: {
    const auto& t = as<eTerm::notterm>(term);
    expectFormula(*t.info, expected);
    return type_formula(t.goal, std::move(s));
  }
  case K::ifthenelseterm: {
    const auto& t = as<eTerm::ifthenelseterm>(term);
    expectFormula(*t.info, expected);
    s = type_formula(t.condition, std::move(s));
    s = type_formula(t.thenPart, std::move(s));
    return type_formula(t.elsePart, std::move(s));
  }
  case K::foreachterm: {
    const auto& t = as<eTerm::foreachterm>(term);
    expectFormula(*t.info, expected);
    return type_formula(t.body, type_formula(t.generator, std::move(s)));
  }
  case K::hasdomainterm: {
    const auto& t = as<eTerm::hasdomainterm>(term);
    expectFormula(*t.info, expected);
    return _type_hasDomainTerm(t.type, t.term, std::move(s));
  }
  case K::trapterm: {
    const auto& t = as<eTerm::trapterm>(term);
    expectFormula(*t.info, expected);
    return typeTrap(t, std::move(s));
  }
  case K::finallyterm: {
    const auto& t = as<eTerm::finallyterm>(term);
    expectFormula(*t.info, expected);
    return type_formula(t.always, type_formula(t.goal, std::move(s)));
  }
  case K::location: {
    const auto& t = as<eTerm::location>(term);
    return type_location(*t.info, t.where, expected, mode, std::move(s));
  }
  case K::namedterm: {
    const auto& t = as<eTerm::namedterm>(term);
    return type_namedTerm(*t.info, t.scope, t.selector, expected, std::move(s));
  }
  case K::objectselectorapplication: {
    const auto& t = as<eTerm::objectselectorapplication>(term);
    return type_objectSelectorApplication(*t.info, t.object, t.selector, expected, std::move(s));
  }
  case K::termapplication: {
    const auto& t = as<eTerm::termapplication>(term);
    return type_application(*t.info, t.applied, t.arguments, expected, std::move(s));
  }
  case K::box:
    return typeBox(as<eTerm::box>(term), expected, mode, std::move(s));
  case K::unbox:
    // The value must have a box of what is expected here. If a box of T is already expected, this
    // builds a box of a box, which unfolding reduces to a single box of T.
    return type_term(as<eTerm::unbox>(term).value, eTree::mkTypeExpression::boxtype(expected), mode,
                     std::move(s));
  case K::factoperation: {
    const auto& t = as<eTerm::factoperation>(term);
    return _type_factOperation(*t.info, t.fact, t.result, t.second, expected, std::move(s));
  }
  case K::childthis: {
    const auto& t = as<eTerm::childthis>(term);
    return typeConstraintState::addSubtype_info(*t.info, _getLocationType(t.where), expected, std::move(s));
  }
  case K::findalloperation:
    return typeFindall(as<eTerm::findalloperation>(term), expected, mode, std::move(s));
  case K::tobooleanoperation:
    return typeToBoolean(as<eTerm::tobooleanoperation>(term), expected, std::move(s));
  case K::constant: {
    const auto& t = as<eTerm::constant>(term);
    return type_literal(*t.info, t.literal, expected, std::move(s));
  }
  case K::boundnessoperation: {
    const auto& t = as<eTerm::boundnessoperation>(term);
    expectFormula(*t.info, expected);
    // The variable is typed against a fresh meta-variable, so a boundness test asks nothing of its
    // type.
    return type_variable(*t.variable, t.info->_getCursor(), t.variable->_getType(),
                         eTree::eTools::_mk_eTypeMetaVariable(u"FB"), mode, std::move(s));
  }
  case K::conversionoperation:
    return typeConversion(term, expected, mode, std::move(s));
  case K::termreference:
    // The referenced term is typed with the context type and mode of the place that refers to it.
    return type_term(as<eTerm::termreference>(term).info->term(), expected, mode, std::move(s));
  case K::anonymouspredicateterm: {
    const auto& t = as<eTerm::anonymouspredicateterm>(term);
    return type_anonymousPredicateTerm(*t.info, t.arguments, t.result, t.body,
                                       eTree::eTools::_getEffectiveType(expected), std::move(s));
  }
  }
  // Reached only by a kind that has no case above; the state goes back unchanged.
  return s;
}

} // namespace

state type_term(const eTerm* term, const eTypeExpression* expected, literalSubtype mode, state s) {
  state result;
  // The lambda captures by reference and moves s out, so it has to run exactly once before call
  // returns. The result comes back through the outer variable.
  eTree::deepStack::call([&] { result = typeTerm1(term, expected, mode, std::move(s)); });
  return result;
}

state type_formula(const eTerm* term, state s) {
  // No type as the context is what marks a formula position; expectFormula accepts it for formula
  // terms.
  return type_term(term, eTree::mkTypeExpression::notypeexpression(), literalSubtype::literal, std::move(s));
}

state type_term_list(eTree::eList<eTerm> terms, const typeList& types, state s) {
  std::uint32_t k = 0;
  for (; k < terms.size() && k < types.size(); ++k)
    s = type_term(terms[k], types[k], literalSubtype::literal, std::move(s));
  // The common prefix is typed before the counts are compared. With three terms and two types, k
  // stops at 2 and the message lists the third term against an empty type list. Two empty lists
  // pass and return the state untouched.
  if (k != types.size() || k != terms.size()) {
    std::vector<const eTerm*> restTerms(terms.begin() + k, terms.begin() + terms.size());
    std::vector<const eTypeExpression*> restTypes(types.begin() + k, types.end());
    eTree::raiseEntityException(
        u"typeAnalysis", u"type_term_list",
        u"Argument/CtxType count mismatch: " +
            eTree::eTools::_termList2Message(eTree::mkList<eTerm>(std::span<const eTerm* const>(restTerms))) +
            u" / " +
            eTree::eTools::_typeExpressionList2Message(
                eTree::mkList<eTypeExpression>(std::span<const eTypeExpression* const>(restTypes))));
  }
  return s;
}

} // namespace cvx::compiler::typeAnalysis
