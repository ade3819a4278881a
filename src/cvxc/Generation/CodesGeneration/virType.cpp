// The virtual-instruction wrappers and intelCode's three encoder wrappers.
#include "cvxc/Generation/CodesGeneration/virType.h"

#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/CodesGeneration/hVirInstrPP.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxcgen/backend/generatorSettings.h"
#include "cvxcgen/backend/viBuffer.h"
#include "cvxcgen/backend/x86Encoder.h"

#include <array>

namespace cvx::compiler::Generation::virType {

using namespace eTree;
using rtf = runTimeFunctionKind;

namespace {
// Looks the entity up through runTimeData() on each call. Cut, local cut, fail and trap take the
// result as it is, while the StackBack wrappers go through _getMayBeOptimizedSpecialFunctionRE,
// which may replace it with null.
TReferedEntity* routine(rtf kind) {
  return runTimeData()._getRunTimeFunctionRE(kind);
}
// The writers read a cursor only for its line, and only with line numbers on: without them the
// location's cursor is not worked out.
cgen::viCursor at(const eLocation* location) {
  // Only code_AssignVar comes through here. The wrappers that are handed a position convert it
  // with viCursorOf whatever this flag says.
  if (!cgen::currentGeneratorFlags().debugLineNumbers) return 0;
  return viCursorOf(eTools::_getCursor_eLocation(location));
}
} // namespace

cgen::viCursor viCursorOf(const basicTypes::cursor& position) {
  return position.start;
}

placeKeeper& _location2placeKeeper(const eLocation* location) {
  return eTools::_getEVariableInfo(location)->_gen_GetPlaceKeeper();
}
// The count goes up before the keeper is returned, so a writer called with the result already
// finds this use included. Call it once per emitted access: a second call for the same instruction
// would count two uses.
placeKeeper& _location2placeKeeper_addUsage(const eLocation* location) {
  placeKeeper& keeper = _location2placeKeeper(location);
  keeper.incrementUseCount();
  return keeper;
}

void code_TestThen(const cgen::virType::virCVal* value, LocalLabel* label) {
  cgen::VI_Code_TestThen(value, label, compKind::eqcomp);
}
// Takes the comparison from the caller, where code_TestThen fixes it to eqcomp. To branch on the
// opposite outcome, pass the kind through _getReversed_virCompKind first.
void code_TestThen_extended(const cgen::virType::virCVal* value, LocalLabel* label, compKind kind) {
  cgen::VI_Code_TestThen(value, label, kind);
}

returnFlags getFlags_returnVI(eCallingConvention convention) {
  // cc_ravave is settled before the stack-adjust question is asked, so the two flags are never
  // both true: cc_ravave gives {true, false}, and any other convention gives {false, x} with x
  // from language_with_adjust_stackOnReturn.
  if (convention == eCallingConvention::cc_ravave) return {true, false};
  return {false, genTools::language_with_adjust_stackOnReturn(convention)};
}

void code_Return(const eMemberDeclaration* member) {
  returnFlags flags = getFlags_returnVI(eTools::_getCallingConvention_eMemberDeclaration(member));
  cgen::VI_Code_Return(flags.isRavave, flags.calleeAdjustsStack);
}
// Passes on only whether the convention is cc_ravave. The stack-adjust flag that code_Return works
// out has no counterpart in this writer's arguments.
void code_JmpReturn(const eMemberDeclaration* member) {
  cgen::VI_Code_JmpReturn(eTools::_getCallingConvention_eMemberDeclaration(member) ==
                          eCallingConvention::cc_ravave);
}

// Null is a regular result here, and the three StackBack wrappers hand it straight to their
// writers. Use it only where the writer accepts an absent routine; the other control instructions
// call routine() directly.
TReferedEntity* _getMayBeOptimizedSpecialFunctionRE(rtf kind) {
  return compilerState::isOptimizeBackTracking() ? nullptr : routine(kind);
}

void code_StackBack_2(LocalLabel* label) {
  cgen::VI_Code_StackBack2(label, _getMayBeOptimizedSpecialFunctionRE(rtf::rtf_stkback_2));
}
void code_StackBack_2_cursor(LocalLabel* label, const basicTypes::cursor& position) {
  cgen::VI_Code_StackBack2_cursor(label, _getMayBeOptimizedSpecialFunctionRE(rtf::rtf_stkback_2),
                                  viCursorOf(position));
}
void code_StackBack_3(LocalLabel* label, const eLocation* location) {
  // The backtrack point refers to a stored location, so it counts as a use, unlike the two
  // StackBack_2 forms, which name no location.
  placeKeeper& keeper = _location2placeKeeper_addUsage(location);
  cgen::VI_Code_StackBack3(label, &keeper, _getMayBeOptimizedSpecialFunctionRE(rtf::rtf_stkback_3));
}
void code_StackTrap_cursor(LocalLabel* label, const basicTypes::cursor& position) {
  // Optimisation changes which routine is called but does not drop it. The choice is therefore
  // made on the kind, before the lookup, and not with _getMayBeOptimizedSpecialFunctionRE.
  rtf kind = compilerState::isOptimizeBackTracking() ? rtf::rtf_traphandler : rtf::rtf_stktrap;
  cgen::VI_Code_StackTrap_cursor(label, routine(kind), viCursorOf(position));
}
void code_Cut() {
  cgen::VI_Code_Cut(routine(rtf::rtf_cut));
}
void code_Cut_cursor(const basicTypes::cursor& position) {
  cgen::VI_Code_Cut_cursor(routine(rtf::rtf_cut), viCursorOf(position));
}
void code_LocalCut(const eLocation* location) {
  // A local cut reads the location that marks how far to cut, so it counts as a use; the plain cut
  // takes no location and counts nothing.
  placeKeeper& keeper = _location2placeKeeper_addUsage(location);
  cgen::VI_Code_LocalCut(&keeper, routine(rtf::rtf_localcut));
}
void code_LocalCut_cursor(const eLocation* location, const basicTypes::cursor& position) {
  placeKeeper& keeper = _location2placeKeeper_addUsage(location);
  cgen::VI_Code_LocalCut_cursor(&keeper, routine(rtf::rtf_localcut), viCursorOf(position));
}
void code_Fail() {
  cgen::VI_Code_Fail(routine(rtf::rtf_fail));
}
void code_Fail_cursor(const basicTypes::cursor& position) {
  cgen::VI_Code_Fail_cursor(routine(rtf::rtf_fail), viCursorOf(position));
}

// The location's variable is its keeper, taken as its own (final) class: the binding is counted
// without a virtual call.
void code_AssignVar(const basisType* type, const eLocation* location) {
  cgen::VI_Code_AssignVar(type, location->info->_getVariableInfo(), at(location));
}
// Uses the uncounted lookup, so a variable that is assigned but never read gains no use from this
// wrapper. The predefined cursor stands in for the location's own position.
void code_AssignVar_withoutCursor(const basisType* type, const eLocation* location) {
  cgen::VI_Code_AssignVar(type, &_location2placeKeeper(location),
                          viCursorOf(basicTypes::_createPredefinedCursor()));
}
// For callers that already hold the keeper and have no tree location. The position comes from the
// caller because a keeper alone does not supply one here.
void code_AssignVar_ByPlaceKeeper(const basicTypes::cursor& position, const basisType* type,
                                  placeKeeper& keeper) {
  cgen::VI_Code_AssignVar(type, &keeper, viCursorOf(position));
}
void code_Variable(const basisType* type, const eLocation* location) {
  cgen::VI_Code_Variable(type, &_location2placeKeeper_addUsage(location));
}
void code_Variable_cursor(const basisType* type, const eLocation* location,
                          const basicTypes::cursor& position) {
  cgen::VI_Code_Variable_cursor(type, &_location2placeKeeper_addUsage(location), viCursorOf(position));
}
void code_Variable_ByInfo(const basisType* type, variableInfo& variable, const basicTypes::cursor* position) {
  // Counted ahead of the branch so that both writers see the use. A null position is allowed and
  // selects the writer without a cursor.
  variable.incrementUseCount();
  if (position)
    cgen::VI_Code_Variable_cursor(type, &variable, viCursorOf(*position));
  else
    cgen::VI_Code_Variable(type, &variable);
}
void code_VarAddr(const eLocation* location) {
  cgen::VI_Code_VarAddr(&_location2placeKeeper_addUsage(location));
}
void code_SaveESP(const eLocation* location) {
  cgen::VI_Code_SaveESP(&_location2placeKeeper_addUsage(location));
}
// Counts a use of its own, as code_SaveESP does: one save and one check of the same location add
// two uses to its keeper.
void code_CheckESP(const eLocation* location, TReferedEntity* errorRoutine) {
  cgen::VI_Code_CheckESP(&_location2placeKeeper_addUsage(location), errorRoutine);
}

void code_ClauseEndMarkInstruction_forDebugger() {
  // On x86 0xCC is the one-byte int3 breakpoint, so control that runs past the body stops there.
  // Static storage keeps the byte alive after this function returns.
  static const std::array<std::uint8_t, 1> breakpoint{0xCC};
  cgen::VI_Code_MachineInstruction(breakpoint);
}

// Gives the logical negation, not the comparison with swapped operands: lecomp becomes gtcomp, not
// gecomp. For 3 and 3 lecomp holds and gtcomp does not. Applying it twice gives back the original
// kind.
compKind _getReversed_virCompKind(compKind kind) {
  switch (kind) {
  case compKind::eqcomp:
    return compKind::necomp;
  case compKind::necomp:
    return compKind::eqcomp;
  case compKind::lecomp:
    return compKind::gtcomp;
  case compKind::gtcomp:
    return compKind::lecomp;
  case compKind::gecomp:
    return compKind::ltcomp;
  case compKind::ltcomp:
    return compKind::gecomp;
  }
  // Reached only by a kind outside the six cases, which comes back unreversed. A kind added to the
  // enumeration needs its own pair of cases above.
  return kind;
}

const cgen::virType::virCVal* _mk_CVal_CompileTimeInt(compileTimeInt value, const basisType* type) {
  // The basis type decides, not the magnitude of the value: 5 with a 64-bit type still becomes an
  // Int64 constant.
  if (type->getSize() == cgen::basisType::size::bit_64_size) return cgen::VI_MkCVal_Int64(value, type);
  // Every other size takes this path and keeps only the low 32 bits, so -1 becomes 0xFFFFFFFF and
  // 0x100000005 becomes 5.
  return cgen::VI_MkCVal_DWordWithBasisType(static_cast<std::uint32_t>(value), type);
}

void dumpPredicateVirtualInstructionAll(ePredicateInfo* predicate, std::uint32_t localStaticSize) {
  // Tested first, so with the log off neither the title is formatted nor the buffer walked.
  if (!log::isOn()) return;
  hVirInstrPP::dumpPredicateTitle(predicate, localStaticSize);
  // Shows what is buffered at the moment of the call, so call it once the predicate's instructions
  // have been written.
  cgen::VI_DumpAll([](const cgen::virtualInstructionRecord& record, std::uint32_t line) {
    hVirInstrPP::dumpVirtualInstruction(record, line);
  });
}

} // namespace cvx::compiler::Generation::virType

namespace cvx::compiler::Generation::intelCode {
using cgen::intelCode::memory_ptr;
// The last operand is fixed to the default memory_ptr, as in codeRI; code that needs a different
// one has to call the cgen encoder itself.
void codeRR(cgen::intelCode::instruction instruction, cgen::intelCode::register_ a,
            cgen::intelCode::register_ b) {
  cgen::codeRR(instruction, a, b, memory_ptr::default_ptr);
}
void codeRE(cgen::intelCode::instruction instruction, cgen::intelCode::register_ r,
            cgen::TReferedEntity* entity) {
  cgen::codeRE(instruction, r, entity, 0);
}
void codeRI(cgen::intelCode::instruction instruction, cgen::intelCode::register_ r, std::int32_t value) {
  cgen::codeRI(instruction, r, value, memory_ptr::default_ptr);
}
} // namespace cvx::compiler::Generation::intelCode
