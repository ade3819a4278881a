// The unused-bind pass of term optimisation: walking a clause body from its end, a bind of a
// variable that nothing after it reads, to a value without side effects, is dropped; dropping
// the bind of a programmer's variable to a non-trivial value is reported (c651).
#pragma once

#include "cvxc/Optimizations/variableSets.h"
#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"

namespace cvx::compiler::optimization1 {

using namespace eTree;

class excessiveVariableRLRewriter final : public eTermRewriterSupport {
public:
  const eTerm* _rewriter(const eTerm* term, const eClauseInfo* clause);
  // Binding the value to an unused variable may be dropped: unchecked conversions, type
  // libraries, constructions, locations and constants.
  static bool isBindValueWithoutSideEffect(const eTerm* value);

  const eTerm* _visit_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right) override;
  const eTerm* _visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                     const eTerm* elsePart) override;
  const eTerm* _visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value) override;
  const eTerm* _visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body) override;
  const eTerm* _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                             const eTerm* result, const eTerm* body) override;
  const eLocation* _visit_eLocation(const eLocation* location) override;

private:
  variableSet used_;
  const eClauseInfo* clause_ = nullptr;
};

} // namespace cvx::compiler::optimization1
