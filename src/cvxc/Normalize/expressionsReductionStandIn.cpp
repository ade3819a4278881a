// Stand-in for the expression reducer until it lands: declarations are not checked and a
// normalised clause is handed on as it is, unreduced (its binds, constant conditions and
// property uses stay as normalisation left them).

#include "cvxc/Normalize/normalizeSeams.h"

namespace cvx::compiler::expressionsReductionSeam {

void reduceDeclarationAll(eCompilationUnit&, bool) {}

const eClause* _reduceClause(const eClause* clause, eClassImplementation*) {
  return clause;
}

} // namespace cvx::compiler::expressionsReductionSeam
