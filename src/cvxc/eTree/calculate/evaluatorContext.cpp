// The one evaluator context of the compiler run.
#include "cvxc/eTree/calculate/evaluatorContext.h"

namespace cvx::compiler::calculate {

constinit evaluatorContext theEvaluatorContext;

void resetEvaluatorContext() {
  context() = evaluatorContext{};
}

} // namespace cvx::compiler::calculate
