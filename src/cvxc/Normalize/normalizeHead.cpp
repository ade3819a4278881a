// Head arguments and return values in normal form: each head argument becomes a fresh argument
// location; the term written there becomes a test of that location before the body (input), a
// bind of it after the body (output), or one such test or bind per component (compound flow).

#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/Normalize/substituteFuncCalls.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eListInPlace.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eTreeDump.h"
#include "cvxc/eTree/eTreeMake.h"

#include <type_traits>
#include <typeinfo>
#include <vector>

namespace cvx::compiler {

namespace {

const eTerm* noterm() {
  return mkTerm::noterm();
}

// The existing term information of the term, or a new one without types. Term information is
// the only kind of formula information there is: whatever is not a formula's own is one (told by
// its class alone, which costs less than a cast that searches the hierarchy, for every argument).
eTermInfo* _getOrMakeInfo(const eTerm* term) {
  // The static_cast below relies on this inheritance.
  static_assert(std::is_base_of_v<eFormulaInfo, eTermInfo>);
  // An object whose exact class is eFormulaInfo is not term information, and casting it down would
  // be invalid. It is passed over and a fresh eTermInfo is made instead.
  if (eFormulaInfo* info = eTools::_tryGetTermInfo(term); info && typeid(*info) != typeid(eFormulaInfo))
    return static_cast<eTermInfo*>(info);
  return eTermInfo::_new(eTools::_getCursor_eTerm(term), mkTypeExpression::notypeexpression(),
                         mkTypeExpression::notypeexpression());
}

// A pre-body term followed by a failing one is that failure alone.
const eTerm* _mk_PreBodyAndTerm(const eTerm* first, const eTerm* rest) {
  // Only a rest that is itself a failterm counts. The first term is then dropped altogether, which
  // is acceptable before the body but is not done for the calls and binds after it.
  if (is<eTerm::failterm>(rest)) return mkTerm::failterm(as<eTerm::failterm>(rest).info);
  return eTools::_mk_andTerm(first, rest);
}

// The three slots are joined separately, so each keeps the order of the arguments. The flag
// touches the pre-body slot alone: the argument list sets it, the component list of a compound
// does not.
bodyParts joined(const bodyParts& first, const bodyParts& rest, bool preBodyFailureAbsorbs) {
  return {preBodyFailureAbsorbs ? _mk_PreBodyAndTerm(first.preBody, rest.preBody)
                                : eTools::_mk_andTerm(first.preBody, rest.preBody),
          eTools::_mk_andTerm(first.postCalls, rest.postCalls),
          eTools::_mk_andTerm(first.postBinds, rest.postBinds)};
}

[[noreturn]] void mismatchedFlowAndArgument(std::u16string_view operation, eList<eBindingState> states,
                                            eList<eTerm> terms) {
  // The text shows the states in the first brackets and the terms in the second, so one surplus
  // state without a term reads as one entry followed by an empty pair.
  std::u16string text = std::u16string(operation) + u": Mismatched flow and argument: [";
  for (std::uint32_t k = 0; k < states.size(); ++k) text += (k ? u"," : u"") + dumpNode(states[k]);
  text += u"] [";
  for (std::uint32_t k = 0; k < terms.size(); ++k) text += (k ? u"," : u"") + dumpNode(terms[k]);
  messageMgr::internalError(basicTypes::_createPredefinedCursor(), text + u"]");
}

} // namespace

eList<eBindingState> normalize::_getFlow(eClauseInfo& info, eList<eTerm> arguments) {
  // The declared type decides the flow whenever the clause information has a member declaration;
  // the written arguments are then not consulted.
  if (const eMemberDeclaration* declaration = info._tryGetMemberDeclaration())
    return eTools::_calcBindingState(eTools::_getEffectiveType(eTools::_getActualMemberType(declaration)));
  // Without a declaration all arguments count as input. They share one bound state, and the list
  // is as long as the arguments, so norm_Argument_list finds no mismatch.
  const eBindingState* bound = mkBindingState::boundbs(&info);
  return mkListOf<eBindingState>(arguments.size(), [&](std::uint32_t) { return bound; });
}

normalize::argumentList normalize::norm_Argument_list(std::int32_t position, eList<eBindingState> states,
                                                      eList<eTerm> arguments) {
  smallVector<const eTerm*, 8> heads;
  smallVector<bodyParts, 8> parts;
  std::uint32_t k = 0;
  // States and arguments are walked in step up to the shorter list; what is left over is judged
  // after the loop. The position moves along with k but starts where the caller says, which is 1
  // for a clause head.
  for (; k < states.size() && k < arguments.size(); ++k, ++position) {
    const eTerm* argument = arguments[k];
    const eBindingState* state = states[k];
    const cursor at = eTools::_getCursor_eTerm(argument);
    const eTypeExpression* contextType = eTools::_getContextType(argument);
    eBaseInfo* base = eBaseInfo::_new(at);
    // Each position gets two occurrences that differ in their binding states. The head one goes
    // from free to the flow state, the body one from the flow state to bound. An input argument is
    // thus free then bound in the head and bound throughout in the body, while an output one stays
    // free in the head and becomes bound in the body.
    const eLocation* head = clauseinfo_->_mk_argument(
        contextType, eVariableInfo::_new(at, mkBindingState::freebs(base), state), position);
    const eLocation* body = clauseinfo_->_mk_argument(
        contextType, eVariableInfo::_new(at, state, mkBindingState::boundbs(base)), position);
    heads.push_back(mkTerm::location(_getOrMakeInfo(argument), head));
    parts.push_back(norm_Argument(body, state, _norm_GetActualHeadArgument(argument)));
  }
  // This case needs the states to be used up and exactly one argument to remain, an ellipsis. Any
  // other remainder is a mismatch.
  if (k == states.size() && arguments.size() == k + 1 && is<eTerm::location>(arguments[k]) &&
      is<eLocation::ellipsis>(as<eTerm::location>(arguments[k]).where)) {
    // The rest of a variable argument list.
    const eTerm* argument = arguments[k];
    const cursor at = eTools::_getCursor_eTerm(argument);
    const eTypeExpression* contextType = eTools::_getContextType(argument);
    // The ellipsis has no state in the flow list, so it is handled as input: bound on entry to the
    // body and tested there like a bound argument.
    const eBindingState* free = mkBindingState::freebs(eBaseInfo::_new(at));
    const eBindingState* bound = mkBindingState::boundbs(as<eTerm::location>(argument).where->info);
    const eLocation* head =
        clauseinfo_->_mk_argument(contextType, eVariableInfo::_new(at, free, bound), position);
    const eLocation* body =
        clauseinfo_->_mk_argument(contextType, eVariableInfo::_new(at, bound, bound), position);
    heads.push_back(mkTerm::location(_getOrMakeInfo(argument), head));
    parts.push_back(norm_Argument(body, bound, argument));
  } else if (k != states.size() || k != arguments.size()) {
    // Only the unmatched tails are dumped. With three states and two arguments the message shows
    // the third state and an empty argument list.
    mismatchedFlowAndArgument(u"norm_Argument_list", dropFirst(states, k), dropFirst(arguments, k));
  }
  // Joined from the last, so that a failing test absorbs the tests before it.
  bodyParts all{noterm(), noterm(), noterm()};
  for (std::size_t i = parts.size(); i-- > 0;) all = joined(parts[i], all, true);
  return {mkList<eTerm>(std::span<const eTerm* const>(heads.begin(), heads.size())), all};
}

// Replaces a named constant or a computable arithmetic expression by its literal, so that the head
// is tested against a plain constant. Whatever cannot be reduced comes back unchanged, which makes
// the call harmless for other terms.
const eTerm* normalize::_norm_GetActualHeadArgument(const eTerm* term) {
  if (is<eTerm::namedterm>(term)) {
    const auto& named = as<eTerm::namedterm>(term);
    const eMemberDeclaration* declaration = named.selector->info->_tryGetMemberDeclaration();
    if (!declaration || !is<eMemberDeclaration::constant>(declaration)) return term;
    eConstantInfo* constant = eTools::_getConstantInfo(declaration);
    const eTerm* value = eTools::_getActualConstantValue(*constant);
    // A constant whose value is not a literal keeps its name here.
    if (!is<eTerm::constant>(value)) return term;
    // The information object of the named term is reused and changed in place: it remembers the
    // constant it stood for, and the new literal carries it on.
    named.info->constantSubstitutionOpt(constant);
    const eTypeExpression* contextType = named.info->_tryGetContextType();
    const eTypeExpression* type = named.info->_tryGetType();
    // When the context wants a boxed type and the term's own type has an original type inside its
    // box, the information is set to that inner type.
    if (contextType && type && eTypeTools::is_BoxedType(contextType))
      if (const eTypeExpression* inner = eTypeTools::_tryGetOriginalBoxedType(type))
        named.info->resetType(inner);
    // The name vanishes from the term with the substitution, so the dependency on the constant's
    // scope is recorded here, while the constant is still at hand.
    eTools::addScopeDependency_eScope(implementation_, constant->_getCursor(), constant->getOwnScope());
    return mkTerm::constant(named.info, as<eTerm::constant>(value).literal);
  }
  if (is<eTerm::termapplication>(term)) {
    const auto operation = eTools::_tryGetSpeciallyHandledPredicates_eTerm(term);
    if (!operation || !eTools::isArithmeticOperation(*operation)) return term;
    // A head argument 2 + 3 comes back as the constant 5. If the calculation gives no value, or a
    // value that is not a constant, the expression is kept.
    const calculate::termValue value = calculate::_calculateTerm_Silent(term);
    if (value.kind != calculate::termValue::Kind::value || !is<eTerm::constant>(value.term)) return term;
    return mkTerm::constant(as<eTerm::termapplication>(term).info, as<eTerm::constant>(value.term).literal);
  }
  return term;
}

// The flow state chooses the slot: a bound location is tested in preBody, a free one is filled
// through postCalls and postBinds, and a compound one is split so that its components choose for
// themselves.
bodyParts normalize::norm_Argument(const eLocation* location, const eBindingState* state, const eTerm* term) {
  checkThatTermProducesValue(term);
  switch (static_cast<eBindingState::Kind>(state->kind)) {
  case eBindingState::Kind::boundbs: {
    const cursor at = eTools::_getCursor_eTerm(term);
    const eTypeExpression* type = eTools::_getType(term);
    const eTypeExpression* contextType = eTools::_getContextType(term);
    // The term's context type is overwritten with its own type unless that type is an inline
    // application of the context type. The old context type was read beforehand, because the
    // location's information below still needs it.
    if (!eTypeTools::isInlineApplicationOfType(type, contextType)) eTools::resetContextType(term, type);
    const eTerm* test = _norm_Unify_location(eUnifyTermInfo::_new(at, false),
                                             eTermInfo::_new(at, contextType, type), location, term);
    return {test, noterm(), noterm()};
  }
  case eBindingState::Kind::freebs: {
    // Calls and bind go into different slots. As _norm_eClause puts all calls before all binds,
    // the function calls of every output argument run before the first output is bound.
    const substituteFuncCalls::hoisted h = substituteFuncCalls::substFuncCall_argument(*clauseinfo_, term);
    return {noterm(), h.calls,
            mkTerm::bind(eBaseInfo::_new(eTools::_getCursor_eTerm(term)), location, h.term)};
  }
  case eBindingState::Kind::compoundbs: {
    const auto& compound = as<eBindingState::compoundbs>(state);
    return norm_Argument_compound(location, compound.functor, compound.components, term);
  }
  }
  return {noterm(), noterm(), noterm()};
}

// A term written with the expected functor is taken apart, so that no functor test is needed and
// each component follows its own state. Other terms are unified with the location as a whole.
bodyParts normalize::norm_Argument_compound(const eLocation* location, const eFunctor* functor,
                                            eList<eBindingState> states, const eTerm* term) {
  if (is<eTerm::termapplication>(term)) {
    const auto& application = as<eTerm::termapplication>(term);
    const eMemberDeclaration* called = eTools::_tryGetMemberDeclaration_eTerm(application.applied);
    const eMemberDeclaration* expected = functor->info->_getMemberDeclaration();
    if (called && sameDeclaration(called, expected))
      return norm_Argument_Compound_list(location, functor, 1, states, application.arguments);
    // A functor of another declaration: phase 6 has already made the clause fail.
    if (called && is<eMemberDeclaration::functor>(called)) return {noterm(), noterm(), noterm()};
  }
  const cursor at = eTools::_getCursor_eTerm(term);
  // A variable, for instance, has no components to pair with the states. The unify term made here
  // stays raw and is normalised later, when _normalizeFamily runs _norm_Unify over the joined
  // bodies.
  const eTerm* whole =
      mkTerm::location(eTermInfo::_new(at, eTools::_getType(term), eTools::_getContextType(term)), location);
  return {mkTerm::unify(eUnifyTermInfo::_new(at, false), whole, term), noterm(), noterm()};
}

bodyParts normalize::norm_Argument_Compound_list(const eLocation* parent, const eFunctor* functor,
                                                 std::uint32_t index, eList<eBindingState> states,
                                                 eList<eTerm> components) {
  // The loop indexes both lists by the number of states, so the sizes must agree first.
  if (states.size() != components.size())
    mismatchedFlowAndArgument(u"norm_Argument_Compound_list", states, components);
  std::vector<bodyParts> parts;
  for (std::uint32_t k = 0; k < states.size(); ++k, ++index) {
    const eTerm* component = components[k];
    const eBindingState* state = states[k];
    const eTypeExpression* type = eTools::_getType(component);
    const eTypeExpression* contextType = eTools::_getContextType(component);
    // For an output component whose context type is an inline application of its type, the
    // location takes the context type.
    if (is<eBindingState::freebs>(state) && eTypeTools::isInlineApplicationOfType(contextType, type))
      type = contextType;
    // Unlike a head argument, a component has one location with the same state before and after.
    const eLocation* location = clauseinfo_->_mk_functorComponent(
        type, eVariableInfo::_new(eTools::_getCursor_eTerm(component), state, state), parent, functor, index);
    // Nested compounds recurse through norm_Argument. For f(3, Y) with the states bound and free,
    // the 3 becomes a test in preBody and Y a bind in postBinds.
    parts.push_back(norm_Argument(location, state, component));
  }
  bodyParts all{noterm(), noterm(), noterm()};
  for (std::size_t i = parts.size(); i-- > 0;) all = joined(parts[i], all, false);
  return all;
}

normalize::returnValue normalize::norm_returnValue(const eTerm* result) {
  // A clause without a result keeps its noterm and adds nothing to the body.
  if (is<eTerm::noterm>(result)) return {result, {noterm(), noterm(), noterm()}};
  const cursor at = eTools::_getCursor_eTerm(result);
  const eTypeExpression* type = eTools::_getContextType(result);
  const eBindingState* free = mkBindingState::freebs(eBaseInfo::_getPredefined());
  const eBindingState* bound = mkBindingState::boundbs(eBaseInfo::_getPredefined());
  // The head occurrence is bound throughout, the body one goes from free to bound. Passing the
  // free state to norm_Argument makes the result an output: its calls and then its bind follow the
  // body.
  const eLocation* head = clauseinfo_->_mk_resultLocation(type, eVariableInfo::_new(at, bound, bound));
  const eLocation* body = clauseinfo_->_mk_resultLocation(type, eVariableInfo::_new(at, free, bound));
  return {mkTerm::location(eTermInfo::_new(at, type, type), head), norm_Argument(body, free, result)};
}

} // namespace cvx::compiler
