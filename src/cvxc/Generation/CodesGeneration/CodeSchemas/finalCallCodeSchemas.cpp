// Tail and final calls: the last call of a clause that hands the clause's own continuation to the
// callee, so that the callee returns straight to the clause's caller.
//
// final call:  <each argument not in its slot into a temporary>; <each temporary into the callee's
//              slot of the clause's parameter area>; esp := ebp - P; jmp callee
// tail call:   if no backtrack point is newer than the frame (fs:[0x14] above ebp) jmp Final;
//              push [ebp+4]; push [ebp]; <parameters>; jmp callee; Final: <final call>
// The frame-preserving call of the tail call leaves the frame, which the points still use, on the
// stack, and gives the callee the clause's continuation and saved frame pointer.
//
// Only calls that can be coded safely this way are: both sides in the own convention, no return
// value, no varying arguments, input arguments only, and a parameter area of the
// callee no larger than the clause's, so that the slots written never reach the clause's
// temporaries. Every other call is a normal call, which is always correct. The leading arguments
// that are the clause's own parameters at the same positions stay where they are; the slots are
// counted by the arguments' real sizes (an 8-byte value takes 8). Every other argument is
// evaluated into a temporary before the first slot is written, so no write overwrites a value
// still to be read.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/finalCallCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/compiler/compilerState/compilerState.h"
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

// Whether the call passes the clause's head argument `head` at its own position.
bool isSameArgument(const eTerm* passed, const eTerm* head) {
  if (!is<eTerm::location>(passed) || !is<eTerm::location>(head)) return false;
  const eLocation* a = as<eTerm::location>(passed).where;
  const eLocation* b = as<eTerm::location>(head).where;
  return is<eLocation::argument>(a) && is<eLocation::argument>(b) &&
         as<eLocation::argument>(a).index == as<eLocation::argument>(b).index;
}

bool isNoType(const eTypeExpression* type) {
  return !type || is<eTypeExpression::notypeexpression>(type);
}

std::uint32_t parameterSize(const genTools::parameterDescr& descriptor) {
  return eTypeTools::_getTypeSize_InParameters(descriptor.type, descriptor.flow, false);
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
    if (!is<eFlow::input>(descriptor.flow)) return false;
  return csTools::_getCallParametersSize(attributes, false) <= parameter.argumentsSize();
}

// The number of leading arguments that are the clause's own parameters at the same positions.
std::size_t inPlaceArguments(const genTools::call_Attributes& attributes, const schemaParameter& parameter) {
  eList<eTerm> clauseArguments = parameter.clause()->arguments;
  std::size_t count = 0;
  while (count < attributes.fixedParameters.size() && count < clauseArguments.size() &&
         isSameArgument(attributes.fixedParameters[count].argument, clauseArguments[count]) &&
         is<eFlow::input>(parameter.properties().flows[count]))
    ++count;
  return count;
}

struct place {
  const eLocation* temporary;
  const genTools::basisType* basis;
  std::int32_t offset;
};

cm _code_FinalCall(lastCall mode, const eMemberDeclaration* member, const eTerm* called,
                   const genTools::call_Attributes& attributes, schemaParameter& parameter) {
  const std::vector<genTools::parameterDescr>& arguments = attributes.fixedParameters;
  std::uint32_t size = csTools::_getCallParametersSize(attributes, false);
  std::size_t ready = inPlaceArguments(attributes, parameter);
  std::int64_t offset = 0;
  for (std::size_t i = 0; i < ready; ++i) offset -= parameterSize(arguments[i]);
  std::vector<place> places;
  {
    schemaParameter::cursorGuard cursors(parameter, false);
    for (std::size_t i = ready; i < arguments.size(); ++i) {
      const genTools::parameterDescr& descriptor = arguments[i];
      std::uint32_t bytes = parameterSize(descriptor);
      offset -= bytes;
      const eLocation* temporary = variables()._createTypedTempVariable(
          bytes, csTools::_getParameterType(descriptor.argument, descriptor.type));
      basicCodeSchemas::_code_Expression(temporary, descriptor.argument, parameter);
      places.push_back(
          {temporary, csTools::_getBasisType_Parameter(descriptor.argument, descriptor.type, descriptor.flow),
           static_cast<std::int32_t>(offset)});
    }
  }
  for (const place& p : places) {
    virType::code_Variable(p.basis, p.temporary);
    cgen::VI_Code_TransferParameter(p.basis, p.offset);
  }
  cgen::VI_Code_AdjustESP_FrameOffset(-static_cast<std::int32_t>(size));
  if (auto virtualCall = genTools::_tryGetVirtCallAttributes(member, called, parameter.implementation())) {
    // The object is the callee's first argument, already in the first slot: its table gives the
    // entry, and the jump through it keeps the clause's continuation.
    const genTools::basisType* address = genTools::_getBasisType_Address();
    cgen::VI_Code_FrameValue(address, -4, true);
    cgen::VI_Code_IndexContent(address, virtualCall->tableOffset);
    csTools::code_VirtualCall(static_cast<std::int32_t>(virtualCall->slot * 4), eCallingConvention::cc_ravave,
                              eTools::_getCursor_eTerm(called));
  } else {
    callCodeSchemas::code_DirectRavaveCall(member, called, parameter);
  }
  for (const place& p : places) variables().releaseTempVariable(p.temporary);
  return mode == lastCall::tailcall ? cm::cm_tailcall : cm::cm_finalcall;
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
