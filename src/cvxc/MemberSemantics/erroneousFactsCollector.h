// The names of the facts a class implementation's clauses give the erroneous value: a fact
// operation whose fact is a named term applied to exactly the one argument `erroneous` (an
// assignment of `erroneous` to a fact variable is such an operation). Only clause bodies are
// visited; the qualification of the name is not looked at.
#pragma once

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"

#include <vector>

namespace cvx::compiler {

class erroneousFactsCollector final : public eTree::eTermVisitorSupport {
public:
  // Collects at once: a new collector already holds its result.
  explicit erroneousFactsCollector(eTree::eClassImplementation* implementation);

  // The member's name is among the collected names (neither kind nor arity compared).
  bool isMember(const eTree::eMemberDeclaration* member) const;

  void visit_factOperation(eTree::eTermInfo* info, const eTree::eTerm* fact,
                           const eTree::eFactLocation* result, const eTree::eTerm* second,
                           eTree::eFactOperationKind operation) override;

private:
  std::vector<eTree::eSymbol> errfacts_;
};

} // namespace cvx::compiler
