// The interface of a rewriting pass over terms: one operation per term kind that receives the
// node's parts and returns the term that takes its place, and operations for term lists,
// locations, case lists, literals, type expressions and type names.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree {

class eTermRewriter {
public:
  virtual ~eTermRewriter() = default;

  virtual eList<eTerm> _visit_eTerm_list(eList<eTerm> terms) = 0;
  virtual const eTerm* _visit_eTerm(const eTerm* term) = 0;
#define CVX_TERM_OPERATION(alternative, operation, ...)                                                      \
  virtual const eTerm* _visit_##operation(CVX_MODEL_PARAMETERS(__VA_ARGS__)) = 0;
#include "cvxc/eTree/eTermOperations.inc"
  virtual const eLocation* _visit_eLocation(const eLocation* location) = 0;
  virtual eList<eCaseMatch> _visit_caseMatchList(eList<eCaseMatch> cases) = 0;
  virtual const eLiteral* _visit_eLiteral(const eLiteral* literal) = 0;
  virtual const eTypeExpression* _visit_type(const eTypeExpression* type) = 0;
  virtual const eTypeName* _visit_eTypeName(const eTypeName* name) = 0;
};

} // namespace cvx::compiler::eTree
