// + - * and the common path of every two-operand arithmetic operator. The operator's result type
// decides the basis type of the operation, of its constants and of a routine's parameters and
// result. Up to 32 bits and for reals the operation is one instruction carrying the overflow check
// the options ask for (a real division is followed by the kernel's check of the x87 status, which
// raises the exception the processor left pending); integral operations of 64 bits call the run
// time's routines, which trap on overflow whatever the option says. Shortcuts: X + 0, 0 + X,
// X - 0, X * 1 are X; X * 0 is 0 (X is still evaluated when it may raise); X * 2 is X + X.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemasOperands.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemasRoutineTables.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

namespace cvx::compiler::Generation::operationCodeSchemas {

namespace {

using namespace eTree;
using unifyKind = cgen::basicTypes::unifyOperationKind;

// The type written after the operator's arrow decides everything below: the basis type, and
// whether a routine is called. The const_cast is there because the type accessor is called on a
// non-const predicate info.
const eTypeExpression* resultType(const ePredicateInfo* op) {
  return eTools::_getReturnType_arrowType(const_cast<ePredicateInfo*>(op)->_getMayBeNormalizedType());
}

// Judged by the result type alone, never by the operands. The shortcuts and the common path ask
// the same question here, so an operator cannot be taken for 64-bit in one place and for inline in
// another.
bool isI64Operation(const ePredicateInfo* op) {
  return eTypeTools::isIntegralType_withSizeGreaterThanDWORD(resultType(op));
}

void operand(const eTerm* term, schemaParameter& parameter) {
  basicCodeSchemas::_code_Term(term, parameter);
}

// A term whose evaluation can raise nothing and call nothing: a constant, a named constant or a
// variable's value.
bool isWithoutEffect(const eTerm* term) {
  return is<eTerm::constant>(term) || is<eTerm::location>(term) || eTools::_tryGetConstantValue_eTerm(term);
}

// The operands come as callbacks, so their code is produced while the call is being built and not
// before it. The order of the array is the order of the operands, which matters for minus and the
// divisions: left is the value subtracted from or divided. The signedness of the basis type picks
// the routine.
void code_CallI64RuntimeFunction(operationKind kind, const eBaseInfo* info, const genTools::basisType* basis,
                                 csTools::routineArgument left, csTools::routineArgument right) {
  const csTools::routineArgument arguments[] = {left, right};
  csTools::code_CallRoutine_cursor(
      _getI64SupportRoutineKind(kind, basis->getUnifyOperationKind(), info->_getCursor()), arguments,
      info->_getCursor());
  // The result is fetched with the same basis type that chose the routine, so the call ends like
  // an inline operation, with one value on the value stack.
  cgen::VI_Code_GetReturnVal(basis);
}

// Both conditions count: a signed or real type is negated by the unary instruction, and an
// unsigned type of 64 bits does not belong to the inline path.
bool isUnsignedWord(const genTools::basisType* basis) {
  return basis->getUnifyOperationKind() == unifyKind::unifyas_unsigned &&
         basis->getSize() <= cgen::basisType::size::bit_32_size;
}

// -X: of an unsigned word as 0 - X, whose checked form traps for every X but 0.
void code_Negation_inline(const eBaseInfo* info, const ePredicateInfo* op, const eTerm* term,
                          schemaParameter& parameter) {
  const genTools::basisType* basis = _getOperationBasisType(op);
  const genTools::basisType* operandBasis = genTools::_getBasisType_eTerm(term);
  // The operand's own type is asked too: an unsigned X negated into a signed result is still
  // subtracted in the unsigned type, so with the check on, X = 5 gives 0 - 5 and traps, while X =
  // 0 gives 0. When both types are unsigned words, the result's type is used.
  if (isUnsignedWord(basis) || isUnsignedWord(operandBasis)) {
    const genTools::basisType* unsignedBasis = isUnsignedWord(basis) ? basis : operandBasis;
    const eLocation* value = nullptr;
    if (!isCodedWithoutCall(term)) {
      // The operand may call a routine: it is computed before the 0 stands in a register.
      operand(term, parameter);
      // One 32-bit word is enough, since isUnsignedWord admits no wider basis type.
      value = variables()._createDWordTempVariable();
      virType::code_AssignVar_withoutCursor(unsignedBasis, value);
    }
    // The 0 is the left operand and must go on the value stack before X; the other order would
    // compute X - 0.
    cgen::VI_Code_Constant(cgen::VI_MkCVal_DWordWithBasisType(0, unsignedBasis));
    if (value) {
      virType::code_Variable(unsignedBasis, value);
      variables().releaseTempVariable(value);
    } else {
      operand(term, parameter);
    }
    return code_ArithmeticOperation_inline(info->_getCursor(), operationKind::minus, unsignedBasis);
  }
  operand(term, parameter);
  code_ArithmeticOperation_inline(info->_getCursor(), operationKind::unaryminus, basis);
}

// A 64-bit negation is the subtraction 0 - X by the minus routine, for signed and unsigned types
// alike, so no routine for a unary minus is ever asked for here.
void code_Minus_1(const eBaseInfo* info, const ePredicateInfo* op, const eTerm* term,
                  schemaParameter& parameter) {
  if (!isI64Operation(op)) return code_Negation_inline(info, op, term, parameter);
  const genTools::basisType* basis = _getOperationBasisType(op);
  code_CallI64RuntimeFunction(
      operationKind::minus, info, basis,
      [&] { cgen::VI_Code_Constant(virType::_mk_CVal_CompileTimeInt(0, basis)); },
      [&] { operand(term, parameter); });
}

// Leaving out a zero loses no evaluation, as only the zero itself is dropped. When both operands
// are zero the first test wins and the right one is coded.
void code_Plus_2(const eBaseInfo* info, const ePredicateInfo* op, const eTerm* left, const eTerm* right,
                 schemaParameter& parameter) {
  if (eTools::isZero_eTerm(left)) return operand(right, parameter);
  if (eTools::isZero_eTerm(right)) return operand(left, parameter);
  code_ArithmeticOperation_2(operationKind::plus, info, op, left, right, parameter);
}

void code_Minus_2(const eBaseInfo* info, const ePredicateInfo* op, const eTerm* left, const eTerm* right,
                  schemaParameter& parameter) {
  // The 64-bit case is kept out because code_Negation_inline emits inline instructions only. There
  // 0 - X goes on to the common path, which calls the minus routine just as code_Minus_1 does.
  if (eTools::isZero_eTerm(left) && !isI64Operation(op))
    return code_Negation_inline(info, op, right, parameter);
  if (eTools::isZero_eTerm(right)) return operand(left, parameter);
  code_ArithmeticOperation_2(operationKind::minus, info, op, left, right, parameter);
}

// Returns true when the whole product has been coded, and false with nothing emitted, so that the
// caller can still try the other operand or code the plain multiplication.
bool tryOptimizeOperation_Mul(const eBaseInfo* info, const ePredicateInfo* op, const eLiteral* constant,
                              const eTerm* other, schemaParameter& parameter) {
  if (eTools::isZero_eLiteral(constant)) {
    // The product is 0, but an operand that may raise or call is still evaluated.
    if (!isWithoutEffect(other)) {
      operand(other, parameter);
      // Takes the unused value off the value stack; otherwise it would lie beneath the 0 that is
      // the product.
      cgen::VI_Code_ClearTop();
    }
    // The 0 is made in the operator's result type, not in the type of the literal's own term, so
    // the code that uses the product finds the basis type it expects.
    code_ConstantOperand(_getOperationBasisType(op), constant);
    return true;
  }
  if (operandValueIs_One(constant)) {
    operand(other, parameter);
    return true;
  }
  if (operandValueIs_Two(constant)) {
    code_ArithmeticOperation_2(operationKind::plus, info, op, other, other, parameter);
    return true;
  }
  return false;
}

// Only integral literals match: X * 1 is reduced to X, but X * 1.0 is coded as a real
// multiplication.
bool operandValueIs(const eLiteral* literal, std::int32_t wanted) {
  if (!is<eLiteral::integral>(literal)) return false;
  const basicTypes::compileTimeInt_ex& whole = as<eLiteral::integral>(literal).value;
  // The value is held in a signed field, so an unsigned literal with the top bit set reads as
  // negative: 2^64 - 1 is held as -1. Without this test it would be compared as that small
  // negative number.
  if (!whole.isSigned && whole.value < 0) return false; // 2^63 and above
  // A literal that has no 32-bit value gives an empty optional, which counts as no match.
  std::optional<std::int32_t> value = compileTimeIntSupport::_tryCompilerInt2int32(whole.value);
  return value && *value == wanted;
}

} // namespace

// A unary plus emits no operation: its value is the operand's. Any other number of arguments ends
// in an internal error that does not return.
void code_Plus_Operation(const eBaseInfo* info, const ePredicateInfo* op, operands arguments,
                         schemaParameter& parameter) {
  if (arguments.size() == 1) return operand(arguments[0], parameter);
  if (arguments.size() == 2) return code_Plus_2(info, op, arguments[0], arguments[1], parameter);
  illegalOperationArity(info, op);
}

void code_Minus_Operation(const eBaseInfo* info, const ePredicateInfo* op, operands arguments,
                          schemaParameter& parameter) {
  if (arguments.size() == 1) return code_Minus_1(info, op, arguments[0], parameter);
  if (arguments.size() == 2) return code_Minus_2(info, op, arguments[0], arguments[1], parameter);
  illegalOperationArity(info, op);
}

void code_Mul_Operation(const eBaseInfo* info, const ePredicateInfo* op, operands arguments,
                        schemaParameter& parameter) {
  // The error does not return, so both arguments exist when they are indexed below.
  if (arguments.size() != 2) illegalOperationArity(info, op);
  code_Mul_2(info, op, arguments[0], arguments[1], parameter);
}

// A left constant without a shortcut does not end the search: in 3 * 1 the 3 is refused, then the
// 1 on the right reduces the product to the left operand. Constants are looked up by value, so a
// named constant equal to 1 is treated like the literal.
void code_Mul_2(const eBaseInfo* info, const ePredicateInfo* op, const eTerm* left, const eTerm* right,
                schemaParameter& parameter) {
  if (const eLiteral* constant = eTools::_tryGetConstantValue_eTerm(left))
    if (tryOptimizeOperation_Mul(info, op, constant, right, parameter)) return;
  if (const eLiteral* constant = eTools::_tryGetConstantValue_eTerm(right))
    if (tryOptimizeOperation_Mul(info, op, constant, left, parameter)) return;
  code_ArithmeticOperation_2(operationKind::mult, info, op, left, right, parameter);
}

// The shortcuts for + - * end here when none applies. The 64-bit test must come first, since the
// inline path below would code the operation as a single instruction.
void code_ArithmeticOperation_2(operationKind kind, const eBaseInfo* info, const ePredicateInfo* op,
                                const eTerm* left, const eTerm* right, schemaParameter& parameter) {
  const genTools::basisType* basis = _getOperationBasisType(op);
  if (isI64Operation(op))
    return code_CallI64RuntimeFunction(
        kind, info, basis, [&] { operand(left, parameter); }, [&] { operand(right, parameter); });
  code_TwoOperands(left, right, basis, false, parameter);
  code_ArithmeticOperation_inline(info->_getCursor(), kind, basis);
}

void code_ArithmeticOperation_inline(const basicTypes::cursor& position, operationKind kind,
                                     const genTools::basisType* basis) {
  // The overflow option is read for each operation as it is coded, and the cursor goes with the
  // instruction.
  cgen::VI_Code_Operation(kind, basis, compilerState::options().isCheckIntegralOverflow(),
                          virType::viCursorOf(position));
  // A division whose exception the processor leaves pending is raised there and then, also where
  // x87 exceptions are never delivered (an emulator); the routine keeps every register.
  if (kind == operationKind::realdiv)
    cgen::VI_Code_CallRunTimeExtended_cursor(
        runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_checkrealstatus),
        cgen::virType::saveRegistersMode::srm_all, virType::viCursorOf(position));
}

