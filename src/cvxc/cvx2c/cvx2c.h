// The C++ header generator: one header per class declaration and per interface of a unit, after
// the declarations' semantic analysis, when the option /CVX2C asks for it.
#pragma once

#include "cvxc/eTree/eTreeForward.h"

namespace cvx::compiler {
class compilerOptions;
} // namespace cvx::compiler

namespace cvx::compiler::cvx2c {

// Writes the headers of the unit's class declarations, then of its interfaces; nothing unless the
// options switch generation on. A header that cannot be saved is reported and the others go on.
void doCvx2c(eTree::eCompilationUnit& unit, const compilerOptions& options);

} // namespace cvx::compiler::cvx2c
