// The state of one phase-4 run over a compilation unit: the unit, the scope whose declarations are
// being linked (the "current scope" every name is looked up from), the placeholder domain found
// once per compiler run, and the flag that carries a failed step 01 of the declarations run over
// to the implementations run of the same unit. The driver owns one; tests make a fresh one per
// case. clear() drops the per-run state and keeps what lives across runs.
#pragma once

#include "cvxc/Semantics/candidateListCache.h"
#include "cvxc/Semantics/typeNameAnswers.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"

#include <vector>

namespace cvx::compiler {

struct phase4Context {
  eTree::eCompilationUnit* unit = nullptr;
  // Set while the declarations of one scope are linked; null between scope-level steps.
  eTree::eScope* currentScope = nullptr;
  // While true, failed look-ups of type names are not reported.
  bool beSilent = false;

  // The constant calculation: the number of the last outermost calculation, and the constant it
  // calculates while it runs.
  std::uint32_t constantCalculation = 0;
  eTree::eConstantInfo* constantInProgress = nullptr;

  // Lives across the two runs of one unit: step 01 of the declarations run added errors.
  bool step01FailedInFirstRun = false;
  // Lives for the compiler run: the number of the last interface-recursion search.
  std::uint32_t recursionSearch = 0;
  // Lives for the compiler run: the domain unresolved type names are bound to ("unsigned").
  const eTree::eMemberDeclaration* veryWellDomain = nullptr;
  // The candidate lists the named terms of this run keep, one per distinct list.
  scopeLinker::candidateListCache candidateLists;
  // The declarations plain type names were bound to while the look-up answers stay the same.
  scopeLinker::typeNameAnswers typeNames;

  // Set by the driver for the implementations run: step 04 leaves the clause terms to be linked
  // one implementation at a time (semanticsAnalysis::linkWaitingClauseTerms).
  bool clauseTermsWait = false;
  // Lives from step 04 to the end of the next run: the clause terms were left, and the number of
  // the last outermost constant calculation, from which their linking goes on counting.
  bool clauseTermsWaiting = false;
  std::uint32_t constantCalculationWhenLeft = 0;
  // The type-operator applications of the clauses just linked, waiting for their calculation.
  std::vector<eTree::eTermReferenceInfo*> typeOperatorsToCalculate;

  // The end of a run (and the recovery from an internal error): the unit, the current scope and
  // the constant calculation's state, the candidate lists made in the run and the remembered
  // type-name bindings are dropped.
  void clear() {
    unit = nullptr;
    currentScope = nullptr;
    constantCalculation = 0;
    constantInProgress = nullptr;
    candidateLists.clear();
    typeNames.clear();
  }
};

// Sets the current scope for the lifetime of the guard and leaves it without one afterwards.
class currentScopeGuard {
public:
  currentScopeGuard(phase4Context& context, eTree::eScope* scope) : context_(context) {
    context_.currentScope = scope;
  }
  ~currentScopeGuard() { context_.currentScope = nullptr; }
  currentScopeGuard(const currentScopeGuard&) = delete;
  currentScopeGuard& operator=(const currentScopeGuard&) = delete;

private:
  phase4Context& context_;
};

} // namespace cvx::compiler
