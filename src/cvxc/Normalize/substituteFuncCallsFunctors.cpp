// The functor-term rule of call substitution: a functor term passed as an argument is built
// beforehand into a new variable "F#n". Its free variable components become anonymous places in
// the built term and are bound from the term's components after the goal; functor terms nested
// in it stay in place, their components reached through component locations.
#include "cvxc/Normalize/substituteFuncCalls.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler {

namespace {

// The functor declaration that the application's callee names; nullptr for anything else.
const eMemberDeclaration* calledFunctor(const eTerm* term) {
  // A null result covers every other shape: a term that is no application, a callee that is not a
  // plain name, and a selector without info or whose member is no functor. The walk relies on this
  // to tell nested functor terms from ordinary arguments.
  if (!is<eTerm::termapplication>(term)) return nullptr;
  const eTerm* callee = as<eTerm::termapplication>(term).applied;
  if (!is<eTerm::namedterm>(callee)) return nullptr;
  const eSelector* selector = as<eTerm::namedterm>(callee).selector;
  const eMemberDeclaration* declaration =
      selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
  return declaration && is<eMemberDeclaration::functor>(declaration) ? declaration : nullptr;
}

// Both casts are unchecked, so ask this only about a term for which calledFunctor gave a
// declaration.
const eFunctor* functorOf(const eTerm* application) {
  const eSelector* selector = as<eTerm::namedterm>(as<eTerm::termapplication>(application).applied).selector;
  return mk_eFunctor(selector->info, selector->name);
}

// The occurrence is bound both before and after, since a component is only read from a term that
// has already been built.
eVariableInfo* boundComponentOccurrence(const cursor& at) {
  eBaseInfo* predefined = eBaseInfo::_getPredefined();
  return eVariableInfo::_new(at, mkBindingState::boundbs(predefined), mkBindingState::boundbs(predefined));
}

} // namespace

bool substituteFuncCalls::functorTermRuleApplies(const eTerm* term) {
  if (!substitutefunctorterms_) return false;
  const eMemberDeclaration* functor = calledFunctor(term);
  if (!functor) return false;
  const auto* info = static_cast<const eFunctorInfo*>(functor->info);
  if (info->_tryGet_FactInfo()) return false;
  if (eTools::_getBaseDomainInfo(info->_getDomain())->isEnumeric()) return false;
  // Erasing uses up the mark left by an enclosing constant term. For f(1, g(2)) the data check
  // runs once on the whole term and marks g(2); when g(2) is asked about, erase returns 1 and the
  // check is skipped.
  if (constantfunctorterms_.erase(term) == 0 && !eTools::isConstantData_eTerm(term)) return true;
  // A functor term is constant data when every argument is: so is each functor term among them.
  for (const eTerm* argument : as<eTerm::termapplication>(term).arguments)
    if (calledFunctor(argument)) constantfunctorterms_.insert(argument);
  return false;
}

eTermFlattener::result<const eTerm*> substituteFuncCalls::_visit_functorTerm(const eTerm* term, state s) {
  const auto& application = as<eTerm::termapplication>(term);
  const cursor at = application.info->_getCursor();
  const eTypeExpression* type = application.info->_getType();
  // The free occurrence receives the built term, and the bound one is the root from which
  // component locations are read.
  auto [free, bound] = eTools::mk_newVariablePair(u"F", at, type, clauseinfo_);
  const functorArguments walked = _visit_functorArguments(application.arguments, bound, functorOf(term), s);
  const eTerm* bind =
      mkTerm::bind(eBaseInfo::_new(at), free,
                   mkTerm::termapplication(application.info, application.applied, walked.arguments));
  // The bind above holds this same occurrence, so the change of transition reaches it as well as
  // the replacement below, which uses the free occurrence when there is output.
  if (walked.hasOutput) free->info->resetBindingTransition(eVariableInfo::bindingTransition::beingbound);
  const eTerm* replacement =
      mkTerm::location(eTermInfo::_new_info(*application.info), walked.hasOutput ? free : bound);
  // The bind goes behind the pre-terms gathered from the arguments, because the term being built
  // refers to the variables those pre-terms set.
  return {{eTools::_mk_andTerm(walked.s.first, bind), walked.s.second}, replacement};
}

substituteFuncCalls::functorArguments substituteFuncCalls::_visit_functorArguments(eList<eTerm> arguments,
                                                                                   const eLocation* parent,
                                                                                   const eFunctor* functor,
                                                                                   state s) {
  // Walks the arguments in order and passes the state through each. For f(X, g(Y)) with X and Y
  // free the built term is f(_, g(_)), and the post-terms bind Y from component 1 of component 2,
  // then X from component 1.
  std::vector<const eTerm*> rewritten;
  rewritten.reserve(arguments.size());
  bool hasOutput = false;
  std::uint32_t index = 0;
  for (const eTerm* element : arguments) {
    // Component numbers start at 1, so the counter moves before any use and also counts arguments
    // that are not output.
    ++index;
    if (is<eTerm::location>(element)) {
      const auto& occurrence = as<eTerm::location>(element);
      const eBindingState* before = eTools::_getBindingStateBefore(occurrence.where);
      if (before && is<eBindingState::freebs>(before)) {
        eTermInfo* info = occurrence.info;
        const cursor at = info->_getCursor();
        const eTypeExpression* type = info->_getType();
        // The parent location is copied because several components of one term can hang from the
        // same parent.
        const eLocation* component = clauseinfo_._mk_functorComponent(
            type, boundComponentOccurrence(at), eTools::_copyLocation(parent), functor, index);
        const eTerm* post = mkTerm::bind(eBaseInfo::_new_info(*info), occurrence.where,
                                         mkTerm::location(eTermInfo::_new_info(*info), component));
        // Each new post-term goes in front of the earlier ones, so post-terms already in the state
        // still run, after the new ones.
        s.second = eTools::_mk_andTerm(post, s.second);
        rewritten.push_back(mkTerm::location(eTermInfo::_new_info(*info),
                                             eTools::_mk_anonymousVariable(at, clauseinfo_, type)));
        hasOutput = true;
        continue;
      }
    }
    // A nested functor term is not asked about the functor-term rule: it gets no variable of its
    // own, and its arguments are reached through a component location under the parent.
    if (calledFunctor(element)) {
      const auto& nested = as<eTerm::termapplication>(element);
      const eLocation* component = clauseinfo_._mk_functorComponent(
          nested.info->_getType(), boundComponentOccurrence(nested.info->_getCursor()), parent, functor,
          index);
      functorArguments inner;
      // The recursion goes one level deeper for each nested functor term, so a list built of cells
      // inside cells can go very deep.
      deepStack::call(
          [&] { inner = _visit_functorArguments(nested.arguments, component, functorOf(element), s); });
      s = inner.s;
      // Output at any depth counts for the outermost term, since that is the one whose variable is
      // handed to the goal.
      hasOutput = hasOutput || inner.hasOutput;
      rewritten.push_back(mkTerm::termapplication(nested.info, nested.applied, inner.arguments));
      continue;
    }
    // Any other argument follows the ordinary call-argument rule, which may add to the pre-terms
    // in the state.
    auto [next, term] = _visit_CallArgument(element, s);
    s = next;
    rewritten.push_back(term);
  }
  return {s, hasOutput, mkList<eTerm>(std::span<const eTerm* const>(rewritten))};
}

} // namespace cvx::compiler
