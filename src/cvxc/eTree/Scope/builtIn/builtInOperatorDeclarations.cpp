// The operators of `_builtIn`: every overload of the operator table becomes a specially handled
// predicate without link name, in table order, and each homogeneous overload is recorded for the
// binding of calls to the overload of a concrete type.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/builtIn/builtInGroups.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler::eTree::builtIn::groups {
namespace {

using namespace construction;
using K = operationArgument::kind;

// Each type variable "A" gets its own information object.
const eTypeExpression* formalArgument(const operationArgument& argument) {
  switch (argument.form) {
  case K::oa_none:
    return mkTypeExpression::notypeexpression();
  case K::oa_typevariable:
    return localTypeVariable_expr(argument.name);
  case K::oa_typename:
    break;
  }
  return builtInTypeName(argument.name);
}

} // namespace

void addOperationsAll(eClassDeclarationScope* scope) {
  for (const operation& op : builtInOperations()) {
    std::vector<const eTypeExpression*> arguments;
    for (const operationArgument& a : op.arguments) arguments.push_back(formalArgument(a));
    const eTypeExpression* type =
        arrowType(std::span<const eTypeExpression* const>(arguments), formalArgument(op.result), op.mode,
                  eCallingConvention::cc_nocall);
    const eMemberDeclaration* declaration = speciallyHandledPredicate(
        scope, op.name, op.name, static_cast<std::uint32_t>(arguments.size()), type, "", op.special);
    if (!state().operators.maybeAdd(op, declaration))
      messageMgr::internalErrorf(embeddedScopesBuilder::thecursor(), u"%s::%s: Unexpected operator",
                                 u"embeddedScopesBuilder", u"maybeAddToOperatorDeclarations");
  }
}

} // namespace cvx::compiler::eTree::builtIn::groups
