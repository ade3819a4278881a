// Boxing of scope expressions: their type arguments are boxed with the flag true, as the type
// arguments of an object type are. The object types made from a scope expression (a construction
// interface, a supported or inherited scope) then hold a numeric argument wider than 32 bits in
// the same boxed form as those written as types, so that box{integer64} named either way is one
// type to unification, equality and the supports relation.
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"

#include <vector>

namespace cvx::compiler::typeBoxing {

using namespace eTree;

const eScopeExpr* _boxScopeExpr(const eScopeExpr* scope) {
  std::vector<const eTypeExpression*> arguments;
  for (const eTypeExpression* argument : scope->parameters) arguments.push_back(_boxType(argument, true));
  return mk_eScopeExpr(scope->info, scope->namespacePath, scope->name,
                       mkList<eTypeExpression>(std::span<const eTypeExpression* const>(arguments)));
}

eList<eScopeExpr> _boxScopeExpr_list(eList<eScopeExpr> scopes) {
  std::vector<const eScopeExpr*> boxed;
  for (const eScopeExpr* scope : scopes) boxed.push_back(_boxScopeExpr(scope));
  return mkList<eScopeExpr>(std::span<const eScopeExpr* const>(boxed));
}

} // namespace cvx::compiler::typeBoxing