const genTools::basisType* _getOperationBasisType(const ePredicateInfo* op) {
  return genTools::_getBasisType_eTypeExpression(resultType(op));
}

// The literal's kind chooses how the constant is built, while the basis type given by the caller
// fixes its type. A character, string or other literal cannot be an arithmetic operand and is
// reported as an internal error.
void code_ConstantOperand(const genTools::basisType* basis, const eLiteral* literal) {
  if (is<eLiteral::integral>(literal))
    return cgen::VI_Code_Constant(
        virType::_mk_CVal_CompileTimeInt(as<eLiteral::integral>(literal).value.value, basis));
  if (is<eLiteral::float_>(literal))
    return cgen::VI_Code_Constant(cgen::VI_MkCVal_Float8(as<eLiteral::float_>(literal).value, basis));
  messageMgr::internalErrorf(compilerState::programTreeCursor(),
                             u"%s: Illegal operand for arithmetic operation: '%s'", u"code_ConstantOperand",
                             eTools::_literal2Message(literal));
}

bool operandValueIs_One(const eLiteral* literal) {
  return operandValueIs(literal, 1);
}

bool operandValueIs_Two(const eLiteral* literal) {
  return operandValueIs(literal, 2);
}

// The pair of kind and signedness is looked up in the routine table. A pair without an entry stops
// the compilation with an internal error, so callers get a usable routine and need not test the
// result.
runTimeFunctionKind _getI64SupportRoutineKind(operationKind kind, unifyKind unify,
                                              const basicTypes::cursor& position) {
  if (std::optional<runTimeFunctionKind> routine = i64RoutineOf(kind, unify)) return *routine;
  messageMgr::internalErrorf(position, u"%s (%u), %s: Not implemented I64 operation '%u' (%u)",
                             u"operationcodeschemas", static_cast<unsigned>(__LINE__),
                             u"getI64SupportRoutineKind", static_cast<unsigned>(kind),
                             static_cast<unsigned>(unify));
}

} // namespace cvx::compiler::Generation::operationCodeSchemas
