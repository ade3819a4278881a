// Two operands onto the value stack, the left one kept in a temporary across a call.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemasOperands.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::Generation::operationCodeSchemas {

namespace {

using namespace eTree;

// Size of the temporary that a value of this basis needs; a size not listed, 32 bits among them,
// takes 4 bytes.
std::uint32_t bytesOf(const genTools::basisType* basis) {
  switch (basis->getSize()) {
  case cgen::basisType::size::bit_8_size:
    return 1;
  case cgen::basisType::size::bit_16_size:
    return 2;
  case cgen::basisType::size::bit_64_size:
    return 8;
  case cgen::basisType::size::bit_80_size:
    return 10;
  default:
    return 4;
  }
}

void code(const eTerm* term, bool unbox, schemaParameter& parameter) {
  if (unbox)
    basicCodeSchemas::_code_Term_WithUnBoxIfNeed(term, parameter);
  else
    basicCodeSchemas::_code_Term(term, parameter);
}

} // namespace

bool isCodedWithoutCall(const eTerm* term) {
  // Tested before the term's form, since even a plain variable of a boxed type may need a
  // conversion that calls a routine.
  if (eTypeTools::is_BoxedType(eTools::_getType(term))) return false;
  if (is<eTerm::location>(term)) return true;
  if (!is<eTerm::constant>(term)) return false;
  // Strings and binaries may be copied to the heap.
  auto kind = static_cast<eLiteral::Kind>(as<eTerm::constant>(term).literal->kind);
  return kind == eLiteral::Kind::integral || kind == eLiteral::Kind::float_ ||
         kind == eLiteral::Kind::character;
}

// For `A < 5` the constant calls nothing, so both values go straight onto the stack. For `A < B +
// 1` the right side is an expression, so A is stored in a temporary before that code runs.
void code_TwoOperands(const eTerm* left, const eTerm* right, const genTools::basisType* basis, bool unbox,
                      schemaParameter& parameter) {
  code(left, unbox, parameter);
  if (isCodedWithoutCall(right)) return code(right, unbox, parameter);
  const eLocation* leftValue = variables()._createTempVariable(bytesOf(basis));
  virType::code_AssignVar_withoutCursor(basis, leftValue);
  code(right, unbox, parameter);
  // The right value is stored as well, so that both can be loaded again in the required order,
  // left first.
  const eLocation* rightValue = variables()._createTempVariable(bytesOf(basis));
  virType::code_AssignVar_withoutCursor(basis, rightValue);
  virType::code_Variable(basis, leftValue);
  virType::code_Variable(basis, rightValue);
  // Released only after both loads, so that neither slot can be reused while its value is still
  // needed.
  variables().releaseTempVariable(leftValue);
  variables().releaseTempVariable(rightValue);
}

} // namespace cvx::compiler::Generation::operationCodeSchemas
