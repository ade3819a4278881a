// The end of a final call: the argument stores (computed values first, constants last), the stack
// pointer reset to the lower end of the clause's parameter area, and the jump to the callee, which
// then finds the clause's continuation and saved frame pointer above its own parameters.
//
// Keep-frame: a direct final call whose parameters fill exactly the clause's area, in a clause
// whose body is only that call and bindings of variables to their own parameters, with every
// argument already in its slot, leaves the stack untouched: the clause sets up no frame and the
// call is a bare jump.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/finalCallArguments.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/compiler/compilerState/compilerState.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxcgen/backend/viCode.h"

namespace cvx::compiler::Generation::finalCallCodeSchemas {

namespace {

using namespace eTree;
using cm = basicTypes::continuedMode;
using lastCall = eApplicationInfo::lastCallOptimizationMode;
using ar = argumentRepresentation;

// The body is only the call (the very term being coded) and bindings of variables to the clause
// parameters they are the same as.
bool keepFrame_ClauseBody(const eFormulaInfo* call, const eTerm* body) {
  if (is<eTerm::termapplication>(body))
    return call && eTools::_tryGetTermInfo(as<eTerm::termapplication>(body).applied) == call;
  if (is<eTerm::andterm>(body))
    return keepFrame_ClauseBody(call, as<eTerm::andterm>(body).left) &&
           keepFrame_ClauseBody(call, as<eTerm::andterm>(body).right);
  if (!is<eTerm::bind>(body)) return false;
  const auto& binding = as<eTerm::bind>(body);
  if (!eTools::is_VariableLocation(binding.where) || !is<eTerm::location>(binding.value)) return false;
  const eLocation* value = as<eTerm::location>(binding.value).where;
  if (!is<eLocation::argument>(value)) return false;
  const variableInfo* variable = eTools::_getVariableInfo(binding.where);
  const eLocation* sameAs = variable ? variable->_tryGetSameAsLocation() : nullptr;
  return sameAs && is<eLocation::argument>(sameAs) &&
         as<eLocation::argument>(sameAs).index == as<eLocation::argument>(value).index;
}

bool allReady(const std::vector<argumentPlace>& places) {
  for (const argumentPlace& place : places)
    if (place.representation != ar::ar_ready) return false;
  return true;
}

void transferArgument(const argumentPlace& place, const schemaParameter& parameter) {
  switch (place.representation) {
  case ar::ar_variable:
  case ar::ar_tempvariable:
    virType::code_Variable(place.basis, place.location);
    break;
  case ar::ar_address:
    basicCodeSchemas::code_Location(place.location, parameter);
    if (eTools::is_VariableLocation(place.location))
      eTools::_getVariableInfo(place.location)->incrementUseCount();
    break;
  case ar::ar_ready:
  case ar::ar_constant:
    return;
  }
  cgen::VI_Code_TransferParameter(place.basis, place.offset);
}

void placeFinalCallArgumentAll(const std::vector<argumentPlace>& places, const eTerm* called,
                               const schemaParameter& parameter) {
  if (compilerState::isDebugFull()) csTools::code_StartCursor_eTerm(called);
  for (const argumentPlace& place : places) transferArgument(place, parameter);
  for (const argumentPlace& place : places)
    if (place.representation == ar::ar_constant) {
      cgen::VI_Code_Constant(place.constant);
      cgen::VI_Code_TransferParameter(place.basis, place.offset);
    }
}

} // namespace

cm _code_ImmediateFinalCall(lastCall mode, std::uint32_t size, const std::vector<argumentPlace>& places,
                            const eMemberDeclaration* member, const eTerm* called,
                            schemaParameter& parameter) {
  if (auto virtualCall = genTools::_tryGetVirtCallAttributes(member, called, parameter.implementation())) {
    placeFinalCallArgumentAll(places, called, parameter);
    cgen::VI_Code_AdjustESP_FrameOffset(-static_cast<std::int32_t>(size));
    // The object is the callee's first argument, now in the first slot: its table gives the entry,
    // and the jump through it keeps the clause's continuation.
    const genTools::basisType* address = genTools::_getBasisType_Address();
    cgen::VI_Code_FrameValue(address, -4, true);
    cgen::VI_Code_IndexContent(address, virtualCall->tableOffset);
    csTools::code_VirtualCall(static_cast<std::int32_t>(virtualCall->slot * 4), eCallingConvention::cc_ravave,
                              eTools::_getCursor_eTerm(called));
    return mode == lastCall::tailcall ? cm::cm_tailcall : cm::cm_finalcall;
  }
  if (mode == lastCall::finalcall && size == parameter.argumentsSize() && allReady(places) &&
      keepFrame_ClauseBody(eTools::_tryGetTermInfo(called), parameter.clause()->body)) {
    placeFinalCallArgumentAll(places, called, parameter);
    callCodeSchemas::code_DirectRavaveCall(member, called, parameter);
    return cm::cm_finalcallkeepframe;
  }
  placeFinalCallArgumentAll(places, called, parameter);
  cgen::VI_Code_AdjustESP_FrameOffset(-static_cast<std::int32_t>(size));
  callCodeSchemas::code_DirectRavaveCall(member, called, parameter);
  return mode == lastCall::tailcall ? cm::cm_tailcall : cm::cm_finalcall;
}

} // namespace cvx::compiler::Generation::finalCallCodeSchemas
