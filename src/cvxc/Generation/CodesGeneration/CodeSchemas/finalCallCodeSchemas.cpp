// Tail and final calls: the last call of a clause that hands the clause's own continuation to the
// callee, so that the callee returns straight to the clause's caller.
//
// final call:  <temporaries of the arguments that need them>; <each argument not in its slot into
//              the callee's slot of the clause's parameter area>; esp := ebp - P; jmp callee
// tail call:   if no backtrack point is newer than the frame (fs:[0x14] above ebp) jmp Final;
//              push [ebp+4]; push [ebp]; <parameters>; jmp callee; Final: <final call>
// The frame-preserving call of the tail call leaves the frame, which the points still use, on the
// stack, and gives the callee the clause's continuation and saved frame pointer.
//
// Only calls that can be coded safely this way are: both sides in the own convention, no return
// value, no varying arguments, a parameter area of the callee no larger than the clause's (so that
// the slots written never reach the clause's temporaries), input arguments, and output arguments
// (also inside compound flows) whose place outlives the frame (an output parameter of the clause,
// or a component of a term).
// Every other call is a normal call, which is always correct. The argument places are worked out
// in finalCallArgumentPlaces, the stores and the jump in finalCallEmission.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/finalCallCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/finalCallArguments.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/viCode.h"

#include <vector>

namespace cvx::compiler::Generation::finalCallCodeSchemas {

namespace {

using namespace eTree;
using cm = basicTypes::continuedMode;
using lastCall = eApplicationInfo::lastCallOptimizationMode;

bool isNoType(const eTypeExpression* type) {
  return !type || is<eTypeExpression::notypeexpression>(type);
}

std::uint32_t parameterSize(const genTools::parameterDescr& descriptor) {
  return eTypeTools::_getTypeSize_InParameters(descriptor.type, descriptor.flow, false);
}

// An input argument; an output argument whose place outlives the frame: a component of a term, or
// an output parameter of the clause (or a variable that is the same as one), whose place the
// clause's caller supplied. A local variable's place goes with the frame. A compound flow holds
// when the functor's arguments hold with their sub-flows; a term that is no application holds with
// a single sub-flow, and is passed as its value otherwise.
bool is_ArgumentOkForOptimizedCall(const eTerm* argument, const eFlow* flow,
                                   const schemaParameter& parameter) {
  if (is<eFlow::input>(flow)) return true;
  if (is<eFlow::output>(flow)) {
    if (!is<eTerm::location>(argument)) return false;
    const eLocation* location = as<eTerm::location>(argument).where;
    return is<eLocation::functorcomponent>(location) ||
           csTools::isOutputArgumentLocation(location, parameter) ||
           csTools::isVariableSameAsOutputArgument(location, parameter);
  }
  eList<eFlow> components = as<eFlow::compound>(flow).components;
  if (is<eTerm::termapplication>(argument)) {
    eList<eTerm> arguments = as<eTerm::termapplication>(argument).arguments;
    if (arguments.size() != components.size()) return false;
    for (std::uint32_t i = 0; i < arguments.size(); ++i)
      if (!is_ArgumentOkForOptimizedCall(arguments[i], components[i], parameter)) return false;
    return true;
  }
  return components.size() != 1 || is_ArgumentOkForOptimizedCall(argument, components[0], parameter);
}

bool is_OptimizedCall(const eMemberDeclaration* member, const genTools::call_Attributes& attributes,
                      const schemaParameter& parameter) {
  const genTools::calledTypeProperties& clause = parameter.properties();
  if (csTools::isModeWithoutReturn(attributes.arrowTypeInfo->_getMode())) return false;
  if (clause.callingConvention() != eCallingConvention::cc_ravave ||
      attributes.arrowTypeInfo->_getCallingConvention() != eCallingConvention::cc_ravave)
    return false;
  if (attributes.varyingParameters.present || clause.hasEllipsis()) return false;
  if (!isNoType(clause.returnType) || !isNoType(attributes.returnType)) return false;
  // An object predicate's object is its first argument, which a virtual final call reads back from
  // the callee's first slot to find the table.
  if (eTools::is_ObjectMember(member) &&
      (attributes.fixedParameters.empty() || parameterSize(attributes.fixedParameters[0]) != 4))
    return false;
  for (const genTools::parameterDescr& descriptor : attributes.fixedParameters)
    if (!is_ArgumentOkForOptimizedCall(descriptor.argument, descriptor.flow, parameter)) return false;
  return csTools::_getCallParametersSize(attributes, false) <= parameter.argumentsSize();
}

cm _code_FinalCall(lastCall mode, const eMemberDeclaration* member, const eTerm* called,
                   const genTools::call_Attributes& attributes, schemaParameter& parameter) {
  std::uint32_t size = csTools::_getCallParametersSize(attributes, false);
  bool allocationMode = _getFinalCallArgumentPlaceAllocationMode(mode, size, attributes, parameter);
  std::size_t inPlace = _getInPlaceFixedArguments(attributes, parameter);
  std::vector<argumentPlace> places =
      _mk_FinalCallArgumentPlaceList(allocationMode, attributes, inPlace, parameter);
  cm result = _code_ImmediateFinalCall(mode, size, places, member, called, parameter);
  deb_UnregisterAliveVariablesAfterFinalCall(parameter);
  for (const argumentPlace& place : places) releaseTempVariable_ifNeed(place);
  return result;
}

void code_TailCall(const eMemberDeclaration* member, const eTerm* called,
                   const genTools::call_Attributes& attributes, schemaParameter& parameter) {
  csTools::code_StartCursor_eTerm(called);
  cgen::LocalLabel* noPoints = cgen::GEN_CreateLocalLabel();
  cgen::VI_Code_CheckBacktrackingPresence(nullptr, noPoints);
  const genTools::basisType* address = genTools::_getBasisType_Address();
  cgen::VI_Code_FrameValue(address, 4, true);
  cgen::VI_Code_PusParm(address);
  cgen::VI_Code_FrameValue(address, 0, true);
  cgen::VI_Code_PusParm(address);
  csTools::code_ParameterList(attributes.fixedParameters, false, parameter);
  callCodeSchemas::code_NormalCall_Ravave(member, called, parameter);
  cgen::VI_Code_LabelDef(noPoints);
}

} // namespace

// The recorded mode when the call may use it, decided once per call site.
std::optional<lastCall> _tryCalculateOptimizedCallMode(eApplicationInfo* info,
                                                       const eMemberDeclaration* member,
                                                       const genTools::call_Attributes& attributes,
                                                       const schemaParameter& parameter) {
  if (!info) return std::nullopt;
  std::optional<lastCall> mode = info->_tryGetLastCallOptimizationMode();
  if (!mode) return std::nullopt;
  if (info->gen_IsCalculated()) return mode;
  info->gen_IsCalculated(true);
  if (compilerState::isOptimizeFinal() && is_OptimizedCall(member, attributes, parameter)) return mode;
  info->gen_RemoveLastCallOptimizationMode();
  return std::nullopt;
}

std::optional<cm> _tryCode_MemberOptimized(eApplicationInfo* info, const eMemberDeclaration* member,
                                           const eTerm* called, const genTools::call_Attributes& attributes,
                                           schemaParameter& parameter) {
  std::optional<lastCall> mode = _tryCalculateOptimizedCallMode(info, member, attributes, parameter);
  if (!mode) return std::nullopt;
  if (*mode == lastCall::tailcall) code_TailCall(member, called, attributes, parameter);
  return _code_FinalCall(*mode, member, called, attributes, parameter);
}

} // namespace cvx::compiler::Generation::finalCallCodeSchemas
