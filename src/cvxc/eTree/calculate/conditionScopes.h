// What the conditional-compilation evaluator asks of the scopes, as one narrow interface: a
// scope's own members by name and arity, the class declaration behind an implementation, the
// construction interface of a class, the built-in class, the scopes a scope opens, classes and
// interfaces by written name, and the recording of a scope's dependency on a member. While the
// units are being built these questions go to the scopes' own tables, not to the scope linker.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <string>
#include <vector>

namespace cvx::compiler::calculate {

using eTree::eMemberDeclaration;
using eTree::eScope;
using eTree::eScopeExpr;

class conditionScopes {
public:
  virtual ~conditionScopes() = default;
  // The first member the scope's name table yields for the name and arity (noArity: any).
  virtual const eMemberDeclaration* lookUpInScope(eScope* scope, eTree::eSymbol name,
                                                  std::uint32_t arity) = 0;
  // The class declaration of a class implementation; nullptr when it is none or not found.
  virtual eScope* classDeclarationOf(eScope* implementation) = 0;
  // The construction interface of a class declaration; nullptr when it has none.
  virtual eScope* constructionInterfaceOf(eScope* classDeclaration) = 0;
  virtual eScope* builtInClass() = 0;
  // The scopes the scope opens, in its order, found as classes (asClasses) or as interfaces;
  // an opened name that is not of that kind is left out.
  virtual std::vector<eScope*> openedScopes(eScope* scope, bool asClasses) = 0;
  // The class or interface a written scope expression names (root namespace); nullptr if none.
  virtual eScope* lookUpClassOrInterface(const eScopeExpr* expression) = 0;
  // Records that the scope depends on the scope that declares the member.
  virtual void addScopeDependency(eScope* scope, const eMemberDeclaration* member) = 0;
};

// The scopes in force: those installed (tests), else the scopes of the run's compilation unit.
conditionScopes& scopesOfConditions();
conditionScopes* setConditionScopes(conditionScopes* replacement);

} // namespace cvx::compiler::calculate
