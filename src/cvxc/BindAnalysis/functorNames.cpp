// Functor names before type analysis has chosen a declaration.

#include "cvxc/BindAnalysis/functorNames.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"

namespace cvx::compiler::bindAnalysis {

using namespace eTree;

bool namesFunctor(const eTerm* applied) {
  if (eTools::isFunctorName(applied)) return true;
  if (!is<eTerm::namedterm>(applied)) return false;
  const eSelector* selector = as<eTerm::namedterm>(applied).selector;
  // A declaration already chosen settles the matter: isFunctorName has just refused it, so the
  // candidates no longer count.
  if (!selector || !selector->info || selector->info->_tryGetMemberDeclaration()) return false;
  const eList<declSubst> candidates = selector->info->declSubstList();
  if (candidates.empty()) return false;
  // One candidate of another kind is enough to refuse the name.
  for (const declSubst* candidate : candidates)
    if (!is<eMemberDeclaration::functor>(candidate->declaration)) return false;
  return true;
}

// Order matters here, unlike in namesFunctor: a functor followed by a predicate gives true, the
// reverse gives false.
bool firstCandidateIsFunctor(const eNamedTermInfo& info) {
  const eList<declSubst> candidates = info.declSubstList();
  return !candidates.empty() && is<eMemberDeclaration::functor>(candidates[0]->declaration);
}

} // namespace cvx::compiler::bindAnalysis
