// The end of a final call: the argument stores (computed values first, constants last), the stack
// pointer reset to the lower end of the clause's parameter area, and the jump to the callee, which
// then finds the clause's continuation and saved frame pointer above its own parameters.
//
// Keep-frame: a direct final call whose parameters fill exactly the clause's area, in a clause
// whose body is only that call and bindings of variables to their own parameters, with every
// argument already in its slot or a constant stored into it, leaves the stack pointer as it is:
// with every argument in place the clause sets up no frame and the call is a bare jump.
//
// With profiling, the profiler is told that the clause's predicate is left, just before the jump.
// With full debug information, each variable copied into a slot is recorded with where the
// debugger finds it from its store to the jump.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/finalCallArguments.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eAddressRange.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxc/eTree/variableInfo/variableInfo_deb.h"
#include "cvxcgen/backend/viCode.h"

#include <optional>
#include <vector>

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

// A term whose code is one constant: a literal that is a number, a character or a string (laid in
// read-only data), or a named functor, domain or class predicate (also applied to no arguments).
bool isCodedAsOneConstant(const eTerm* term) {
  if (is<eTerm::termapplication>(term) && as<eTerm::termapplication>(term).arguments.size() == 0)
    term = as<eTerm::termapplication>(term).applied;
  if (is<eTerm::constant>(term)) {
    const eLiteral* literal = as<eTerm::constant>(term).literal;
    return is<eLiteral::integral>(literal) || is<eLiteral::float_>(literal) ||
           is<eLiteral::character>(literal) || is<eLiteral::string>(literal);
  }
  if (!is<eTerm::namedterm>(term)) return false;
  const eMemberDeclaration* member = as<eTerm::namedterm>(term).selector->info->_tryGetMemberDeclaration();
  return member && (is<eMemberDeclaration::functor>(member) || is<eMemberDeclaration::domain>(member) ||
                    (is<eMemberDeclaration::predicate>(member) &&
                     as<eMemberDeclaration::predicate>(member).memberKind == eMemberKind::classmember));
}

// Whether the frame may stay as it is: every argument already in its slot, or a term evaluated
// straight into it. The clause then has no frame of its own (its body is only the call and
// bindings that need no code), so the stack pointer already lies at the lower end of the area. An
// evaluated term must be a single constant: a term built at run time might want a temporary, which
// would give the clause a frame. cm_finalcall when some argument is stored.
std::optional<cm> _keepFrame_FinalCallArgument_list(const std::vector<argumentPlace>& places) {
  cm mode = cm::cm_finalcallkeepframe;
  for (const argumentPlace& place : places) {
    if (place.representation == ar::ar_ready) continue;
    if (place.representation != ar::ar_self || isSpecialLargeType(eTools::_getType(place.term)) ||
        !isCodedAsOneConstant(place.term))
      return std::nullopt;
    mode = cm::cm_finalcall;
  }
  return mode;
}

// Variables whose value was just copied into a parameter slot, with where the debugger finds them
// until the jump; filled while one final call places its arguments, emptied after its jump.
struct aliveOnFinalCall {
  variableInfo_deb* variable;
  variableInfo_deb::extraAddressInfo where;
};
std::vector<aliveOnFinalCall> deb_alivevariableonfinalcall_nd;

// Register codes of the development environment: the frame base, and the stack pointer (a frame
// kept as it is has no frame pointer of its own).
constexpr std::uint32_t frameBaseRegister = 6;
constexpr std::uint32_t stackPointerRegister = 10;

void deb_RegisterVariableOnFinalCall_IfNeed(const eLocation* location, std::int32_t offset,
                                            std::uint32_t registerCode, schemaParameter& parameter) {
  variableInfo_deb* variable = csTools::_deb_TryGetVariableDebugInfo(location);
  if (!variable) return;
  for (const aliveOnFinalCall& alive : deb_alivevariableonfinalcall_nd)
    if (alive.variable == variable) return;
  eAddressRange* range = eAddressRange::_new();
  parameter.debugScopes().markAddressRange(range, cgen::eAddressRange::startOrEndKind::startkind);
  deb_alivevariableonfinalcall_nd.push_back({variable, {offset, range, registerCode}});
}

// The argument's variables leave their scopes here and are found in the slot until the jump.
void deb_HandleVariablesOnFinalCall(const eLocation* location, const std::vector<const eLocation*>& sameAs,
                                    std::int32_t offset, std::uint32_t registerCode,
                                    schemaParameter& parameter) {
  parameter.debugScopes().unregisterVariableBinding_inCurrentScope(location);
  for (const eLocation* same : sameAs) parameter.debugScopes().unregisterVariableBinding_inCurrentScope(same);
  std::int32_t found = registerCode == stackPointerRegister ? offset + 4 : offset;
  deb_RegisterVariableOnFinalCall_IfNeed(location, found, registerCode, parameter);
  for (const eLocation* same : sameAs)
    deb_RegisterVariableOnFinalCall_IfNeed(same, found, registerCode, parameter);
}

