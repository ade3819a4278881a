// Phase 12, term optimisation: each single-clause family's body goes through the excessive-variable
// pass, the unused-bind pass and the term-creation places pass, in that order (the last two in one
// walk). The counting pass runs once per body, when a pass first asks for a count, and counts the
// body as it came.
#include "cvxc/Optimizations/optimization1.h"

#include "cvxc/Optimizations/excessiveCandidates.h"
#include "cvxc/Optimizations/excessiveVariableRLRewriter.h"
#include "cvxc/Optimizations/excessiveVariableRewriter.h"
#include "cvxc/Optimizations/excessiveVariableVisitor.h"
#include "cvxc/Optimizations/termCreationPlacesRewriter.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::optimization1 {

using namespace eTree;

namespace {
// The passes of a run: they may take one clause after another (each clears its tables per body).
struct termPasses {
  excessiveVariableRewriter excessive;
  excessiveVariableRLRewriter unusedBinds{nullptr};
  termCreationPlacesRewriter places;
};

// The body of one clause through the passes.
const eClause* rewriteClause(const eClause* clause, termPasses& passes) {
  lazyBodyCounts counts(clause->body);
  // Most bodies hold nothing the excessive-variable pass could replace: they are not rebuilt.
  const eTerm* withoutExcessive = mayHaveExcessiveVariables(clause->body)
                                      ? passes.excessive._rewriter(clause->body, counts)
                                      : clause->body;
  passes.unusedBinds.restart(clause->info, &counts);
  const eTerm* moved = passes.places._rewrite(withoutExcessive, counts, clause->info, &passes.unusedBinds);
  return mk_eClause(clause->info, clause->name, clause->arguments, clause->result, moved);
}

// The first clause of each family of the unit, in the order the walk meets them.
std::vector<const eClause*> firstClauses(const eCompilationUnit* unit) {
  std::vector<const eClause*> clauses;
  unit->getClauseFamily_nd([&](eClassImplementation*, eClauseFamily family) {
    if (!family.empty()) clauses.push_back(family[0]);
    return true;
  });
  return clauses;
}

// One walk over the unit's families: one set of term passes for all the clauses of a run
// (its tables keep their room), and the read-ahead of the families to come.
// The nodes met are kept in `keep`, if given: phase 15 meets the rewritten clauses in new nodes,
// and reads ahead with them what the normalisation left there. `older`, what the normalisation
// took in, is read ahead here the same way.
struct familyWalk {
  familyWalk(const eCompilationUnit* unit, earlierClauseNodes* keep, earlierClauseNodes* older)
      : clauses(firstClauses(unit)), ahead(clauses, older), keep(keep) {
    if (keep) keep->clear();
    if (older) older->restart();
  }
  std::vector<const eClause*> clauses;
  clauseSequenceReadAhead ahead;
  earlierClauseNodes* keep;
  termPasses passes;
};

eClauseFamily rewriteFamily(void* context, eClauseFamily family) {
  familyWalk& walk = *static_cast<familyWalk*>(context);
  if (!family.empty()) {
    walk.ahead.reached(family[0]);
    if (walk.keep) walk.keep->reached(family[0], family.size() == 1);
  }
  if (family.size() != 1) return family;
  return mkList<eClause>({rewriteClause(family[0], walk.passes)});
}

struct rewriteThen {
  familyWalk walk;
  familyRewrite then;
  void* context;
};

eClauseFamily rewriteFamilyThen(void* context, eClauseFamily family) {
  rewriteThen& walk = *static_cast<rewriteThen*>(context);
  return walk.then(walk.context, rewriteFamily(&walk.walk, family));
}
} // namespace

const eClause* _rewriter(const eClause* clause) {
  termPasses passes;
  return rewriteClause(clause, passes);
}

void optimize(eCompilationUnit* unit, earlierClauseNodes* keep, earlierClauseNodes* older) {
  if (!compilerState::options().isOptimizeTerms()) {
    if (keep) keep->clear();
    return;
  }
  familyWalk walk(unit, keep, older);
  unit->rewriteClauseFamily(&rewriteFamily, &walk);
}

void optimizeThen(eCompilationUnit* unit, familyRewrite then, void* context, earlierClauseNodes* keep,
                  earlierClauseNodes* older) {
  rewriteThen walk{familyWalk(unit, keep, older), then, context};
  unit->rewriteClauseFamily(&rewriteFamilyThen, &walk);
}

bool mayRecordErrors() {
  const message::messageCode excessiveCode =
      message::codeOf(message::messageKind::unreachableorexcessivecode);
  return messageMgr::recordedSeverity(message::severity::warning, excessiveCode) >= message::severity::error;
}

} // namespace cvx::compiler::optimization1
