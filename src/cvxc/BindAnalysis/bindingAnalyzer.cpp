/*
 * Works out whether a term is bound, free or compound from the map of variable states passed in.
 * The static entry answers the simplest terms itself and hands the rest to a fresh visitor, whose
 * visits leave their answer in bindingState_; a null there after the visit means bound at the
 * term. A functor value sends its arguments back through _doGetBindingState, so that member is
 * saved and restored around each request, while seen_ stays the same map throughout.
 */
#include "cvxc/BindAnalysis/bindingAnalyzer.h"

#include "cvxc/BindAnalysis/bindAnalysisSeenMap.h"
#include "cvxc/BindAnalysis/literalTerms.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::bindAnalysis {

// Each shortcut must give what the matching visit gives, so a change to visit_location or
// visit_termApplication has to be repeated here. A functor or fact application falls through to
// the visitor, because its state depends on its arguments.
const eBindingState* bindingAnalyzer::_getBindingState(const eTerm* term, seen map) {
  // The commonest terms, a named variable and a call that makes no functor value, are answered as
  // their visits would answer them, without a visitor.
  if (is<eTerm::location>(term)) {
    const eLocation* where = as<eTerm::location>(term).where;
    if (is<eLocation::variablename>(where)) {
      if (const eBindingState* state =
              bindAnalysisSeenMap::_tryLookUp(map, as<eLocation::variablename>(where).name.symbol))
        return state;
      return mkBindingState::freebs(where->info);
    }
  } else if (is<eTerm::termapplication>(term)) {
    const auto& t = as<eTerm::termapplication>(term);
    if (!is<eTerm::namedterm>(t.applied) ||
        !isFunctorOrFactApplication_eNamedTermInfo(*as<eTerm::namedterm>(t.applied).selector->info))
      return mkBindingState::boundbs(eBaseInfo::_new_info(*t.info));
  }
  // So is a constant whose literal holds no terms: its visit finds nothing, bound at the term.
  if (is<eTerm::constant>(term) && !holdsTerms(as<eTerm::constant>(term).literal))
    return mkBindingState::boundbs(eBaseInfo::_new(eTools::_getCursor_eTerm(term)));
  bindingAnalyzer analyzer;
  return analyzer._doGetBindingState(term, map);
}

// Restoring the outer state lets one analyser work through nested arguments: without it, the state
// of the last argument would remain in bindingState_ after the request.
const eBindingState* bindingAnalyzer::_doGetBindingState(const eTerm* term, seen map) {
  const eBindingState* outer = bindingState_;
  const eBindingState* found = _getBindingState1(term, map);
  bindingState_ = outer;
  return found;
}

// Sets seen_ but does not restore it, which is harmless for nested requests since
// _getBindingStateList passes on the map already in use.
const eBindingState* bindingAnalyzer::_getBindingState1(const eTerm* term, seen map) {
  seen_ = map;
  // Bound at the term unless the visit finds otherwise: made only when it does not.
  bindingState_ = nullptr;
  visit_eTerm(term);
  if (!bindingState_)
    bindingState_ = mkBindingState::boundbs(eBaseInfo::_new(eTools::_getCursor_eTerm(term)));
  return bindingState_;
}

// A name absent from the map counts as free, placed at the occurrence's own info rather than at an
// earlier one.
const eBindingState* bindingAnalyzer::_getBindingStateOfVariable(eBaseInfo* info, eSymbol name) const {
  if (const eBindingState* state = bindAnalysisSeenMap::_tryLookUp(seen_, name)) return state;
  return mkBindingState::freebs(info);
}

// Component k is the state of argument k, and no arguments give an empty list. For f(X, 1) with X
// not in the map the result is free, bound; for f(X, X) both are free, since looking X up does not
// record it.
eList<eBindingState> bindingAnalyzer::_getBindingStateList(eList<eTerm> terms) {
  std::vector<const eBindingState*> states;
  states.reserve(terms.size());
  const seen map = seen_;
  for (const eTerm* term : terms) states.push_back(_doGetBindingState(term, map));
  return mkList<eBindingState>(std::span<const eBindingState* const>(states));
}

