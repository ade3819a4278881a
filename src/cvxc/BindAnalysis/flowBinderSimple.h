// Gives every call inside a term an all-input flow pattern: one input per argument. Binding
// analysis applies it to the unit's constant expressions, which hold no variables.
#pragma once

#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"

namespace cvx::compiler::bindAnalysis {

using namespace eTree;

class flowBinderSimple : public eTermVisitorSupport {
public:
  void bindFlow(const eTerm* term) { visit_eTerm(term); }
  // Replaces the call's pattern, then walks the arguments (not the callee).
  void visit_termApplication(eApplicationInfo* info, const eTerm* applied, eList<eTerm> arguments) override;

  static eList<eFlow> _mk_flowList(eBaseInfo* info, eList<eTerm> terms);
};

} // namespace cvx::compiler::bindAnalysis
