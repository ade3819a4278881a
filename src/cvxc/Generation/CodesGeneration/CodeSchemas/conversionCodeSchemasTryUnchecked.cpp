// Try-conversions and unchecked conversions. A try-conversion between integral types of at most 32
// bits tests the value against the target's bounds inline and fails outside them (a literal is
// decided at compile time, never cut to its low bits). The other numeric ones and those to or from
// an inline type run the checked conversion inside a trap frame whose handler fails, so any
// run-time error the conversion raises makes it fail; the rest cannot fail and are the checked
// conversion. An unchecked conversion keeps the value's bits: read in the target's size where the
// sizes differ.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionNumericRanges.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation::conversionCodeSchemas {

namespace {

using namespace eTree;
using compKind = cgen::virType::virCompKind;

const genTools::basisType* basisOf(const eTypeExpression* type) {
  return genTools::_getBasisType_eTypeExpression(type);
}

bool isIntegralWord(const eTypeExpression* type) {
  return eTypeTools::is_IntegralType(type) && !eTypeTools::is_BoxedType(type) &&
         eTypeTools::_getTypeSize_InMemory(type) <= 4;
}

// Goes on when `value kind bound` holds for the value in the location, fails otherwise.
void code_BoundTest(const eLocation* value, const genTools::basisType* basis, wideInteger bound,
                    compKind kind, cgen::LocalLabel* failLabel) {
  virType::code_Variable(basis, value);
  const auto* constant = virType::_mk_CVal_CompileTimeInt(static_cast<std::int64_t>(bound), basis);
  if (failLabel)
    return virType::code_TestThen_extended(constant, failLabel, virType::_getReversed_virCompKind(kind));
  cgen::LocalLabel* holds = cgen::GEN_CreateLocalLabel();
  virType::code_TestThen_extended(constant, holds, kind);
  virType::code_Fail();
  cgen::VI_Code_LabelDef(holds);
}

void code_TryConvertIntegralWord(const eConversionInfo* info, const eTypeExpression* target,
                                 const eTypeExpression* source, const eTerm* operand,
                                 schemaParameter& parameter) {
  integralRange to = *integralRangeOf(target);
  integralRange from = *integralRangeOf(source);
  cgen::LocalLabel* failLabel = csTools::_getFailCallKind(info, parameter);
  if (const eLiteral* literal = eTools::_tryGetConstantValue_eTerm(operand)) {
    if (is<eLiteral::integral>(literal)) {
      const basicTypes::compileTimeInt_ex& value = as<eLiteral::integral>(literal).value;
      if (to.contains(value))
        return cgen::VI_Code_Constant(virType::_mk_CVal_CompileTimeInt(value.value, basisOf(target)));
      csTools::code_DoFail(failLabel);
      return cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(0)); // the value no run reaches
    }
  }
  const genTools::basisType* basis = basisOf(source);
  basicCodeSchemas::_code_Term(operand, parameter);
  const eLocation* value = variables()._createDWordTempVariable();
  virType::code_AssignVar_withoutCursor(basis, value);
  if (to.low > from.high || to.high < from.low) {
    csTools::code_DoFail(failLabel); // no value of the source fits
  } else {
    if (to.low > from.low) code_BoundTest(value, basis, to.low, compKind::gecomp, failLabel);
    if (to.high < from.high) code_BoundTest(value, basis, to.high, compKind::lecomp, failLabel);
  }
  virType::code_Variable(basis, value);
  variables().releaseTempVariable(value);
  if (basis != basisOf(target)) cgen::VI_Code_NumericConvert(basis, basisOf(target));
}

// The basis type and the size of the value the checked conversion leaves: a boxed or inline value
// is the address of its block.
const genTools::basisType* resultBasisOf(const eTypeExpression* target) {
  if (eTypeTools::is_BoxedType(target) || eTypeTools::tryGetInlinedTypeInfo(target))
    return genTools::_getBasisType_Address();
  return basisOf(target);
}
std::uint32_t resultSizeOf(const eTypeExpression* target) {
  if (eTypeTools::is_BoxedType(target) || eTypeTools::tryGetInlinedTypeInfo(target)) return 4;
  return _getTempVariableAlignedSize(target);
}

