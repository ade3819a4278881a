// Conversions with a polymorphic type (a type variable, or an object type with type arguments):
// the actual types are known only from the type libraries the conversion carries, so the value
// goes to the run time's general conversion:
//   generalConversion(target library, source library, value, boxing mode, raise, result address)
// The boxing mode tells which sides are references: bit 0 the result (a target of a type variable
// or a box), bit 1 the value (a source of such a type). An unboxed source wider than a word is
// passed by the address of a copy, so the routine's single value word is always one word. An
// unchecked conversion is the operand alone; an object conversion that does not depend on the type
// arguments is an ordinary object conversion.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/viCode.h"

#include <stdexcept>

namespace cvx::compiler::Generation::conversionCodeSchemas {

namespace {

using namespace eTree;

constexpr std::uint32_t addressSize = 4;

const genTools::basisType* addressBasis() {
  return genTools::_getBasisType_Address();
}

const eTerm* requiredLibrary(const eTerm* library, const char* which) {
  if (!library)
    throw std::runtime_error(std::string("error r333: The term 'core::none' cannot be matched with the term "
                                         "'core::some(") +
                             which + ")'");
  return library;
}

// Parameter 3: a reference as it is; an unboxed value of a word as it is; a wider one by the
// address of a copy of its bytes (released by the caller after the call).
const eLocation* code_GeneralConvert_pushValue(bool sourceBoxed, const eTypeExpression* source,
                                               const eTerm* operand, schemaParameter& parameter) {
  basicCodeSchemas::_code_Term(operand, parameter);
  if (sourceBoxed) {
    cgen::VI_Code_PusParm(addressBasis());
    return nullptr;
  }
  const genTools::basisType* basis = genTools::_getBasisType_eTypeExpression(source);
  if (_getTempVariableAlignedSize(source) <= addressSize) {
    cgen::VI_Code_PusParm(basis);
    return nullptr;
  }
  const eLocation* copy = variables()._createTempVariable(_getTempVariableAlignedSize(source));
  virType::code_AssignVar_withoutCursor(basis, copy);
  virType::code_VarAddr(copy);
  cgen::VI_Code_PusParm(addressBasis());
  return copy;
}

void sourceTypeLibrary2stackTop(const eConversionInfo* info, schemaParameter& parameter) {
  const eTerm* library = requiredLibrary(info->sourceTypeLibraryOpt(), "SourceTL_term");
  if (is<eTerm::location>(library))
    return basicCodeSchemas::code_Location_WithBasisType(as<eTerm::location>(library).where, addressBasis(),
                                                         parameter);
  basicCodeSchemas::_code_Term(library, parameter);
}

} // namespace

bool _get_isBoxedType(const eTypeExpression* type) {
  return eTypeTools::_tryGetTypeVariable(type) != nullptr || eTypeTools::is_BoxedType(type);
}

std::uint32_t _getBoxingMode_generalConvert(bool targetBoxed, bool sourceBoxed) {
  if (!targetBoxed) return 2;
  return sourceBoxed ? 3 : 1;
}

void code_GeneralConvert(const eConversionInfo* info, const eTypeExpression* target,
                         const eTypeExpression* source, const eTerm* operand, schemaParameter& parameter) {
  const eTerm* targetLibrary = requiredLibrary(info->targetTypeLibraryOpt(), "TargetTL_term");
  requiredLibrary(info->sourceTypeLibraryOpt(), "SourceTL_term");
  bool targetBoxed = _get_isBoxedType(target);
  bool sourceBoxed = _get_isBoxedType(source);
  // 6: the result's address.
  const eLocation* result =
      variables()._createTempVariable(targetBoxed ? addressSize : _getTempVariableAlignedSize(target));
  virType::code_VarAddr(result);
  cgen::VI_Code_PusParm(addressBasis());
  // 5 and 4: raise or fail, and the boxing mode.
  code_IsErrorFlagValue(info);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Functor());
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(_getBoxingMode_generalConvert(targetBoxed, sourceBoxed)));
  cgen::VI_Code_PusParm(genTools::_getBasisType_DWord());
  // 3, 2 and 1: the value and both type libraries.
  const eLocation* copy = code_GeneralConvert_pushValue(sourceBoxed, source, operand, parameter);
  sourceTypeLibrary2stackTop(info, parameter);
  cgen::VI_Code_PusParm(addressBasis());
  basicCodeSchemas::_code_Term(targetLibrary, parameter);
  cgen::VI_Code_PusParm(addressBasis());
  cgen::VI_Code_CallRunTime_cursor(
      runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_generalconvert),
      virType::viCursorOf(info->_getCursor()));
  if (copy) variables().releaseTempVariable(copy);
  csTools::code_TargetLocation_maybeWithRelease(
      nullptr, targetBoxed ? addressBasis() : genTools::_getBasisType_eTypeExpression(target), result);
}

void code_ConversionOperation_polymorphicTypes(const eConversionInfo* info, const eTypeExpression* target,
                                               const eTypeExpression* source, const eTerm* operand,
                                               schemaParameter& parameter) {
  if (info->getConversionKind() == conversionKind::ck_unchecked) return code_NoConversion(operand, parameter);
  if (eInterfaceDefinition* interface = eTypeTools::_tryGetInterface_eTypeExpression(target))
    if (eScope* scope = eTypeTools::_tryGetScope_eTypeExpression(source))
      if (tryCodeObjectConversion_asNotPolymorphic(info, interface, target, scope, source, operand,
                                                   parameter))
        return;
  code_GeneralConvert(info, target, source, operand, parameter);
}

} // namespace cvx::compiler::Generation::conversionCodeSchemas
