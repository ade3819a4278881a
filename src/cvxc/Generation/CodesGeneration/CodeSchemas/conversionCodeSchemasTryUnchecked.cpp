// Try-conversions and unchecked conversions. A try-conversion between integral types of at most 32
// bits tests the value against the target's bounds inline and fails outside them (a literal is
// decided at compile time, never cut to its low bits); the other conversions cannot fail except the
// numeric ones of other widths, which are not coded yet (c998). An unchecked conversion keeps the
// value's bits: read in the target's size where the sizes differ.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionNumericRanges.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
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

} // namespace

void code_TryConvert(const eConversionInfo* info, const eTypeExpression* target,
                     const eTypeExpression* source, const eTerm* operand, schemaParameter& parameter) {
  if (!eTypeTools::is_NumericType(target)) {
    if (eTypeTools::tryGetInlinedTypeInfo(target) || eTypeTools::tryGetInlinedTypeInfo(source)) {
      notImplementedSchema(operand, u"try-conversion to or from an inline type");
      return cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(0));
    }
    // Interning a string and passing a value unchanged cannot fail.
    return code_Convert(info, target, source, operand, parameter);
  }
  if (isIntegralWord(target) && isIntegralWord(source))
    return code_TryConvertIntegralWord(info, target, source, operand, parameter);
  notImplementedSchema(operand, u"try-conversion of numbers of these types");
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(0));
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
