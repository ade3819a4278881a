// The scopes of conditional-compilation conditions as the compilation unit holds them while it is
// being built: members from the scopes' own name tables, classes and interfaces by written name
// read from the root namespace, and dependencies recorded on the scopes. The evaluator uses it
// whenever no other scopes are installed.
#pragma once

#include "cvxc/eTree/calculate/conditionScopes.h"
#include "cvxc/eTree/eTreeForward.h"

namespace cvx::compiler::calculate {

class unitConditionScopes final : public conditionScopes {
public:
  // Over the given unit; nullptr: the unit of the run at the time of each question.
  explicit unitConditionScopes(eTree::eCompilationUnit* unit = nullptr) : unit_(unit) {}

  const eMemberDeclaration* lookUpInScope(eScope* scope, eTree::eSymbol name, std::uint32_t arity) override;
  // Found by the implementation's own name, read from the root namespace within its namespace.
  eScope* classDeclarationOf(eScope* implementation) override;
  eScope* constructionInterfaceOf(eScope* classDeclaration) override;
  eScope* builtInClass() override;
  std::vector<eScope*> openedScopes(eScope* scope, bool asClasses) override;
  eScope* lookUpClassOrInterface(const eScopeExpr* expression) override;
  // The scope depends on the scope that declares the member; for a member of the global class
  // whose type is an object type, on that object type's scope. Recorded at the member's position.
  void addScopeDependency(eScope* scope, const eMemberDeclaration* member) override;

private:
  eTree::eCompilationUnit* unit() const;
  eTree::eCompilationUnit* unit_;
};

} // namespace cvx::compiler::calculate
