// The two operands of a comparison or an operation onto the value stack, left below right. A value
// on the stack lives in a register that a run-time call clobbers, so when the right operand's code
// may call a routine (an expression, a string copied to the heap, a conversion), the left value
// waits in a temporary meanwhile.
#pragma once

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::Generation {
class schemaParameter;
}

namespace cvx::compiler::Generation::operationCodeSchemas {

// The term's code is a constant or a variable's value: it calls nothing.
bool isCodedWithoutCall(const eTree::eTerm* term);
// `unbox`: operands of a boxed type are unboxed (comparisons); `basis` is the left value's.
void code_TwoOperands(const eTree::eTerm* left, const eTree::eTerm* right, const genTools::basisType* basis,
                      bool unbox, schemaParameter& parameter);

} // namespace cvx::compiler::Generation::operationCodeSchemas
