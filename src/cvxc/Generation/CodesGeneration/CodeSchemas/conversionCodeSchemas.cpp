// Conversion terms, by the first row that holds:
//   1 a superfluous conversion: the operand alone (an object moved to the target's view);
//   2 a polymorphic source or target: the run time's general conversion (conversionCodeSchemasGeneral.cpp);
//   3 unchecked: the same bits, read in the target's size where the sizes differ;
//   4 from the universal type: the run time's conversion from `any`, checked or trying;
//   5 to an interface: the object conversions (conversionCodeSchemasObjects.cpp);
//   6 try: a numeric conversion that fails where the checked one raises its range error;
//   7 checked: numbers inline or through the run time's range-checking conversions, symbols
//     interned, inline types (conversionCodeSchemasInlineTypes.cpp), any other the operand unchanged.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation::conversionCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;

const eLocation* sizedTemporary(const eTypeExpression* type) {
  return variables()._createTempVariable(_getTempVariableAlignedSize(type));
}

// The conversion of a value of the universal type: checked raises, try fails.
void code_CheckedConversion_fromUniversalType(eConversionInfo* info, const eTypeExpression* target,
                                              const eTerm* operand, schemaParameter& parameter) {
  basicTypes::cursor position = info->_getCursor();
  if (eTypeTools::is_NumericType(target)) {
    const eLocation* result = sizedTemporary(target);
    const csTools::routineArgument arguments[] = {
        [&] { code_PushTypeDescriptorValue(target); },
        [&] { basicCodeSchemas::_code_Term(operand, parameter); },
        [&] { code_IsErrorFlagValue(info); },
        [&] { virType::code_VarAddr(result); },
    };
    csTools::code_CallRoutine_cursor(rtf::rtf_convertfromuniversaltype2numerictype, arguments, position);
    csTools::code_TargetLocation_maybeWithRelease(nullptr, genTools::_getBasisType_eTypeExpression(target),
                                                  result);
    return;
  }
  const eTerm* library = info->targetTypeLibraryOpt();
  if (!library)
    messageMgr::internalErrorf(position, u"%s: Unexpected type library term '%s'",
                               u"code_TypeLibraryAndPush_withCheck", std::u16string(u"none"));
  const csTools::routineArgument arguments[] = {
      [&] { termCodeSchemas::code_TypeLibrary(nullptr, library, parameter); },
      [&] { basicCodeSchemas::_code_Term(operand, parameter); },
      [&] { code_IsErrorFlagValue(info); },
  };
  csTools::code_CallRoutine_cursor(rtf::rtf_convertfromuniversaltype, arguments, position);
  cgen::VI_Code_GetReturnVal(genTools::_getBasisType_eTypeExpression(target));
}

void code_SymbolConvert(const eConversionInfo* info, const eTerm* operand, schemaParameter& parameter) {
  const csTools::routineArgument arguments[] = {[&] { basicCodeSchemas::_code_Term(operand, parameter); }};
  csTools::code_CallRoutine_cursor(rtf::rtf_insertsymbol, arguments, info->_getCursor());
  cgen::VI_Code_GetReturnVal(genTools::_getBasisType_Address());
}

void code_CheckedConvert(const eConversionInfo* info, const eTypeExpression* target,
                         const eTypeExpression* source, const eTerm* operand, schemaParameter& parameter) {
  if (eTypeTools::is_NumericType(target))
    return code_NumericConvert(info, target, source, operand, parameter);
  if (eTypeTools::is_SymbolType(target)) return code_SymbolConvert(info, operand, parameter);
  if (eTypeTools::tryGetInlinedTypeInfo(target) || eTypeTools::tryGetInlinedTypeInfo(source))
    return code_ConvertToOrFromInlineType(target, source, operand, parameter);
  code_NoConversion(operand, parameter);
}

void code_ConversionOperation_ex(eConversionInfo* info, const eTypeExpression* target,
                                 const eTypeExpression* source, const eTerm* operand,
                                 schemaParameter& parameter) {
  conversionKind kind = info->getConversionKind();
  if (eTypeTools::isConversionWithPolymorphicType(source, target))
    return code_ConversionOperation_polymorphicTypes(info, target, source, operand, parameter);
  if (kind != conversionKind::ck_unchecked && !eTypeTools::is_UniversalType(source))
    if (eInterfaceDefinition* interface = eTypeTools::_tryGetInterface_eTypeExpression(target)) {
      eScope* sourceScope = eTypeTools::_tryGetScope_eTypeExpression(source);
      if (!sourceScope)
        messageMgr::internalErrorf(info->_getCursor(), u"%s: Illegal object type: '%s'",
                                   u"genTools::getObjectScope_eTypeExpression",
                                   eTools::_term2Message(operand));
      return code_ObjectConvert(info, interface, sourceScope, operand, parameter);
    }
  if (kind == conversionKind::ck_unchecked)
    return code_UncheckedConvert(info, target, source, operand, parameter);
  if (eTypeTools::is_UniversalType(source))
    return code_CheckedConversion_fromUniversalType(info, target, operand, parameter);
  if (kind == conversionKind::ck_try) return code_TryConvert(info, target, source, operand, parameter);
  code_CheckedConvert(info, target, source, operand, parameter);
}

} // namespace

void code_Convert(const eConversionInfo* info, const eTypeExpression* target, const eTypeExpression* source,
                  const eTerm* operand, schemaParameter& parameter) {
  code_CheckedConvert(info, target, source, operand, parameter);
}

void code_IsErrorFlagValue(const eConversionInfo* info) {
  cgen::VI_Code_Constant(
      cgen::VI_MkCVal_DWord(info->getConversionKind() == conversionKind::ck_checked ? 2 : 1));
}

void code_NoConversion(const eTerm* operand, schemaParameter& parameter) {
  basicCodeSchemas::_code_Term(operand, parameter);
}

void code_ConversionOperation(const eTerm* term, schemaParameter& parameter) {
  const auto& conversion = as<eTerm::conversionoperation>(term);
  if (conversion.info->isSuperfluousConversion()) {
    // A written conversion to a supported interface is superfluous because the implicit one
    // would take place; the reference must still move to that interface's view.
    if (eInterfaceDefinition* interface = eTypeTools::_tryGetInterface_eTypeExpression(conversion.type))
      if (eScope* source = eTypeTools::_tryGetScope_eTypeExpression(eTools::_getType(conversion.term)))
        return code_SuperfluousObjectConvert(conversion.info, interface, source, conversion.term, parameter);
    basicCodeSchemas::_code_Term_WithUnBoxIfNeed(conversion.term, parameter);
    return;
  }
  code_ConversionOperation_ex(conversion.info, conversion.type, eTools::_getType(conversion.term),
                              conversion.term, parameter);
}

} // namespace cvx::compiler::Generation::conversionCodeSchemas
