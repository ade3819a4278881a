/*
 * Drives the rewriting of a unit's clauses, one family at a time, and then the work on its
 * declarations. The unit hands over its class implementations, and each one calls back through a
 * function pointer with an untyped context. A clause passes through the rewritings as a value: the
 * result of one is the input of the next, and the family is rebuilt around the last result. The
 * declarations wait until the type answers are no longer frozen.
 */
#include "cvxc/Normalize2/normalize2.h"

#include "cvxc/Normalize/substituteFuncCalls.h"
#include "cvxc/Normalize2/addObjectArgument.h"
#include "cvxc/Normalize2/factsInitializationCheck/factsInitializationCheck.h"
#include "cvxc/Normalize2/locationBind.h"
#include "cvxc/Normalize2/normalizePoly.h"
#include "cvxc/Normalize2/normalizePolyClause.h"
#include "cvxc/Normalize2/unreachOptimize.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"

namespace cvx::compiler::normalize2 {

namespace {

// What the callback needs, passed through the untyped context pointer. It lives on the caller's
// stack for one implementation; keep may be null.
struct familyRewrite {
  eClassImplementation* implementation;
  earlierClauseNodes* keep;
};

eClauseFamily rewriteInImplementation(void* context, eClauseFamily family) {
  const familyRewrite& rewrite = *static_cast<familyRewrite*>(context);
  // Recorded before the rewriting, because the nodes taken in are wanted and not the results. The
  // empty test must come before family[0].
  if (rewrite.keep && !family.empty()) rewrite.keep->reached(family[0], true);
  return _normalize_clauseFamily(rewrite.implementation, family);
}

} // namespace

void normalize2(eCompilationUnit& unit, bool implementationsRun, earlierClauseNodes* keep) {
  // Cleared once, ahead of the walk, so that the nodes of all implementations gather in one store.
  if (keep) keep->clear();
  {
    // The clauses' rewritings change no type: the answers of the type queries, asked again and
    // again about the same types, are remembered meanwhile (binding an open meta-variable forgets
    // them). The declarations that follow get new types.
    typeAnswers::freeze typesAreSettled;
    unit._getClassImplementation_nd([&](eClassImplementation* implementation) {
      familyRewrite rewrite{implementation, keep};
      implementation->rewriteClauseFamily(&rewriteInImplementation, &rewrite);
      return true;
    });
  }
  normalizePoly::normalizePolyDeclarations(unit, implementationsRun);
  factsInitializationCheck::check_eCompilationUnit(&unit, implementationsRun);
}

eClauseFamily _normalize_clauseFamily(eClassImplementation* implementation, eClauseFamily family) {
  if (family.empty()) return family;
  if (family.size() > 1) {
    // The error points at the surplus clauses: in a family of three, others holds the second and
    // third.
    const eClauseFamily others{family.items + 1, family.size() - 1};
    messageMgr::internalError(eTools::_getCursor_eClauseFamily(others),
                              u"More than one clause in clauseFamily: ",
                              eTools::_clauseFamily2Message(family));
  }
  return mkList<eClause>({_normalize_clause(implementation, family[0])});
}

const eClause* _normalize_clause(eClassImplementation* implementation, const eClause* clause) {
  if (clause->info->errorFlag()) return clause;
  const eClause* typed = normalizePoly_clause::_normalize(implementation, clause);
  const eClause* substituted = substituteFuncCalls::_substituteFuncCalls(typed);
  const eClause* withObject = addObjectArgument::_addObjectArgument(implementation, substituted);
  const eClause* bound = locationBind::_bindLocations(withObject);
  return unreachOptimize::_unreachOptimize(bound);
}

} // namespace cvx::compiler::normalize2
