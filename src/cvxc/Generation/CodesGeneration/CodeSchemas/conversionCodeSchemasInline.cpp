// Checked conversions between integral types coded without a run-time conversion routine:
//   - the source's range lies within the target's: the operand alone (one numeric conversion
//     instruction when the sizes differ, both at most 32 bits);
//   - equal sizes (32 bits at most, or 64) and equal signedness: inline tests of the bounds the
//     source can violate, raising the range error only when one is, then the operand (no tests
//     with the range check off). The range-error routines take a word, so a 64-bit value that
//     fails a test is handed to the run time's universal conversion instead, which raises the
//     same error with the value's text.
// The source's range is narrowed where the operand is a variable that a binding saved in the
// schema parameter holds to be a variable plus, minus or times a constant; the narrowed range is
// used only where the operation cannot have wrapped around (its result type holds every value it
// can compute, or the overflow check traps on a native type).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionNumericRanges.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::conversionCodeSchemas {

namespace {

using namespace eTree;
using shp = basicTypes::speciallyHandledPredicates;

const genTools::basisType* basisOf(const eTypeExpression* type) {
  return genTools::_getBasisType_eTypeExpression(type);
}

std::optional<integralRange> boundsOf(const eTerm* term) {
  if (is<eTerm::constant>(term) && is<eLiteral::integral>(as<eTerm::constant>(term).literal)) {
    wideInteger value = wide(as<eLiteral::integral>(as<eTerm::constant>(term).literal).value);
    return integralRange{value, value};
  }
  if (!is<eTerm::location>(term) || eTypeTools::is_BoxedType(eTools::_getType(term))) return std::nullopt;
  return integralRangeOf(eTools::_getType(term));
}

std::optional<rangeOperation> rangeOperationOf(const eTerm* applied) {
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(applied);
  std::optional<shp> special =
      member ? csTools::_tryGetSpeciallyHandledPredicates_eMemberDeclaration(member) : std::nullopt;
  if (special == shp::pluspredicate) return rangeOperation::plus;
  if (special == shp::minuspredicate) return rangeOperation::minus;
  if (special == shp::mulpredicate) return rangeOperation::times;
  return std::nullopt;
}

// Every value of a native type of 32 bits, or of a type of 64 bits (whose arithmetic always traps).
bool trapsOnOverflow(const integralRange& range, const eTypeExpression* type) {
  std::uint32_t size = eTypeTools::_getTypeSize_InMemory(type);
  if (size == 8) return true;
  bool native = (range.low == -(wideInteger(1) << 31) && range.high == (wideInteger(1) << 31) - 1) ||
                (range.low == 0 && range.high == (wideInteger(1) << 32) - 1);
  return size == 4 && native && compilerState::options().isCheckIntegralOverflow();
}

integralRange intersection(const integralRange& a, const integralRange& b) {
  return {std::max(a.low, b.low), std::min(a.high, b.high)};
}

// The range of the operand's values: the declared one, or the one a saved binding narrows it to.
integralRange actualSourceRange(const integralRange& declared, const eTerm* operand,
                                const schemaParameter& parameter) {
  if (!is<eTerm::location>(operand)) return declared;
  const variableInfo* variable = eTools::_getVariableInfo(as<eTerm::location>(operand).where);
  const eTerm* value = variable ? parameter.tryGetSavedBinding(variable) : nullptr;
  if (!value) return declared;
  const auto& application = as<eTerm::termapplication>(value);
  std::optional<rangeOperation> operation = rangeOperationOf(application.applied);
  if (!operation || application.arguments.size() != 2) return declared;
  const eTerm* first = application.arguments[0];
  const eTerm* second = application.arguments[1];
  bool oneVariableOneConstant = (is<eTerm::location>(first) && is<eTerm::constant>(second)) ||
                                (is<eTerm::constant>(first) && is<eTerm::location>(second));
  const eTypeExpression* resultType = eTools::_getType(value);
  if (!oneVariableOneConstant || !resultType) return declared;
  std::optional<integralRange> firstRange = boundsOf(first);
  std::optional<integralRange> secondRange = boundsOf(second);
  std::optional<integralRange> resultRange = integralRangeOf(resultType);
  if (!firstRange.has_value() || !secondRange.has_value() || !resultRange.has_value()) return declared;
  const integralRange result = resultRange.value();
  integralRange computed = rangeOfOperation(*operation, firstRange.value(), secondRange.value());
  // A result beyond its type's range wraps around unless the operation traps.
  if (!computed.within(result) && !trapsOnOverflow(result, resultType)) return declared;
  integralRange narrowed = intersection(intersection(computed, result), declared);
  return narrowed.low <= narrowed.high ? narrowed : declared;
}

// The operand's value, as often as the tests need it: a variable is read again each time, any
// other operand is evaluated once into a temporary.
class operandValue {
public:
  operandValue(const eTerm* operand, const genTools::basisType* basis, schemaParameter& parameter)
      : operand_(operand), basis_(basis), parameter_(parameter) {
    if (is<eTerm::location>(operand) && !eTypeTools::is_BoxedType(eTools::_getType(operand))) return;
    basicCodeSchemas::_code_Term_WithUnBoxIfNeed(operand, parameter);
    copy_ = variables()._createTempVariable(basis->getSize() == cgen::basisType::size::bit_64_size ? 8 : 4);
    virType::code_AssignVar_withoutCursor(basis, copy_);
  }
  ~operandValue() {
    if (copy_) variables().releaseTempVariable(copy_);
  }
  operandValue(const operandValue&) = delete;
  operandValue& operator=(const operandValue&) = delete;
  void code() const {
    if (copy_) return virType::code_Variable(basis_, copy_);
    basicCodeSchemas::_code_Term_WithUnBoxIfNeed(operand_, parameter_);
  }

private:
  const eTerm* operand_;
  const genTools::basisType* basis_;
  schemaParameter& parameter_;
  const eLocation* copy_ = nullptr;
};

bool isWide(const genTools::basisType* basis) {
  return basis->getSize() == cgen::basisType::size::bit_64_size;
}

// The range error for the value: (target's descriptor, value); the routine does not return. A
// 64-bit value goes to the universal conversion, whose result (never made) would go to a
// temporary.
void code_RangeError_integral(const eTypeExpression* target, const eTypeExpression* source,
                              const operandValue& value, const basicTypes::cursor& position) {
  const genTools::basisType* basis = basisOf(target);
  if (isWide(basis)) {
    const eLocation* result = variables()._createTempVariable(8);
    code_UniversalNumericConvertCall(
        position, target, source, [&] { virType::code_VarAddr(result); }, [&] { value.code(); });
    variables().releaseTempVariable(result);
    return;
  }
  value.code();
  cgen::VI_Code_PusParm(basis);
  code_PushTypeDescriptorValue(target);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  runTimeFunctionKind routine =
      basis->getUnifyOperationKind() == cgen::basicTypes::unifyOperationKind::unifyas_unsigned
          ? runTimeFunctionKind::rtf_errorrangeunsigned
          : runTimeFunctionKind::rtf_errorrangesigned;
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(routine),
                                   virType::viCursorOf(position));
}

