// The constructs with a nested body whose bindings do not all survive it (findall, trap,
// try-finally, anonymous predicates), and the binding of variable locations.

#include "cvxc/BindAnalysis/bindAnalysisTools.h"

#include <algorithm>

namespace cvx::compiler::bindAnalysis {

// Binds constructs whose parts run in a scope of their own and settles which bindings the code
// after them sees. Each part is walked by bind_eTerm from the seen map chosen for it, and the term
// is rebuilt from the results. Names that must not be used later stay in illegalreuse_ and
// checkreusetraplocation_, where bind_variable finds and reports them. Flags and contexts changed
// for a nested walk are saved before it and put back after it. Named locations go on to
// bind_variable; anonymous ones and `...` are settled here.
std::pair<const eTerm*, seen> bindAnalysis_clause::bind_findallOperation(eTermInfo* info,
                                                                         const eTerm* collected,
                                                                         const eTerm* goal, seen map) {
  setVisibleInBranch(map);
  const bool previousInside = insidefindalliterator_;
  // The goal may bind new variables even when this findall sits in the collected term of another
  // one; with the flag left on, such bindings would be reported while grounded checks are on.
  insidefindalliterator_ = false;
  const bound boundGoal = bind_eTerm(goal, nullptr, map);
  insidefindalliterator_ = previousInside;
  std::vector<eSymbol> introduced = bindAnalysisSeenMap::_calcNewVariables(map, boundGoal.map);

  const bool previousGrounded = checkgrounded_;
  // With both flags set, a variable first bound in the collected term is reported even if its
  // state is bound: the term may only use what the goal or earlier code has bound.
  checkgrounded_ = true;
  insidefindalliterator_ = true;
  const bound boundCollected = bind_eTerm(collected, nullptr, boundGoal.map);
  checkgrounded_ = previousGrounded;
  insidefindalliterator_ = previousInside;

  // Listed only now, since bind_variable reports each occurrence of a listed name and the
  // collected term has to use them. The returned map keeps the names, so a later use is reported
  // but still resolves to the same variable.
  illegalreuse_.push_back({std::move(introduced), illegalReuseContext::findallarg});
  return {mkTerm::findalloperation(info, boundCollected.term, boundGoal.term), boundCollected.map};
}

bindAnalysis_clause::bound bindAnalysis_clause::bind_trapTerm(eFormulaInfo* info, const eTerm* body,
                                                              const eLocation* error, const eTerm* handler,
                                                              seen map) {
  setVisibleInBranch(map);
  const bound boundBody = bind_eTerm(body, nullptr, map);
  // The handler starts from the map before the body, which may have stopped at any point. Without
  // this reset, a name the body bound would count as visible and be marked beingrebound in the
  // handler instead of beingbound.
  setVisibleInBranch(map);
  const seen withError = bind_eLocation(
      error, mkBindingState::boundbs(eBaseInfo::_new_info(*eTools::_getEVariableInfo(error))), map);
  // Needs the variable that bind_eLocation has just stored in the location, and must precede the
  // handler, whose legal uses would otherwise count as earlier ones.
  checkLocationUnused(error);
  const bound boundHandler = bind_eTerm(handler, nullptr, withError);
  const seen joined = bindAnalysisSeenMap::_union(boundBody.map, boundHandler.map);
  setVisibleInBranch(joined);
  // Added after the handler is bound, so that only occurrences behind it are reported.
  checkreusetraplocation_.push_back(error);
  return {mkTerm::trapterm(info, boundBody.term, error, boundHandler.term),
          boundBody.neverSucceeds && boundHandler.neverSucceeds, joined};
}

// The error variable must be new to the clause. If X occurs at one place and is then named as the
// error location further on, the error goes to the location and the earlier place is shown with
// it.
void bindAnalysis_clause::checkLocationUnused(const eLocation* location) {
  if (!is<eLocation::variablename>(location)) return;
  const auto& named = as<eLocation::variablename>(location);
  const cursor own = named.info->_getCursor();
  std::vector<cursor> earlier;
  named.info->_getVariableInfo()->_getUsageList([&](eVariableInfo* usage) {
    const cursor at = usage->_getCursor();
    if (!(at == own)) earlier.push_back(at);
    return true;
  });
  if (earlier.empty()) return;
  clauseinfo_->errorAndContinue(own, message::traplocationoutsidetrap(std::u16string(named.name.text)));
  for (const cursor& at : earlier) messageMgr::seeAlso(at);
}

bindAnalysis_clause::bound bindAnalysis_clause::bind_finallyTerm(eFormulaInfo* info, const eTerm* body,
                                                                 const eTerm* always, seen map) {
  const bound boundBody = bind_eTerm(body, nullptr, map);
  setVisibleInBranch(map);
  std::vector<eSymbol> introduced = bindAnalysisSeenMap::_calcNewVariables(map, boundBody.map);
  // The body may stop before it binds these names, so the always part must not use them. That part
  // is also bound from `map`, not from the body's map.
  illegalreuse_.push_back({introduced, illegalReuseContext::finallyarg});
  const bound boundAlways = bind_eTerm(always, nullptr, map);
  // Behind the construct the names are legal again. The entry is searched for by content because a
  // findall inside the always part may have added its own entries after it.
  std::erase_if(illegalreuse_, [&](const illegalReuse& entry) {
    return entry.context == illegalReuseContext::finallyarg && entry.names == introduced;
  });
  const seen joined = bindAnalysisSeenMap::_union(boundBody.map, boundAlways.map);
  setVisibleInBranch(joined);
  return {mkTerm::finallyterm(info, boundBody.term, boundAlways.term), boundBody.neverSucceeds, joined};
}

// Returns no map, because what is bound inside does not reach the enclosing code; the caller goes
// on with the map it had.
const eTerm* bindAnalysis_clause::bind_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info,
                                                              const eList<eTerm>* parameters,
                                                              const eTerm* result, const eTerm* body,
                                                              seen map) {
  const bool savedGrounded = checkgrounded_;
  eClauseInfo* savedClause = clauseinfo_;
  eAnonymousPredicateTermInfo* savedContext = anonymouspredicatecontext_;
  clauseinfo_ = info->clauseInfo();
  if (variableInfo* self = origclauseinfo_->thisVariableInfoOpt()) info->setThisVarInfo(self);
  // Variables and arguments recorded from here on carry this context, by which the cleanup below
  // finds them.
  anonymouspredicatecontext_ = info;
  info->preSeen(map);

  // A final `...` among the parameters binds the predicate's own varying arguments, as in the head of a
  // clause whose declaration ends in `...`; inside, `...` names them and not the enclosing clause's.
  variableInfo* savedEllipsis = ellipsisvarinfo_;
  const eList<eTerm>* newParameters = parameters;
  seen start = map;
  if (parameters) {
    const eEllipsisType* ellipsis = mkEllipsisType::noellipsis();
    std::vector<const eBindingState*> states;
    for (const eTerm* parameter : *parameters) {
      eBaseInfo* at = eBaseInfo::_new(eTools::_getCursor_eTerm(parameter));
      // `...` gets no binding state; it is passed on separately. Parameters `A, B, ...` thus give
      // two states and an ellipsis.
      if (eTools::isEllipsisTerm(parameter))
        ellipsis = mkEllipsisType::ellipsis(at);
      else
        states.push_back(mkBindingState::boundbs(at));
    }
    const eList<eBindingState> inputs = mkList<eBindingState>(std::span<const eBindingState* const>(states));
    // The second pass takes the terms and the map of the first, so it knows what the first has
    // bound; grounded checks are on only in the second.
    checkgrounded_ = false;
    const auto [p1, m1] = bind_ClauseArgument_list(*parameters, inOrOut::in, ellipsis, inputs, map);
    checkgrounded_ = true;
    const auto [p2, m2] = bind_ClauseArgument_list(p1, inOrOut::infunctions, ellipsis, inputs, m1);
    newParameters = currentRegion().make<eList<eTerm>>(p2);
    start = m2;
  }
  const bound boundBody = bind_eTerm(body, nullptr, start);
  checkgrounded_ = false;
  const eTerm* newResult = result;
  // Control never reaches the result here, so it is not bound.
  if (boundBody.neverSucceeds) {
    newResult = _removeExpression(result);
  } else if (!is<eTerm::noterm>(result)) {
    const auto [r1, m1] = bind_Argument1(inOrOut::outfunctions, result, nullptr, boundBody.map);
    newResult = bind_Argument1(inOrOut::outrest, r1, nullptr, m1).first;
  }
  setVisibleInBranch(map);
  checkgrounded_ = savedGrounded;
  const eTerm* rebuilt = mkTerm::anonymouspredicateterm(info, newParameters, newResult, boundBody.term);
  // Has to run before the context is restored, as it selects variables by it, and before the
  // entries below are erased, as the unused-variable report reads both lists.
  checkVariableUsage();
  auto ownEntry = [&](const auto& entry) { return entry.context == info; };
  std::erase_if(clauseargument_, ownEntry);
  std::erase_if(boundnessoperation_, ownEntry);
  // Otherwise a name created inside would remain the newest entry in seenByName_, and a later use
  // in the enclosing clause would get the inner variable.
  forgetVariables(info);
  ellipsisvarinfo_ = savedEllipsis;
  anonymouspredicatecontext_ = savedContext;
  clauseinfo_ = savedClause;
  return rebuilt;
}

