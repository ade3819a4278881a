// The excessive-variable pass of term optimisation: a variable bound once to a value that a
// known location already holds (an equal construction bound earlier, or a construction that
// rebuilds a matched compound from its components) is not bound at all; its later uses refer
// to the known location. Where the bind must stay, its value becomes a reference to the known
// location.
#pragma once

#include "cvxc/Optimizations/excessiveVariableVisitor.h"
#include "cvxc/Optimizations/knownChain.h"
#include "cvxc/Optimizations/variableSets.h"
#include "cvxc/eTree/eTermWalkers/parametrizedRewriterSupport.h"
#include "cvxc/eTree/eTermWalkers/phaseParameter.h"

#include <deque>
#include <memory>

namespace cvx::compiler::optimization1 {

using namespace eTree;

// What is known at a place of the walk: the binds seen (newest first) and the removed variables
// with their replacements. Lists are shared between copies and only ever grow at the front, so a
// copy costs nothing and never sees what is added to another.
class optimizeVarsSecondPassParam_c final : public dummyPhaseParameter {
public:
  using bindNode = knownNode<variableBind>;
  using excessiveNode = knownNode<excessivePair>;
  // Every node made in one pass, indexed: binds by their term and by their location, removed
  // variables by their location.
  struct nodePool {
    knownChain<variableBind> binds;
    knownChain<excessivePair> excessives;
  };
  explicit optimizeVarsSecondPassParam_c(nodePool& pool) : pool_(pool) {}

  void disableVariableAdditional() override { recording_ = false; }
  void enableVariableAdditional() override { recording_ = true; }
  void addVariable(const eLocation* location, const eTerm* term) override;
  void addExcessive(const eLocation* superfluous, const eLocation* replacement) override;
  const eLocation* _isExcessive(const eLocation* location) override;
  std::unique_ptr<phaseParameter> _copy() override;
  // A copy that knows what this one knows now (by value, for walks of sub-terms).
  optimizeVarsSecondPassParam_c copy() const;
  const bindNode* binds() const { return binds_; }
  // The newest known bind of an equal optimisable term, or of an equal location.
  const bindNode* findBindOfTerm(const eTerm* term) const;
  const bindNode* findBindOfLocation(const eLocation* location) const;

private:
  nodePool& pool_;
  const bindNode* binds_ = nullptr;
  const excessiveNode* excessives_ = nullptr;
  bool recording_ = true;
};

class excessiveVariableRewriter final : public parametrizedRewriterSupport {
public:
  // The term rewritten with the counts of the counting pass. One object may rewrite the bodies of
  // many clauses, one after the other: each starts from nothing known.
  const eTerm* _rewriter(const eTerm* term, lazyBodyCounts& counts);

  const eTerm* _visit_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right,
                             phaseParameter& parameter) override;
  const eTerm* _visit_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                     const eTerm* elsePart, phaseParameter& parameter) override;
  const eTerm* _visit_location(eTermInfo* info, const eLocation* where, phaseParameter& parameter) override;
  const eTerm* _visit_bind(eBaseInfo* info, const eLocation* where, const eTerm* value,
                           phaseParameter& parameter) override;
  const eTerm* _visit_factOperation(eTermInfo* info, const eTerm* fact, const eFactLocation* result,
                                    const eTerm* second, eFactOperationKind operation,
                                    phaseParameter& parameter) override;
  const eTerm* _visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal,
                                       phaseParameter& parameter) override;
  const eTerm* _visit_trapTerm(eFormulaInfo* info, const eTerm* goal, const eLocation* error,
                               const eTerm* handler, phaseParameter& parameter) override;
  const eTerm* _visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                             const eTerm* result, const eTerm* body,
                                             phaseParameter& parameter) override;
  eList<eCaseMatch> _visit_caseMatchList(eList<eCaseMatch> cases, phaseParameter& parameter) override;
  const eTerm* _visit_commonCase(eBaseInfo* info, const eLocation* value, eList<eCaseMatch> cases,
                                 const eTerm* otherwise, phaseParameter& parameter) override;
  const eTerm* _visit_notTerm(eFormulaInfo* info, const eTerm* goal, phaseParameter& parameter) override;
  const eTerm* _visit_forEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body,
                              phaseParameter& parameter) override;
  const eTerm* _visit_toBooleanOperation(eTermInfo* info, const eTerm* goal,
                                         phaseParameter& parameter) override;
  // The counts are taken before the shared term is rewritten in place.
  const eTerm* _visit_termReference(eTermReferenceInfo* info, phaseParameter& parameter) override;

private:
  static optimizeVarsSecondPassParam_c& known(phaseParameter& parameter) {
    return static_cast<optimizeVarsSecondPassParam_c&>(parameter);
  }
  const eLocation* _tryFindSameVariable(const eTerm* value, phaseParameter& parameter) const;
  const eLocation* _isAllFunctorComponents(const eMemberDeclaration* functor, eList<eTerm> arguments,
                                           phaseParameter& parameter) const;
  const eLocation* _isFunctorComponent(const eMemberDeclaration* functor, const eLocation* component,
                                       std::uint32_t position, phaseParameter& parameter) const;
  const eTerm* _bindToKnownLocation(eBaseInfo* info, const eLocation* where, const eTerm* value,
                                    const eLocation* knownLocation, phaseParameter& parameter);

  lazyBodyCounts* counts_ = nullptr;
  optimizeVarsSecondPassParam_c::nodePool pool_;
  variableSet notRemovable_;
};

} // namespace cvx::compiler::optimization1