// The checked conversion inside a trap frame: an error it raises resumes at the handler, which
// fails to the newest backtrack point older than the trap. On success the value waits in a
// temporary while the trap top is restored and the local cut drops the trap frame and whatever
// backtrack points the conversion left, so no value stands on the stack at the jump, the handler
// or the join.
void code_TryConvertTrapped(const eConversionInfo* info, const eTypeExpression* target,
                            const eTypeExpression* source, const eTerm* operand, schemaParameter& parameter) {
  basicTypes::cursor position = info->_getCursor();
  const eLocation* trapTop = variables()._createAddressTempVariable();
  csTools::code_SaveTrapTop(trapTop);
  const eLocation* stackMark = variables()._createAddressTempVariable();
  virType::code_SaveESP(stackMark);
  cgen::LocalLabel* handler = cgen::GEN_CreateLocalLabel();
  virType::code_StackTrap_cursor(handler, position);
  code_Convert(info, target, source, operand, parameter);
  const genTools::basisType* basis = resultBasisOf(target);
  const eLocation* result = variables()._createTempVariable(resultSizeOf(target));
  virType::code_AssignVar_withoutCursor(basis, result);
  basicCodeSchemas::code_RemoveInternalBackTrackPoint(trapTop, nullptr, stackMark);
  cgen::LocalLabel* done = cgen::GEN_CreateLocalLabel();
  cgen::VI_Code_Jmp(done);
  cgen::VI_Code_LabelDef(handler);
  cgen::VI_Code_BackEntry();
  virType::code_Fail_cursor(position);
  cgen::VI_Code_LabelDef(done);
  csTools::code_TargetLocation_maybeWithRelease(nullptr, basis, result);
  variables().releaseTempVariable(trapTop);
  variables().releaseTempVariable(stackMark);
}

} // namespace

void code_TryConvert(const eConversionInfo* info, const eTypeExpression* target,
                     const eTypeExpression* source, const eTerm* operand, schemaParameter& parameter) {
  bool inlineType = eTypeTools::tryGetInlinedTypeInfo(target) || eTypeTools::tryGetInlinedTypeInfo(source);
  if (!eTypeTools::is_NumericType(target) && !inlineType)
    return code_Convert(info, target, source, operand, parameter); // interning a text or the value as it is
  if (isIntegralWord(target) && isIntegralWord(source))
    return code_TryConvertIntegralWord(info, target, source, operand, parameter);
  code_TryConvertTrapped(info, target, source, operand, parameter);
}

void code_UncheckedConvert(const eConversionInfo*, const eTypeExpression* target,
                           const eTypeExpression* source, const eTerm* operand, schemaParameter& parameter) {
  if (eTypeTools::tryGetInlinedTypeInfo(target) || eTypeTools::tryGetInlinedTypeInfo(source))
    return code_UncheckedConvertInlineType(target, source, operand, parameter);
  const eTypeExpression* boxed = eTypeTools::_tryGetOriginalBoxedType(source);
  const eTypeExpression* effective =
      boxed && eTypeTools::isNumericType_withSizeGreaterThanDWORD(boxed) ? boxed : source;
  bool floatWord = eTypeTools::isFloat4Type(source) || eTypeTools::isFloat4Type(target);
  if (eTypeTools::_getTypeSize_InStack(target) == eTypeTools::_getTypeSize_InStack(effective)) {
    // The same bits; a real32 and a word exchange them through memory.
    if (is<eTerm::location>(operand) && floatWord && effective == source)
      return basicCodeSchemas::code_Location_WithBasisType(as<eTerm::location>(operand).where,
                                                           basisOf(target), parameter);
    basicCodeSchemas::_code_Term_WithUnBoxIfNeed(operand, parameter);
    return;
  }
  if (eTypeTools::is_FloatingPointType(target) && eTypeTools::is_FloatingPointType(source) &&
      eTypeTools::_getTypeSize_InMemory(target) == eTypeTools::_getTypeSize_InMemory(source))
    return (void)basicCodeSchemas::_code_Term_WithUnBoxIfNeed(operand, parameter);
  if (is<eTerm::location>(operand))
    return basicCodeSchemas::code_Location_WithBasisType(as<eTerm::location>(operand).where, basisOf(target),
                                                         parameter);
  basicCodeSchemas::_code_Term_WithUnBoxIfNeed(operand, parameter);
  const eLocation* bits = variables()._createTempVariable(
      std::max(eTypeTools::_getTypeSize_InStack(source), eTypeTools::_getTypeSize_InStack(target)));
  virType::code_AssignVar_withoutCursor(basisOf(effective), bits);
  virType::code_Variable(basisOf(target), bits);
  variables().releaseTempVariable(bits);
}

} // namespace cvx::compiler::Generation::conversionCodeSchemas