// Emits the store of one argument that is not a constant; gives the location whose variables the
// debugger follows to the slot.
const eLocation* _transferFinalCallArgument(const argumentPlace& place, schemaParameter& parameter) {
  const eLocation* followed = nullptr;
  switch (place.representation) {
  case ar::ar_variable:
    followed = place.location;
    [[fallthrough]];
  case ar::ar_tempvariable:
    virType::code_Variable(place.basis, place.location);
    break;
  case ar::ar_self:
    basicCodeSchemas::_code_Term(place.term, parameter);
    break;
  case ar::ar_address:
    basicCodeSchemas::code_Location(place.location, parameter);
    if (eTools::is_VariableLocation(place.location))
      eTools::_getVariableInfo(place.location)->incrementUseCount();
    followed = place.location;
    break;
  case ar::ar_ready:
    return place.location;
  case ar::ar_constant:
    return nullptr;
  }
  cgen::VI_Code_TransferParameter(place.basis, place.offset);
  return followed;
}

// The stores: every computed value in list order, then the constants.
void placeFinalCallArgumentAll(const std::vector<argumentPlace>& places, const eTerm* called, bool keepFrame,
                               schemaParameter& parameter) {
  bool full = compilerState::isDebugFull();
  deb_alivevariableonfinalcall_nd.clear(); // nothing of a final call whose coding was cut short
  if (full) csTools::code_StartCursor_eTerm(called);
  if (places.empty()) return;
  schemaParameter::cursorGuard cursors(parameter, false);
  for (const argumentPlace& place : places) {
    const eLocation* followed = _transferFinalCallArgument(place, parameter);
    if (!full || !followed) continue;
    std::uint32_t registerCode =
        keepFrame && place.representation == ar::ar_ready ? stackPointerRegister : frameBaseRegister;
    deb_HandleVariablesOnFinalCall(followed, place.sameAs, place.offset, registerCode, parameter);
  }
  for (const argumentPlace& place : places)
    if (place.representation == ar::ar_constant) {
      cgen::VI_Code_Constant(place.constant);
      cgen::VI_Code_TransferParameter(place.basis, place.offset);
    }
}

// With profiling, the profiler learns that the clause's predicate is left: its entry address is
// pushed and the routine removes it.
void code_ProfilingForFinalCall_IfNeed(const schemaParameter& parameter) {
  eClauseInfo* clause = parameter.clauseInfo();
  if (!compilerState::isProfile() || !clause->canBeProfiled()) return;
  ePredicateInfo* predicate =
      genTools::_getActualPredicateInfoForClause(clause->_getMemberDeclaration(), parameter.implementation());
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntity(predicate->gen_GetReferedEntity()));
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  cgen::VI_Code_CallRunTimeExtended(
      runTimeData()._getRunTimeFunctionRE(runTimeFunctionKind::rtf_profilercall7),
      cgen::virType::saveRegistersMode::srm_none);
}

} // namespace

cm _code_ImmediateFinalCall(lastCall mode, std::uint32_t size, const std::vector<argumentPlace>& places,
                            const eMemberDeclaration* member, const eTerm* called,
                            schemaParameter& parameter) {
  cm ordinary = mode == lastCall::tailcall ? cm::cm_tailcall : cm::cm_finalcall;
  if (auto virtualCall = genTools::_tryGetVirtCallAttributes(member, called, parameter.implementation())) {
    placeFinalCallArgumentAll(places, called, false, parameter);
    cgen::VI_Code_AdjustESP_FrameOffset(-static_cast<std::int32_t>(size));
    code_ProfilingForFinalCall_IfNeed(parameter);
    // The object is the callee's first argument, now in the first slot: its table gives the entry,
    // and the jump through it keeps the clause's continuation.
    const genTools::basisType* address = genTools::_getBasisType_Address();
    cgen::VI_Code_FrameValue(address, -4, true);
    cgen::VI_Code_IndexContent(address, virtualCall->tableOffset);
    csTools::code_VirtualCall(static_cast<std::int32_t>(virtualCall->slot * 4), eCallingConvention::cc_ravave,
                              eTools::_getCursor_eTerm(called));
    return ordinary;
  }
  if (mode == lastCall::finalcall && size == parameter.argumentsSize() &&
      keepFrame_ClauseBody(eTools::_tryGetTermInfo(called), parameter.clause()->body))
    if (std::optional<cm> kept = _keepFrame_FinalCallArgument_list(places)) {
      placeFinalCallArgumentAll(places, called, true, parameter);
      code_ProfilingForFinalCall_IfNeed(parameter);
      callCodeSchemas::code_DirectRavaveCall(member, called, parameter);
      return *kept;
    }
  placeFinalCallArgumentAll(places, called, false, parameter);
  cgen::VI_Code_AdjustESP_FrameOffset(-static_cast<std::int32_t>(size));
  code_ProfilingForFinalCall_IfNeed(parameter);
  callCodeSchemas::code_DirectRavaveCall(member, called, parameter);
  return ordinary;
}

void deb_UnregisterAliveVariablesAfterFinalCall(schemaParameter& parameter) {
  if (!compilerState::isDebugFull()) return;
  for (const aliveOnFinalCall& alive : deb_alivevariableonfinalcall_nd) {
    parameter.debugScopes().markAddressRange(alive.where.range, cgen::eAddressRange::startOrEndKind::endkind);
    alive.variable->extraAddressInfoOnFinalCallOpt(alive.where);
  }
  deb_alivevariableonfinalcall_nd.clear();
}

} // namespace cvx::compiler::Generation::finalCallCodeSchemas
