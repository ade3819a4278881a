// The unused-bind pass of term optimisation: walking a clause body from its end, a bind of a
// variable that nothing after it reads, to a value without side effects, is dropped; dropping
// the bind of a programmer's variable to a non-trivial value is reported (c651). The term-creation
// places pass takes it along in its own walk (dropIfUnused, markUsed) wherever both agree on order.
#pragma once

#include "cvxc/Optimizations/excessiveVariableVisitor.h"
#include "cvxc/Optimizations/variableSets.h"
#include "cvxc/eTree/eTermWalkers/eTermRewriterSupport.h"

#include <unordered_set>

namespace cvx::compiler::optimization1 {

using namespace eTree;

class excessiveVariableRLRewriter final : public eTermRewriterSupport {
public:
  // `counts` (when given) are taken before a shared term is rewritten in place.
  explicit excessiveVariableRLRewriter(const eClauseInfo* clause, lazyBodyCounts* counts = nullptr)
      : clause_(clause), counts_(counts) {}
  // The same pass over another body: nothing read in the last one counts there.
  void restart(const eClauseInfo* clause, lazyBodyCounts* counts);

  // The succeed term that replaces the bind when nothing after it reads the variable and the value
  // has no side effect (reported as c651 where it should be); nullptr when the bind stays.
  const eTerm* dropIfUnused(eBaseInfo* info, const eLocation* where, const eTerm* value);
  // The variable (of a location, or of the compound a component location belongs to) is read
  // from here on (the walk goes right to left).
  void markUsed(const variableInfo* variable);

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
  const eTerm* _visit_termReference(eTermReferenceInfo* info) override;
  const eLocation* _visit_eLocation(const eLocation* location) override;

private:
  variableSet used_;
  const eClauseInfo* clause_;
  lazyBodyCounts* counts_;
  // The shared terms entered so far, each once (no label on the reference: another pass labels it).
  std::unordered_set<const eTermReferenceInfo*> entered_;
};

} // namespace cvx::compiler::optimization1
