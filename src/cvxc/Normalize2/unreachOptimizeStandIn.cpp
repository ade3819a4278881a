// Stand-in for the removal of unreachable and superfluous code until it lands: the clause is
// handed on as it is. Code that can never run stays in the clause, which is still correct code;
// what is missing is the removal and its warning (c651).
#include "cvxc/Normalize2/normalize2Seams.h"

namespace cvx::compiler::unreachOptimizeSeam {

const eClause* _unreachOptimize(const eClause* clause) {
  return clause;
}

} // namespace cvx::compiler::unreachOptimizeSeam