const cgen::virType::virCVal* boundConstant(wideInteger bound, const genTools::basisType* basis) {
  return virType::_mk_CVal_CompileTimeInt(static_cast<std::int64_t>(bound), basis);
}

// Tests of the bounds the kind names; a value that passes them all goes on after the last label.
void code_CheckIntegralRange(rangeCheckKind kind, const eTypeExpression* target,
                             const eTypeExpression* source, const integralRange& range,
                             const operandValue& value, const basicTypes::cursor& position) {
  const genTools::basisType* basis = basisOf(target);
  cgen::LocalLabel* inRange = cgen::GEN_CreateLocalLabel();
  switch (kind) {
  case rangeCheckKind::rck_nocheck:
    return;
  case rangeCheckKind::rck_lessorequalupperbound:
    value.code();
    virType::code_TestThen_extended(boundConstant(range.high, basis), inRange, virType::compKind::lecomp);
    break;
  case rangeCheckKind::rck_greaterorequallowerbound:
    value.code();
    virType::code_TestThen_extended(boundConstant(range.low, basis), inRange, virType::compKind::gecomp);
    break;
  case rangeCheckKind::rck_fullcheck: {
    cgen::LocalLabel* below = cgen::GEN_CreateLocalLabel();
    value.code();
    virType::code_TestThen_extended(boundConstant(range.low, basis), below, virType::compKind::ltcomp);
    value.code();
    virType::code_TestThen_extended(boundConstant(range.high, basis), inRange, virType::compKind::lecomp);
    cgen::VI_Code_LabelDef(below);
    break;
  }
  }
  code_RangeError_integral(target, source, value, position);
  cgen::VI_Code_LabelDef(inRange);
}

} // namespace

bool tryCodeInlineNumericConvert(const eConversionInfo* info, const eTypeExpression* target,
                                 const eTypeExpression* source, const eTerm* operand,
                                 schemaParameter& parameter) {
  if (eTypeTools::is_BoxedType(source) || eTypeTools::is_BoxedType(target)) return false;
  std::optional<integralRange> declared = integralRangeOf(source);
  std::optional<integralRange> targetRange = integralRangeOf(target);
  if (!declared || !targetRange) return false;
  std::uint32_t sourceSize = eTypeTools::_getTypeSize_InMemory(source);
  std::uint32_t targetSize = eTypeTools::_getTypeSize_InMemory(target);
  integralRange range = actualSourceRange(*declared, operand, parameter);
  if (range.within(*targetRange)) {
    bool word = sourceSize <= 4 && targetSize <= 4;
    if (!word && basisOf(source) != basisOf(target)) return false;
    basicCodeSchemas::_code_Term_WithUnBoxIfNeed(operand, parameter);
    if (basisOf(source) != basisOf(target)) cgen::VI_Code_NumericConvert(basisOf(source), basisOf(target));
    return true;
  }
  if (sourceSize != targetSize || (sourceSize > 4 && sourceSize != 8) ||
      basisOf(source)->getUnifyOperationKind() != basisOf(target)->getUnifyOperationKind())
    return false;
  if (!compilerState::isCheckRange()) {
    basicCodeSchemas::_code_Term_WithUnBoxIfNeed(operand, parameter);
    return true;
  }
  operandValue value(operand, basisOf(source), parameter);
  code_CheckIntegralRange(_getIntegralRangeCheckKind(*targetRange, range), target, source, *targetRange,
                          value, info->_getCursor());
  value.code();
  return true;
}

} // namespace cvx::compiler::Generation::conversionCodeSchemas