void bindingAnalyzer::visit_location(eTermInfo*, const eLocation* where) {
  using K = eLocation::Kind;
  switch (static_cast<K>(where->kind)) {
  case K::anonymous:
    bindingState_ = mkBindingState::freebs(where->info);
    return;
  case K::ellipsis:
    // The ellipsis is looked up like a variable whose name is the symbol "...", so its state must
    // be stored in the map under that symbol.
    bindingState_ = _getBindingStateOfVariable(where->info, runtime::InsertSymbol(u"..."));
    return;
  case K::variablename:
    bindingState_ = _getBindingStateOfVariable(where->info, as<eLocation::variablename>(where).name.symbol);
    return;
  // These kinds have no state here and lead to the internal error below: they may reach this
  // analysis only after being normalized away.
  case K::functorcomponent:
  case K::argument:
  case K::resultlocation:
    break;
  }
  messageMgr::internalError(where->info->_getCursor(),
                            u"visit_location: Unsupported location before normalization: ",
                            eTools::_location2Message(where));
}

// Only a functor or fact application looks at its arguments and becomes compound. Any other call
// is bound as a whole, even when a free variable stands among its arguments.
void bindingAnalyzer::visit_termApplication(eApplicationInfo* info, const eTerm* applied,
                                            eList<eTerm> arguments) {
  if (is<eTerm::namedterm>(applied)) {
    const eSelector* selector = as<eTerm::namedterm>(applied).selector;
    if (isFunctorOrFactApplication_eNamedTermInfo(*selector->info)) {
      const eList<eBindingState> components = _getBindingStateList(arguments);
      bindingState_ = mkBindingState::compoundbs(eBaseInfo::_new_info(*info),
                                                 mk_eFunctor(selector->info, selector->name), components);
      return;
    }
  }
  bindingState_ = mkBindingState::boundbs(eBaseInfo::_new_info(*info));
}

// The operand is not visited, so a conversion of a free variable still counts as bound, and
// nothing from inside can replace the state set here.
void bindingAnalyzer::visit_conversionOperation(eConversionInfo* info, const eTypeExpression*, const eTerm*) {
  bindingState_ = mkBindingState::boundbs(info);
}

void bindingAnalyzer::visit_findallOperation(eTermInfo* info, const eTerm*, const eTerm*) {
  bindingState_ = mkBindingState::boundbs(info);
}

void bindingAnalyzer::visit_toBooleanOperation(eTermInfo* info, const eTerm*) {
  bindingState_ = mkBindingState::boundbs(info);
}

// Arguments, result and body are left unvisited: the term is a bound value whatever variables
// occur in them.
void bindingAnalyzer::visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>*,
                                                   const eTerm*, const eTerm*) {
  bindingState_ = mkBindingState::boundbs(info);
}

bool bindingAnalyzer::isFunctorOrFactApplication(const eTerm* term) {
  if (!is<eTerm::termapplication>(term)) return false;
  const eTerm* applied = as<eTerm::termapplication>(term).applied;
  return is<eTerm::namedterm>(applied) &&
         isFunctorOrFactApplication_eNamedTermInfo(*as<eTerm::namedterm>(applied).selector->info);
}

// The first candidate decides which rule applies. A functor in first place is enough; a fact in
// first place also needs its own functor among the later candidates; anything else gives false,
// even with a functor further on. So a fact standing alone gives false, and so does a predicate
// followed by a functor.
bool bindingAnalyzer::isFunctorOrFactApplication_eNamedTermInfo(const eNamedTermInfo& selector) {
  // The candidates are read in place: their list of declarations is a new list on every request.
  const eList<declSubst> candidates = selector.declSubstList();
  if (candidates.empty()) return false;
  const eMemberDeclaration* first = candidates[0]->declaration;
  if (is<eMemberDeclaration::functor>(first)) return true;
  if (!is<eMemberDeclaration::fact>(first)) return false;
  const eFunctorInfo* functor = eTools::_getFactInfo(first)->factFunctor();
  for (std::uint32_t k = 1; k < candidates.size(); ++k) {
    const eMemberDeclaration* d = candidates[k]->declaration;
    // Compared by address of the declaration info, so a functor that belongs to some other fact
    // does not count.
    if (is<eMemberDeclaration::functor>(d) && eTools::_getFunctorInfo(d) == functor) return true;
  }
  return false;
}

} // namespace cvx::compiler::bindAnalysis
