// / div quot mod rem and ^. A division whose result is its dividend emits no division: X / 1,
// X div 1, X quot 1, and 0 divided by a non-zero constant. 0 ^ Y is 0 for a constant Y above 0,
// X ^ 1 is X and X ^ 2 is X * X; every other power calls the run time's power routine of the
// result's signedness and size, with a signed integral exponent first converted to `unsigned` by
// the checked run-time conversion (a negative exponent is its range error).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemasRoutineTables.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"

namespace cvx::compiler::Generation::operationCodeSchemas {

namespace {

using namespace eTree;
using unifyKind = cgen::basicTypes::unifyOperationKind;

// A constant known to be an integer above 0 (or a real above 0.0).
bool isPositiveConstant(const eLiteral* literal) {
  if (!literal) return false;
  if (is<eLiteral::integral>(literal)) {
    const basicTypes::compileTimeInt_ex& value = as<eLiteral::integral>(literal).value;
    return value.isSigned ? value.value > 0 : value.value != 0;
  }
  if (is<eLiteral::float_>(literal)) return as<eLiteral::float_>(literal).value > 0.0;
  return false;
}

bool isNonZeroConstant(const eLiteral* literal) {
  return literal && (is<eLiteral::integral>(literal) || is<eLiteral::float_>(literal)) &&
         !eTools::isZero_eLiteral(literal);
}

bool isEqualToDividend(operationKind kind, const eTerm* dividend, const eTerm* divisor) {
  // 0 / Y is 0 only when Y cannot be 0: a zero divisor must still raise its error.
  if (eTools::isZero_eTerm(dividend)) return isNonZeroConstant(eTools::_tryGetConstantValue_eTerm(divisor));
  if (kind == operationKind::intmod || kind == operationKind::intrem) return false;
  const eLiteral* literal = eTools::_tryGetConstantValue_eTerm(divisor);
  return literal && operandValueIs_One(literal);
}

void code_PushRightOperand_forPowFunction(const genTools::basisType* baseBasis, const eTerm* exponent,
                                          schemaParameter& parameter) {
  const genTools::basisType* exponentBasis = genTools::_getBasisType_eTerm(exponent);
  if (exponentBasis->getUnifyOperationKind() == unifyKind::unifyas_signed &&
      baseBasis->getUnifyOperationKind() != unifyKind::unifyas_real) {
    conversionCodeSchemas::code_ConvertToUnsigned(exponent, parameter);
    return cgen::VI_Code_PusParm(genTools::_createBasisType__Integral(32, false));
  }
  basicCodeSchemas::_code_Term(exponent, parameter);
  cgen::VI_Code_PusParm(exponentBasis);
}

void code_Call2PowFunction_withCheck(const eBaseInfo* info, const ePredicateInfo* op, const eTerm* base,
                                     const eTerm* exponent, schemaParameter& parameter) {
  const genTools::basisType* baseBasis = genTools::_getBasisType_eTerm(base);
  const genTools::basisType* basis = _getOperationBasisType(op);
  runTimeFunctionKind routine =
      _get_PowerFunctionKind(info->_getCursor(), basis->getUnifyOperationKind(), basis->getSize());
  code_PushRightOperand_forPowFunction(baseBasis, exponent, parameter);
  basicCodeSchemas::_code_Term(base, parameter);
  cgen::VI_Code_PusParm(baseBasis);
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(routine),
                                   virType::viCursorOf(info->_getCursor()));
  cgen::VI_Code_GetReturnVal(basis);
}

void code_Pow_Operation2(const eBaseInfo* info, const ePredicateInfo* op, const eTerm* base,
                         const eTerm* exponent, schemaParameter& parameter) {
  const eLiteral* exponentValue = eTools::_tryGetConstantValue_eTerm(exponent);
  // 0 ^ 0 is 1 and 0 ^ -1 an error, as the run time computes them: only a positive exponent gives 0.
  if (eTools::isZero_eTerm(base) && isPositiveConstant(exponentValue))
    return code_ConstantOperand(_getOperationBasisType(op), eTools::_tryGetConstantValue_eTerm(base));
  if (exponentValue && operandValueIs_One(exponentValue))
    return (void)basicCodeSchemas::_code_Term(base, parameter);
  if (exponentValue && operandValueIs_Two(exponentValue)) return code_Mul_2(info, op, base, base, parameter);
  code_Call2PowFunction_withCheck(info, op, base, exponent, parameter);
}

} // namespace

void code_DivisionLike_Operation(operationKind kind, const eBaseInfo* info, const ePredicateInfo* op,
                                 operands arguments, schemaParameter& parameter) {
  if (arguments.size() != 2) illegalOperationArity(info, op);
  if (isEqualToDividend(kind, arguments[0], arguments[1]))
    return (void)basicCodeSchemas::_code_Term(arguments[0], parameter);
  code_ArithmeticOperation_2(kind, info, op, arguments[0], arguments[1], parameter);
}

void code_Pow_Operation(const eBaseInfo* info, const ePredicateInfo* op, operands arguments,
                        schemaParameter& parameter) {
  if (arguments.size() != 2) illegalOperationArity(info, op);
  code_Pow_Operation2(info, op, arguments[0], arguments[1], parameter);
}

runTimeFunctionKind _get_PowerFunctionKind(const basicTypes::cursor& position, unifyKind unify,
                                           cgen::basisType::size size) {
  if (std::optional<runTimeFunctionKind> routine = powerRoutineOf(unify, size)) return *routine;
  messageMgr::internalErrorf(position, u"%s: Illegal unify kind '%u'",
                             u"operationCodeSchemas::get_PowerFunctionKind", static_cast<unsigned>(unify));
}

} // namespace cvx::compiler::Generation::operationCodeSchemas
