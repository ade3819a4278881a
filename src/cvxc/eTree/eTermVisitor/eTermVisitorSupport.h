// The default walk of the term visitor: every operation visits the parts of its term in a fixed
// order, each visit a call on the complete visitor object, and does nothing else. A term
// reference is walked once per visitor object (its visit label is the last walker's own).
#pragma once

#include "cvxc/eTree/eTermVisitor/eTermVisitor.h"
#include "cvxc/eTree/eTermVisitor/walkLabel.h"

#include <memory>

namespace cvx::compiler::eTree {

class eTermVisitorSupport : public eTermVisitor {
public:
  eTermVisitorSupport() = default;
  // A visitor that walks everything and does nothing.
  static std::unique_ptr<eTermVisitor> _new();

  void visit_eTerm_list(eList<eTerm> terms) override;
  void visit_eTerm(const eTerm* term) override;
#define CVX_TERM_OPERATION(alternative, operation, ...)                                                      \
  void visit_##operation(CVX_MODEL_PARAMETERS(__VA_ARGS__)) override;
#include "cvxc/eTree/eTermOperations.inc"
  void visit_exitTerm(eBaseInfo* info) override;
  void visit_eLocation(const eLocation* location) override;
  void visit_eMatch(const eMatch* match) override;
  void visit_caseMatchList(eList<eCaseMatch> cases) override;
  void visit_eLiteral(const eLiteral* literal) override;
  void visit_eTypeExpression_list(eList<eTypeExpression> types) override;
  void visit_eTypeExpression(const eTypeExpression* type) override;
  void visit_eTypeName(const eTypeName* name) override;

private:
  walkLabel label_; // left on the references entered
  void visit_eTypeNameOpt(const eTypeName* name);
  // The two bounds of a numeric type's range, lower first.
  void visitRange(const eRange* range);
};

} // namespace cvx::compiler::eTree
