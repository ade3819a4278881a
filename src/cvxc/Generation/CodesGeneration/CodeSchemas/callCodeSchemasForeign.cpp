// Calls in the foreign conventions and the stack-pointer check around calls.
//
// A foreign call is a machine call: the varying parameters, then the fixed ones, both last to
// first, so the first fixed parameter ends on top; finishparameters; the call. After a cc_c call
// of a callee that comes back once, the caller removes the parameters. Under the stack check the
// stack pointer is saved before a procedure or determ call (not cc_nocall, not through a value)
// and compared after it: a difference raises run-time error 17. After a callee that never comes
// back (failure, erroneous) the stack check places a guard that raises 999.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/generationError.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::callCodeSchemas {

namespace {
using namespace eTree;
using pm = basicTypes::predicateMode;

bool isCheckStackOn() {
  return compilerState::options().isCheckStack();
}
} // namespace

bool isMode_withoutReturn(pm mode) {
  return mode == pm::pm_erroneous || mode == pm::pm_failure;
}

bool isRequiredCheckESP(const ePredicateInfo* predicate, eCallingConvention convention, pm mode) {
  return isCheckStackOn() && convention != eCallingConvention::cc_nocall &&
         (mode == pm::pm_procedure || mode == pm::pm_determ) && predicate &&
         predicate->isStackCheckOnCallRequired();
}

const eLocation* _code_SaveESPValueForCheck_IfNeed(const ePredicateInfo* predicate,
                                                   eCallingConvention convention, pm mode,
                                                   schemaParameter& parameter) {
  if (!isRequiredCheckESP(predicate, convention, mode)) return nullptr;
  const eLocation* location = parameter._getLocation_forCheckESP();
  virType::code_SaveESP(location);
  return location;
}

void code_PostCallCheck_IfNeed(const basicTypes::cursor& position, const eLocation* saved, pm mode) {
  if (saved) {
    virType::code_CheckESP(saved,
                           runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_errorstackcheck));
    return;
  }
  if (isMode_withoutReturn(mode) && isCheckStackOn()) csTools::code_InternalError(position);
}

std::uint32_t _code_PrepareParameters_CallOtherCC(eCallingConvention convention,
                                                  std::span<const genTools::parameterDescr> parameters,
                                                  const genTools::varyingParametersDescr& varying,
                                                  schemaParameter& parameter) {
  std::uint32_t varyingSize = _code_VaryingParameters_IfAny(varying, parameter);
  csTools::code_ParameterList(parameters, genTools::_getByValueCheckFlag(convention), parameter);
  return _calculate_ParametersStackSpaceIfNeed(convention, varyingSize, parameters);
}

std::uint32_t _calculate_ParametersStackSpaceIfNeed(eCallingConvention convention, std::uint32_t varyingSize,
                                                    std::span<const genTools::parameterDescr> parameters) {
  if (convention != eCallingConvention::cc_c) return 0;
  return checkedAdd(csTools::_getFixedParametersSize(parameters, true), varyingSize, "cdecl parameters size");
}

void code_MakeCall_OtherCC(const eMemberDeclaration* member, const eTerm* called,
                           eCallingConvention convention, pm mode, std::uint32_t parametersSize,
                           schemaParameter& parameter) {
  if (auto attributes = genTools::_tryGetVirtCallAttributes(member, called, parameter.implementation())) {
    code_VirtualCall(called, *attributes, convention, mode, parametersSize, parameter);
    return checkStackOptimizationAbility_IfNeed_eMemberDeclaration(member);
  }
  finishParameters_IfNeed(convention);
  // An inherited predicate is reached through the thunk that moves This to its part of the object.
  cgen::TReferedEntity* callee =
      genTools::_getCalledEntityActualRE(member, called, parameter.implementation());
  basicTypes::cursor position =
      parameter.cursorOn() ? eTools::_getCursor_eTerm(called) : basicTypes::_createPredefinedCursor();
  if (isMode_withoutReturn(mode)) {
    parameter.debugScopes().deb_RegisterCodedLineNo_ifLast(position);
    cgen::VI_Code_CallRunTimeExtended_cursor(callee, cgen::virType::saveRegistersMode::srm_none,
                                             virType::viCursorOf(position));
    return;
  }
  parameter.debugScopes().deb_RegisterCodedLineNo_ifLast(position);
  csTools::code_CallRunTime_cursor(callee, position);
  adjustESP_IfNeed(convention, mode, parametersSize);
  checkStackOptimizationAbility_IfNeed_eMemberDeclaration(member);
}

void adjustESP_IfNeed(eCallingConvention convention, pm mode, std::uint32_t parametersSize) {
  if (convention == eCallingConvention::cc_c && mode != pm::pm_multi && mode != pm::pm_nondeterm)
    cgen::VI_Code_AdjustESP_AbsoluteValue(parametersSize);
}

} // namespace cvx::compiler::Generation::callCodeSchemas
