// Stand-in for the hoisting of function calls nested in output terms until late normalisation
// lands: it hoists nothing, so an output term keeps its nested calls and is bound as written.

#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::substituteFuncCallsSeam {

hoisted substFuncCall_argument(eClauseInfo&, const eTerm* term) {
  return {term, mkTerm::noterm()};
}

} // namespace cvx::compiler::substituteFuncCallsSeam
