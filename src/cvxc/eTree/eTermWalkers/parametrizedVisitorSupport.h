// The default walk of the parametrized visitor: every part is walked through the complete
// visitor object with the same phase parameter, except below a type expression, where the base's
// own code walks nested types. A term reference is walked once per visitor object.
#pragma once

#include "cvxc/eTree/eTermVisitor/walkLabel.h"
#include "cvxc/eTree/eTermWalkers/parametrizedVisitor.h"

namespace cvx::compiler::eTree {

class parametrizedVisitorSupport : public parametrizedVisitor {
public:
  void visit_eTerm_list(eList<eTerm> terms, phaseParameter& parameter) override;
  void visit_eTerm(const eTerm* term, phaseParameter& parameter) override;
#define CVX_TERM_OPERATION(alternative, operation, ...)                                                      \
  void visit_##operation(CVX_MODEL_PARAMETERS(__VA_ARGS__) __VA_OPT__(, ) phaseParameter& parameter) override;
#include "cvxc/eTree/eTermOperations.inc"
  void visit_eLocation(const eLocation* location, phaseParameter& parameter) override;
  void visit_caseMatchList(eList<eCaseMatch> cases, phaseParameter& parameter) override;
  void visit_eLiteral(const eLiteral* literal, phaseParameter& parameter) override;
  void visit_eMatch(const eMatch* match, phaseParameter& parameter) override;
  void visit_type(const eTypeExpression* type, phaseParameter& parameter) override;

private:
  walkLabel label_; // left on the references entered
  void visitTypeList(eList<eTypeExpression> types, phaseParameter& parameter);
};

} // namespace cvx::compiler::eTree
