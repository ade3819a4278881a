// The last call of a chain made its last conjunct (with final-call optimisation): every
// construction after the call moves in front of it; a value that the call produces and the
// construction consumes becomes a fresh hole in the construction, and the call writes it
// straight into that component of the constructed term. All or nothing: when one conjunct
// after the call cannot be carried over it, the chain stays as it was.
#include "cvxc/Optimizations/excessiveVariableVisitor.h"
#include "cvxc/Optimizations/termCreationPlacesRewriter.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

#include <algorithm>

namespace cvx::compiler::optimization1 {

namespace {

struct newVariableAccess {
  variableInfo* accessedVariable;
  const eLocation* newLocation;
};

const eLocation* _tryFindNewAccess(const std::vector<newVariableAccess>& records, const eLocation* location) {
  variableInfo* variable = eTools::_getVariableInfo(location);
  for (auto it = records.rbegin(); it != records.rend(); ++it) // newest first
    if (it->accessedVariable == variable) return it->newLocation;
  return nullptr;
}

bool isAmong(const variableList& list, const variableInfo* variable) {
  return std::find(list.begin(), list.end(), variable) != list.end();
}

} // namespace

termCreationPlacesRewriter::linkOrder termCreationPlacesRewriter::_cleanTailCall(chain& links,
                                                                                 linkOrder reversed) const {
  if (!compilerState::isOptimizeFinal() || reversed.size() < 2) return reversed;
  // The binds after the last call, nearest the call last in `reversed` order before it.
  std::size_t call = 0;
  while (call < reversed.size() && !links[reversed[call]].isTailCall) {
    if (!links[reversed[call]].isMovable) return reversed;
    ++call;
  }
  if (call == 0 || call == reversed.size()) return reversed;
  // Carry the bind nearest the call first, then the next one over the call as rewritten. The
  // new terms are kept apart until every bind could be carried.
  const chainLink& callLink = links[reversed[call]];
  const eTerm* callTerm = callLink.term;
  smallVector<const eTerm*, 8> carried; // nearest the call first
  for (std::size_t i = call; i-- > 0;) {
    const eTerm* newBind = nullptr;
    const eTerm* newCall = nullptr;
    if (!tryPermuteTailCallAndBind(links[reversed[i]], callLink, callTerm, newBind, newCall)) return reversed;
    carried.push_back(newBind);
    callTerm = newCall;
  }
  links[reversed[call]].term = callTerm;
  for (std::size_t i = 0; i < call; ++i) links[reversed[i]].term = carried[call - 1 - i];
  // Reversed order: the call first, then the carried binds as they were, then the links before.
  std::rotate(reversed.begin(), reversed.begin() + call, reversed.begin() + call + 1);
  return reversed;
}

bool termCreationPlacesRewriter::tryPermuteTailCallAndBind(const chainLink& bind, const chainLink& call,
                                                           const eTerm* callTerm, const eTerm*& newBind,
                                                           const eTerm*& newCall) const {
  if (!bind.isMovable || !call.isTailCall || !call.isMoveOverAllowed) return false;
  variableList produced;
  for (variableInfo* variable : call.boundVariables)
    if (isAmong(bind.usedVariables, variable)) produced.push_back(variable);
  for (variableInfo* variable : call.usedVariables)
    if (isAmong(call.boundVariables, variable)) return false;
  for (variableInfo* variable : produced)
    if (variable->_tryGetSameAsLocation() || visitorresult_->_getUseNumber(variable) != 2) return false;
  if (!is<eTerm::bind>(bind.term) || !is<eTerm::termapplication>(as<eTerm::bind>(bind.term).value))
    return false;
  const auto& bound = as<eTerm::bind>(bind.term);
  const auto& construction = as<eTerm::termapplication>(bound.value);
  if (!is<eTerm::termapplication>(callTerm)) return false;

  std::vector<newVariableAccess> records;
  std::vector<const eTerm*> arguments;
  std::uint32_t position = 0;
  for (const eTerm* argument : construction.arguments) {
    ++position;
    if (is<eTerm::location>(argument)) {
      variableInfo* variable = eTools::_getVariableInfo(as<eTerm::location>(argument).where);
      if (isAmong(produced, variable)) {
        if (!is<eTerm::namedterm>(construction.applied))
          messageMgr::internalError(eTools::_getCursor_eTerm(construction.applied), u"not implemented");
        const eSelector* selector = as<eTerm::namedterm>(construction.applied).selector;
        const eFunctor* functor = mk_eFunctor(selector->info, selector->name);
        const eLocation* component = clauseinfo_->_mk_functorComponent(
            variable->_getType(), eVariableInfo::_new(eTools::_getCursor_eTerm(construction.applied)),
            bound.where, functor, position);
        records.push_back({variable, component});
        arguments.push_back(mkTerm::location(as<eTerm::location>(argument).info,
                                             _mk_Anonymous(construction.applied, variable)));
        continue;
      }
    }
    arguments.push_back(argument);
  }
  if (records.size() != produced.size()) return false;
  newBind = mkTerm::bind(
      bound.info, bound.where,
      mkTerm::termapplication(construction.info, construction.applied, mkList<eTerm>(arguments)));

  const auto& called = as<eTerm::termapplication>(callTerm);
  std::vector<const eTerm*> callArguments;
  for (const eTerm* argument : called.arguments) {
    const eLocation* access = is<eTerm::location>(argument)
                                  ? _tryFindNewAccess(records, as<eTerm::location>(argument).where)
                                  : nullptr;
    callArguments.push_back(access ? mkTerm::location(as<eTerm::location>(argument).info, access) : argument);
  }
  newCall = mkTerm::termapplication(called.info, called.applied, mkList<eTerm>(callArguments));
  return true;
}

// A fresh anonymous variable of the variable's type; a hole in a construction needs no storage.
const eLocation* termCreationPlacesRewriter::_mk_Anonymous(const eTerm* callee,
                                                           variableInfo* variable) const {
  const eLocation* hole =
      eTools::_mk_anonymousVariable(eTools::_getCursor_eTerm(callee), *clauseinfo_, variable->_getType());
  variableInfo* made = eTools::_getVariableInfo(hole);
  if (const eLocation* library = variable->_tryGetTypeLibLocation()) made->setTypeLibLocation(library);
  if (eTools::isFunctorName(callee)) made->needsNoAllocation = true;
  return hole;
}

} // namespace cvx::compiler::optimization1
