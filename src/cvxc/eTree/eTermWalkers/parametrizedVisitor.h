// A read-only walk over terms that hands a phase parameter to every step: one operation per term
// kind and for lists, locations, case lists, literals, matches and the terms inside types.
#pragma once

#include "cvxc/eTree/eTermWalkers/phaseParameter.h"

namespace cvx::compiler::eTree {

class parametrizedVisitor {
public:
  virtual ~parametrizedVisitor() = default;
  virtual void visit_eTerm_list(eList<eTerm> terms, phaseParameter& parameter) = 0;
  virtual void visit_eTerm(const eTerm* term, phaseParameter& parameter) = 0;
#define CVX_TERM_OPERATION(alternative, operation, ...)                                                      \
  virtual void visit_##operation(CVX_MODEL_PARAMETERS(__VA_ARGS__) __VA_OPT__(, )                            \
                                     phaseParameter& parameter) = 0;
#include "cvxc/eTree/eTermOperations.inc"
  virtual void visit_eLocation(const eLocation* location, phaseParameter& parameter) = 0;
  virtual void visit_caseMatchList(eList<eCaseMatch> cases, phaseParameter& parameter) = 0;
  virtual void visit_eLiteral(const eLiteral* literal, phaseParameter& parameter) = 0;
  virtual void visit_eMatch(const eMatch* match, phaseParameter& parameter) = 0;
  virtual void visit_type(const eTypeExpression* type, phaseParameter& parameter) = 0;
};

} // namespace cvx::compiler::eTree
