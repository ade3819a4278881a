// Side-effect tests. Nested terms are walked with an explicit stack, so the deepest term the
// parser accepts is judged without machine recursion.
#include "cvxc/eTree/eTools/eSideEffects.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eNestedTerms.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <unordered_set>
#include <vector>

namespace cvx::compiler::eTree::eTools {
namespace {

// Judges terms by two separate tests that do not give the same answers. One asks whether a term is
// free of side effects altogether, the other whether a value whose binding is dropped must still
// be evaluated. Both keep the parts still to be judged on a stack, stop at the first part that
// decides, and take the cautious answer for term kinds they do not list. The binding queries
// combine the second test with the state of the variable: first the location, then the type, and
// the value last.
const eMemberDeclaration* resolvedMember(const eSelector* selector) {
  return selector && selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
}

} // namespace

// Accepts a plain name only. A functor reached through an object selector, or a name not yet
// resolved to a member, gives false.
bool isFunctorName(const eTerm* term) {
  if (!is<eTerm::namedterm>(term)) return false;
  const eMemberDeclaration* member = resolvedMember(as<eTerm::namedterm>(term).selector);
  return member && is<eMemberDeclaration::functor>(member);
}

// Judges a member that is named without being applied. A property counts against the term here but
// not in boundValueHasSideEffect_Member, so the two tests cannot stand in for each other.
bool noSideEffects_memberIfNotApplication(const eMemberDeclaration* member) {
  using M = eMemberDeclaration::Kind;
  switch (static_cast<M>(member->kind)) {
  case M::fact:
  case M::reservedterm:
  case M::property:
    return false;
  default:
    return true;
  }
}

bool noSideEffects_selectorIfNotApplication(const eNamedTermInfo* selectorInfo) {
  if (!selectorInfo) return false;
  const eMemberDeclaration* member = selectorInfo->_tryGetMemberDeclaration();
  if (!member) {
    // Before the name is resolved, the first candidate stands for the whole list; with no
    // candidate the answer is the cautious false.
    const eList<eMemberDeclaration> candidates = selectorInfo->_getMemberDeclarationList();
    if (candidates.empty()) return false;
    member = candidates[0];
  }
  return noSideEffects_memberIfNotApplication(member);
}

bool noSideEffects(const eTerm* root) {
  // The order in which parts are taken does not matter, since one failing part settles the answer.
  std::vector<const eTerm*> pending{root};
  auto push = [&](const eTerm* t) { pending.push_back(t); };
  auto pushAll = [&](eList<eTerm> terms) {
    for (const eTerm* t : terms) push(t);
  };
  while (!pending.empty()) {
    const eTerm* term = pending.back();
    pending.pop_back();
    using K = eTerm::Kind;
    switch (static_cast<K>(term->kind)) {
    case K::noterm:
    case K::failterm:
    case K::succeedterm:
    case K::erroneousvalue:
    case K::typeexpressionterm:
    case K::literalmatch:
    case K::functormatch:
    case K::location:
    case K::constant:
      break;
    // These kinds add no side effect of their own, so the result depends on their nested terms
    // alone.
    case K::bind:
    case K::unify:
    case K::andterm:
    case K::orterm:
    case K::ifthenelseterm:
    case K::commoncase:
    case K::box:
    case K::unbox:
      forEachNestedTerm(term, push);
      break;
    case K::namedterm:
      if (!noSideEffects_selectorIfNotApplication(as<eTerm::namedterm>(term).selector->info)) return false;
      break;
    case K::objectselectorapplication: {
      const auto& t = as<eTerm::objectselectorapplication>(term);
      if (!noSideEffects_selectorIfNotApplication(t.selector->info)) return false;
      // The object expression is evaluated too, so a harmless member is not enough.
      pending.push_back(t.object);
      break;
    }
    case K::termapplication: {
      const auto& t = as<eTerm::termapplication>(term);
      // Only building a functor value passes; any other application is treated as a call. For f(1,
      // g()) with functor f and predicate g, f passes and both arguments are pushed; then g()
      // fails here and the whole term gives false.
      if (!isFunctorName(t.applied)) return false;
      pushAll(t.arguments);
      break;
    }
    // A kind added to the tree ends here until it is listed above, which errs on the side of
    // keeping the term.
    default:
      return false;
    }
  }
  return true;
}

bool noSideEffects_list(eList<eTerm> terms) {
  for (const eTerm* t : terms)
    if (!noSideEffects(t)) return false;
  return true;
}

// Judges the branches only; the match part of a case is not looked at.
bool noSideEffects_caseMatchList(eList<eCaseMatch> cases) {
  for (const eCaseMatch* c : cases)
    if (!noSideEffects(c->branch)) return false;
  return true;
}

bool is_VariableLocation(const eLocation* location) {
  return is<eLocation::variablename>(location) || is<eLocation::anonymous>(location) ||
         is<eLocation::ellipsis>(location);
}

// Needs a location whose info is set.
const eTypeExpression* _getType_eLocation(const eLocation* location) {
  return _getEffectiveType(location->info->_getType());
}

bool locationDoesNotRequireBinding(const eLocation* location) {
  if (is<eLocation::anonymous>(location)) return true;
  if (!is<eLocation::variablename>(location)) return false;
  // The variable may not be linked to the location yet; then the binding is kept.
  const variableInfo* variable =
      location->info && location->info->isVariableInfoSet() ? location->info->_getVariableInfo() : nullptr;
  if (!variable) return false;
  // In full debug a variable the user wrote keeps its binding even when it is unused.
  if (variable->getVariableKind() == variableInfo::variableKind::vk_userdefined &&
      compilerState::isDebugFull())
    return false;
  return variable->isUnusedVariable;
}

bool bindingValueCanBeOmitted(const eTypeExpression* type, const eTerm* value) {
  // The value matters only for a type with a float size. For other types the answer is true before
  // the value is looked at, so true does not mean that the value has no side effect.
  if (!eTypeTools::_tryGetFloatTypeSizeInBytes(type)) return true;
  return !boundValueHasSideEffect(value);
}

// The type and value are examined only once the location has been found to need no binding.
bool variableBindingCanBeOmitted(const eLocation* location, const eTerm* value) {
  return locationDoesNotRequireBinding(location) &&
         bindingValueCanBeOmitted(_getType_eLocation(location), value);
}

bool boundValueHasSideEffect_Member(const eMemberDeclaration* member) {
  using M = eMemberDeclaration::Kind;
  switch (static_cast<M>(member->kind)) {
  case M::constant:
  case M::domain:
  case M::property:
    return false;
  case M::functor:
    // A functor counts only when it carries fact information; a plain one merely builds a value.
    return static_cast<const eFunctorInfo*>(member->info)->_tryGet_FactInfo() != nullptr;
  default:
    return true;
  }
}

bool boundValueHasSideEffect(const eTerm* root) {
  // Any part with a side effect makes the whole have one; a term reference met again inside its
  // own term adds nothing new.
  std::vector<const eTerm*> pending{root};
  auto push = [&](const eTerm* t) { pending.push_back(t); };
  std::unordered_set<const eTerm*> references;
  while (!pending.empty()) {
    const eTerm* term = pending.back();
    pending.pop_back();
    using K = eTerm::Kind;
    switch (static_cast<K>(term->kind)) {
    case K::noterm:
    case K::succeedterm:
    case K::erroneousvalue:
    case K::typeexpressionterm:
    case K::hasdomainterm:
    case K::location:
    case K::typelib:
    case K::childthis:
    case K::constant:
    case K::anonymouspredicateterm:
      break;
    case K::box:
    case K::unbox:
    case K::andterm:
    case K::orterm:
      forEachNestedTerm(term, push);
      break;
    case K::termreference:
      // insert reports false for a reference already met. Without this a term that refers to
      // itself would be pushed again and again and the loop would not end.
      if (references.insert(term).second) pending.push_back(as<eTerm::termreference>(term).info->term());
      break;
    case K::namedterm:
    case K::objectselectorapplication: {
      const eMemberDeclaration* member = resolvedMember(_tryGetSelector_eTerm(term));
      if (member && boundValueHasSideEffect_Member(member)) return true;
      if (is<eTerm::objectselectorapplication>(term))
        pending.push_back(as<eTerm::objectselectorapplication>(term).object);
      break;
    }
    case K::termapplication: {
      const auto& t = as<eTerm::termapplication>(term);
      // A call through a variable can reach any predicate. It must be caught before the push,
      // because a location on its own passes as harmless above.
      if (is<eTerm::location>(t.applied)) return true;
      // The function term is judged like any other part: the name of a predicate reaches the
      // default of boundValueHasSideEffect_Member and counts as a side effect.
      pending.push_back(t.applied);
      for (const eTerm* argument : t.arguments) pending.push_back(argument);
      break;
    }
    case K::bind: {
      // A binding that is still needed cannot be dropped either.
      const auto& t = as<eTerm::bind>(term);
      if (!locationDoesNotRequireBinding(t.where)) return true;
      pending.push_back(t.value);
      break;
    }
    // Conditionals and unifications also end here, although noSideEffects looks into them.
    default:
      return true;
    }
  }
  return false;
}

bool boundValueHasSideEffect_TermList(eList<eTerm> terms) {
  for (const eTerm* t : terms)
    if (boundValueHasSideEffect(t)) return true;
  return false;
}

// Gives the answer for an application whose parts are not yet joined in one term. The location
// test comes first for the same reason as in boundValueHasSideEffect.
bool boundValueHasSideEffect_TermApplication(const eTerm* function, eList<eTerm> arguments) {
  if (is<eTerm::location>(function)) return true;
  return boundValueHasSideEffect(function) || boundValueHasSideEffect_TermList(arguments);
}

const eSelector* _tryGetSelector_eTerm(const eTerm* term) {
  if (is<eTerm::namedterm>(term)) return as<eTerm::namedterm>(term).selector;
  if (is<eTerm::objectselectorapplication>(term)) return as<eTerm::objectselectorapplication>(term).selector;
  return nullptr;
}

// Repeated application is peeled off layer by layer: f(1)(2) leads to f(1), then to f, whose
// selector is returned.
const eSelector* _tryGetSelector_eTerm_full(const eTerm* term) {
  while (is<eTerm::termapplication>(term)) term = as<eTerm::termapplication>(term).applied;
  return _tryGetSelector_eTerm(term);
}

} // namespace cvx::compiler::eTree::eTools
