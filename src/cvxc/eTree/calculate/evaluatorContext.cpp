// The one evaluator context of the compiler run.
#include "cvxc/eTree/calculate/evaluatorContext.h"

namespace cvx::compiler::calculate {

evaluatorContext& context() {
  static evaluatorContext state;
  return state;
}

void resetEvaluatorContext() {
  context() = evaluatorContext{};
}

} // namespace cvx::compiler::calculate
