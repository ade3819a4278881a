// The term visitor: one operation for each kind of term (declared from the model's table: its
// fields are the parameters) and for the parts terms contain (locations, literals, matches, type
// expressions, type names). Passes derive from eTermVisitorSupport, whose defaults walk every
// part in a fixed order.
#pragma once

#include "cvxc/Support/treeModelMacros.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {

class eTermVisitor {
public:
  virtual ~eTermVisitor() = default;

  virtual void visit_eTerm_list(eList<eTerm> terms) = 0;
  virtual void visit_eTerm(const eTerm* term) = 0;
  // A term of each kind with its fields; an anonymous predicate's `arguments` is nullptr when no
  // argument list was written.
#define CVX_TERM_OPERATION(alternative, operation, ...)                                                      \
  virtual void visit_##operation(CVX_MODEL_PARAMETERS(__VA_ARGS__)) = 0;
#include "cvxc/eTree/eTermOperations.inc"
  // No term kind leads here; passes call it for exits of their own.
  virtual void visit_exitTerm(eBaseInfo* info) = 0;
  virtual void visit_eLocation(const eLocation* location) = 0;
  virtual void visit_eMatch(const eMatch* match) = 0;
  virtual void visit_caseMatchList(eList<eCaseMatch> cases) = 0;
  virtual void visit_eLiteral(const eLiteral* literal) = 0;
  virtual void visit_eTypeExpression_list(eList<eTypeExpression> types) = 0;
  virtual void visit_eTypeExpression(const eTypeExpression* type) = 0;
  virtual void visit_eTypeName(const eTypeName* name) = 0;
};

} // namespace cvx::compiler::eTree
