// The binding state of a term given the seen map: bound, free, or a compound state that follows
// the arguments of a functor value; and whether a term applies a functor or a fact.
#pragma once

#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"

namespace cvx::compiler::bindAnalysis {

using namespace eTree;
using bindAnalysisSeenMap::seen;

class bindingAnalyzer : public eTermVisitorSupport {
public:
  static const eBindingState* _getBindingState(const eTerm* term, seen map);
  static bool isFunctorOrFactApplication(const eTerm* term);
  static bool isFunctorOrFactApplication_eNamedTermInfo(const eNamedTermInfo& selector);

  // The work of _getBindingState on this analyser; a nested request keeps the outer state.
  virtual const eBindingState* _doGetBindingState(const eTerm* term, seen map);
  const eBindingState* _getBindingStateOfVariable(eBaseInfo* info, eSymbol name) const;
  eList<eBindingState> _getBindingStateList(eList<eTerm> terms);

  void visit_location(eTermInfo* info, const eLocation* where) override;
  void visit_termApplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments) override;
  void visit_conversionOperation(eConversionInfo* info, const eTypeExpression* type,
                                 const eTerm* term) override;
  void visit_findallOperation(eTermInfo* info, const eTerm* collected, const eTerm* goal) override;
  void visit_toBooleanOperation(eTermInfo* info, const eTerm* goal) override;
  void visit_anonymousPredicateTerm(eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                    const eTerm* result, const eTerm* body) override;

private:
  const eBindingState* _getBindingState1(const eTerm* term, seen map);

  seen seen_ = bindAnalysisSeenMap::empty;
  const eBindingState* bindingState_ = nullptr;
};

} // namespace cvx::compiler::bindAnalysis
