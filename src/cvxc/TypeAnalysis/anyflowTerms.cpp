// Calls of anyflow predicates: a call with an explicit flow list whose candidate is an anyflow
// predicate is recorded while the candidates are filtered; once the clause is resolved, every
// recorded call that really chose that declaration gets the variant for its flows (compound
// flows its argument types forbid are c222).
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <deque>

namespace cvx::compiler::typeConstraint {
namespace {

using eTree::as;
using eTree::is;
using FP = eTree::eFlowPattern;

// One recorded call. `name` points at the term itself, so the term must stay alive until the entry
// is resolved or cleared; `declaration` is the candidate it was recorded for, which
// `resolveAnyflows` compares with the one finally chosen.
struct anyflowCall {
  eTree::eNamedTermInfo* name;
  const eTree::eMemberDeclaration* declaration;
  eTree::eAnyflowInfo* anyflow;
  eTree::eList<eTree::eFlow> flows;
};

// The one queue behind all functions here, made on first use: recorded at the back, resolved from
// the front.
std::deque<anyflowCall>& recorded() {
  static std::deque<anyflowCall> calls;
  return calls;
}

} // namespace

// Runs before the choice of candidate is final, so one term may be queued several times, once for
// each anyflow candidate; the entries of losing candidates are dropped in `resolveAnyflows`.
void maybeAddPotentialAnyflowTerm(const eTree::eFlowPattern* declared, eTree::eNamedTermInfo& name,
                                  const eTree::eMemberDeclaration* declaration,
                                  const eTree::eFlowPattern* call) {
  if (!is<FP::anyflowpattern>(declared) || !is<FP::flowpattern>(call)) return;
  if (!eTree::eTools::is_PredicateOrConstructor(declaration)) return;
  recorded().push_back(
      {&name, declaration, as<FP::anyflowpattern>(declared).info, as<FP::flowpattern>(call).flows});
}

void validateContextFlowPattern_eTypeExpression_list(eTree::eList<eTree::eFlow> flows,
                                                     eTree::eList<eTypeExpression> types,
                                                     const eTree::eNamedTermInfo& name) {
  // Runs to the end of the longer list so that a length difference is noticed: with two flows and
  // three types, the pairs 0 and 1 are checked and k = 2 reports the internal error.
  for (std::uint32_t k = 0; k < flows.size() || k < types.size(); ++k) {
    if (k >= flows.size() || k >= types.size()) {
      messageMgr::fatalErrorWithCursor(
          name._getCursor(),
          message::internalerror(u"The flows list does not correspond to argument types list"));
      return;
    }
    if (is<eTree::eFlow::compound>(flows[k]) && eTree::eTypeTools::isIllegalTypeForCompoundFlow(types[k]))
      messageMgr::errorAndContinue(name._getCursor(), message::illegalcompoundflowfortype(
                                                          eTree::eTools::_flow2Message(flows[k]),
                                                          eTree::eTools::_typeExpression2Message(types[k])));
  }
}

void validateContextFlowPattern_eMemberDeclaration(const eTree::eMemberDeclaration* declaration,
                                                   eTree::eList<eTree::eFlow> flows,
                                                   const eTree::eNamedTermInfo& name) {
  // A declaration whose type yields no argument list has nothing to check the flows against and
  // passes.
  if (auto arguments = eTree::eTools::_tryGetArguments_arrowType(eTree::eTools::_getMemberType(declaration)))
    validateContextFlowPattern_eTypeExpression_list(flows, *arguments, name);
}

void resolveAnyflows(const std::function<void(eTree::eClauseFamily)>& listener) {
  while (!recorded().empty()) {
    // A copy, because `pop_front` destroys the entry. With the entry gone before any work is done
    // on it, calls queued meanwhile are simply reached by a later turn of the loop.
    const anyflowCall call = recorded().front();
    recorded().pop_front();
    const eTree::eMemberDeclaration* chosen = call.name->_tryGetMemberDeclaration();
    // The term resolved to nothing or to another candidate, so this entry says nothing about it.
    if (!chosen || chosen != call.declaration) continue;
    validateContextFlowPattern_eMemberDeclaration(call.declaration, call.flows, *call.name);
    call.name->resetMemberDeclaration(call.anyflow->_getFlowInstance(*call.name, call.flows, listener));
  }
}

// Counts entries, not calls that will get a variant: those of losing candidates are included.
std::size_t pendingAnyflowCalls() {
  return recorded().size();
}

// Drops the entries without resolving them; needed before their terms go away, as the queue holds
// bare pointers to them.
void clearAnyflowCalls() {
  recorded().clear();
}

} // namespace cvx::compiler::typeConstraint
