// Checked frame arithmetic: its failure.
#include "cvxc/Generation/generationError.h"

namespace cvx::compiler::Generation {

void frameArithmeticOverflow(const char* what) {
  throw generationOverflow(std::string("Arithmetic overflow in the frame layout: ") + what);
}

} // namespace cvx::compiler::Generation
