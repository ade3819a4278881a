// The interface of a rewriting pass that hands a phase parameter to every step: one operation
// per term kind returning the term that takes the node's place, and operations for term lists,
// locations, case lists, literals, matches and types.
#pragma once

#include "cvxc/eTree/eTermWalkers/phaseParameter.h"

namespace cvx::compiler::eTree {

class parametrizedRewriter {
public:
  virtual ~parametrizedRewriter() = default;

  virtual eList<eTerm> _visit_eTerm_list(eList<eTerm> terms, phaseParameter& parameter) = 0;
  virtual const eTerm* _visit_eTerm(const eTerm* term, phaseParameter& parameter) = 0;
#define CVX_TERM_OPERATION(alternative, operation, ...)                                                      \
  virtual const eTerm* _visit_##operation(CVX_MODEL_PARAMETERS(__VA_ARGS__) __VA_OPT__(, )                   \
                                              phaseParameter& parameter) = 0;
#include "cvxc/eTree/eTermOperations.inc"
  virtual const eLocation* _visit_eLocation(const eLocation* location, phaseParameter& parameter) = 0;
  virtual eList<eCaseMatch> _visit_caseMatchList(eList<eCaseMatch> cases, phaseParameter& parameter) = 0;
  virtual const eLiteral* _visit_eLiteral(const eLiteral* literal, phaseParameter& parameter) = 0;
  virtual const eMatch* _visit_eMatch(const eMatch* match, phaseParameter& parameter) = 0;
  virtual const eTypeExpression* _visit_type(const eTypeExpression* type, phaseParameter& parameter) = 0;
};

} // namespace cvx::compiler::eTree
