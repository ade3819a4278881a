// Reports every variable occurrence of a term to the clause binder's listener, telling the
// variable of a free/bound test apart from every other occurrence.
#pragma once

#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"

#include <functional>

namespace cvx::compiler::bindAnalysis {

using namespace eTree;

class usageBinder : public eTermVisitorSupport {
public:
  enum class usageContext : std::uint8_t { uc_boundnessoperation = 1, uc_others };
  using usageListener = std::function<void(const eLocation*, usageContext)>;

  explicit usageBinder(usageListener listener) : usageListener_(std::move(listener)) {}

  // Reports every occurrence in the term.
  void visit(const eTerm* term) { visit_eTerm(term); }
  void visit_boundnessOperation(eBoundnessInfo* info, eVariableInfo* variable, eName name) override;
  void visit_eLocation(const eLocation* location) override;

  // False for the anonymous variable and the ellipsis.
  static bool isVariableNameOK_boundnessOperation(eSymbol name);

private:
  usageListener usageListener_;
};

} // namespace cvx::compiler::bindAnalysis