seen bindAnalysis_clause::bind_eLocation(const eLocation* location, contextBS context, seen map) {
  using K = eLocation::Kind;
  switch (static_cast<K>(location->kind)) {
  // Each `_` gets a variable of its own and the map stays as it was, so two of them never share a
  // value.
  case K::anonymous: {
    eVariableInfo* occurrence = location->info;
    const eSymbol name = runtime::InsertSymbol(u"_");
    variableInfo* variable = _newUserVariable(occurrence, name, u"_");
    const eBindingState* state = _getContextBS(context);
    setEVariableInfo(occurrence, variable, eVariableInfo::bindingTransition::beingbound,
                     mkBindingState::freebs(eBaseInfo::_new(occurrence->_getCursor())), state);
    checkBeingBoundVariable(occurrence, name, u"_", state, true);
    return map;
  }
  case K::ellipsis:
    bind_ellipsisLocation(location->info, context);
    return map;
  case K::variablename: {
    const auto& named = as<eLocation::variablename>(location);
    return bind_variable(named.info, named.name, context, map);
  }
  case K::functorcomponent:
  case K::argument:
  case K::resultlocation:
    break;
  }
  raise(u"bind_eLocation", u"Unexpected location untill normalize1" + eTools::_location2Message(location));
}

// Without varying arguments in scope the occurrence is reported and gets neither a variable nor
// states.
void bindAnalysis_clause::bind_ellipsisLocation(eVariableInfo* occurrence, contextBS context) {
  if (!ellipsisvarinfo_) {
    clauseinfo_->errorAndContinue(occurrence->_getCursor(), message::notgroundedflowinbody(u"..."));
    return;
  }
  setEVariableInfo(occurrence, ellipsisvarinfo_, eVariableInfo::bindingTransition::beingbound,
                   mkBindingState::freebs(eBaseInfo::_new(occurrence->_getCursor())), _getContextBS(context));
}

} // namespace cvx::compiler::bindAnalysis
