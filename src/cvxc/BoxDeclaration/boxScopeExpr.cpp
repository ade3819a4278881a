// Boxing of scope expressions: their type arguments are boxed with the flag false.
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::boxDeclaration {

using namespace eTree;

// Rebuilds a scope expression around its boxed type arguments, keeping its info, namespace path
// and name, and does the same for whole lists. Arguments and list elements keep their order and
// number, so positions still match the type parameters, and an empty list stays empty.
const eScopeExpr* _boxScopeExpr(const eScopeExpr* scope) {
  std::vector<const eTypeExpression*> arguments;
  for (const eTypeExpression* argument : scope->parameters) arguments.push_back(_boxTypeExpression(argument));
  return mk_eScopeExpr(scope->info, scope->namespacePath, scope->name,
                       mkList<eTypeExpression>(std::span<const eTypeExpression* const>(arguments)));
}

eList<eScopeExpr> _boxScopeExpr_list(eList<eScopeExpr> scopes) {
  std::vector<const eScopeExpr*> boxed;
  for (const eScopeExpr* scope : scopes) boxed.push_back(_boxScopeExpr(scope));
  return mkList<eScopeExpr>(std::span<const eScopeExpr* const>(boxed));
}

} // namespace cvx::compiler::boxDeclaration
