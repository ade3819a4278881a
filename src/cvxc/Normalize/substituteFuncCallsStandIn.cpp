// Stand-in for the hoisting of function calls nested in output terms until late normalisation
// lands: it hoists nothing, so an output term or a fact argument keeps its nested calls and is
// bound or tested as written.

#include "cvxc/Normalize/normalizeSeams.h"
#include "cvxc/eTree/eTreeMake.h"

namespace cvx::compiler::substituteFuncCallsSeam {

hoisted substFuncCall_argument(eClauseInfo&, const eTerm* term) {
  return {term, mkTerm::noterm()};
}

hoisted substFuncCalls_factArgument(eClauseInfo&, const eTerm* argument) {
  return {argument, mkTerm::noterm()};
}

} // namespace cvx::compiler::substituteFuncCallsSeam
