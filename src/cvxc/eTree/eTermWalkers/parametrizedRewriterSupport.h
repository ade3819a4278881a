// The identity rewriting with a phase parameter, from which the late optimisation passes derive.
#pragma once

#include "cvxc/eTree/eTermVisitor/walkLabel.h"
#include "cvxc/eTree/eTermWalkers/parametrizedRewriter.h"
#include "cvxc/eTree/eTermWalkers/unchangedTermKeeping.h"

#include <memory>

namespace cvx::compiler::eTree {

class parametrizedRewriterSupport : public parametrizedRewriter, protected unchangedTermKeeping {
public:
  // The kinds whose rebuilt node the walk would replace by the original anyway (rebuiltUnchanged)
  // are not built when they would equal it.
  parametrizedRewriterSupport() { keepsUnchangedTerms_ = true; }
  // A rewriter whose walk gives back a tree equal to its input and calls no parameter operation.
  static std::unique_ptr<parametrizedRewriter> _new();

  eList<eTerm> _visit_eTerm_list(eList<eTerm> terms, phaseParameter& parameter) override;
  const eTerm* _visit_eTerm(const eTerm* term, phaseParameter& parameter) override;
#define CVX_TERM_OPERATION(alternative, operation, ...)                                                      \
  const eTerm* _visit_##operation(CVX_MODEL_PARAMETERS(__VA_ARGS__) __VA_OPT__(, )                           \
                                      phaseParameter& parameter) override;
#include "cvxc/eTree/eTermOperations.inc"
  // A location term, by default through `_visit_location` of its parts. A pass whose locations
  // come back as they are can keep the term itself instead of making an equal one to drop.
  virtual const eTerm* _visit_locationTerm(const eTerm* term, phaseParameter& parameter);
  // A conjunction, by default through `_visit_andTerm` of its parts; a pass that may give it back
  // unchanged can keep the term itself.
  virtual const eTerm* _visit_conjunctionTerm(const eTerm* term, phaseParameter& parameter);
  const eLocation* _visit_eLocation(const eLocation* location, phaseParameter& parameter) override;
  eList<eCaseMatch> _visit_caseMatchList(eList<eCaseMatch> cases, phaseParameter& parameter) override;
  const eLiteral* _visit_eLiteral(const eLiteral* literal, phaseParameter& parameter) override;
  const eMatch* _visit_eMatch(const eMatch* match, phaseParameter& parameter) override;
  const eTypeExpression* _visit_type(const eTypeExpression* type, phaseParameter& parameter) override;

protected:
  // Starts an unrelated walk with the same object: shared terms entered before count as new.
  void beginNewWalk() {
    label_.renew();
  }

private:
  walkLabel label_; // left on the references entered
  eList<eTypeExpression> _visit_type_list(eList<eTypeExpression> types, phaseParameter& parameter);
};

} // namespace cvx::compiler::eTree
