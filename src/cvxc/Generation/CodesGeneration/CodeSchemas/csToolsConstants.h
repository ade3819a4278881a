// Constant values into the virtual-instruction stream, and the run-time internal error that code
// a correct program never reaches ends in.
#pragma once

#include "cvxc/compiler/basicTypes/basicTypes.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::csTools {

// The constant, with the source position while cursors in terms are on.
void code_ConstantValue(const cgen::virType::virCVal* constant, const basicTypes::cursor& position,
                        const schemaParameter& parameter);
// Raises run-time error 999 at the position (CVX_ErrorExit; it does not return).
void code_InternalError(const basicTypes::cursor& position);

} // namespace cvx::compiler::Generation::csTools
