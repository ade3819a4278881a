// virType: the compiler's face of the back end's virtual-instruction writers. The wrappers decide
// what the writers cannot: which run-time routine a control instruction calls (and whether
// back-tracking optimisation drops it), the flags of a return by calling convention, which place
// keeper a semantic-tree location stands for and whether the access counts as a use. The code
// schemas call these or the VI_Code_ writers directly. intelCode's three wrappers add the fixed
// last operand for the generator of whole predicates.
#pragma once

#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/basicTypes/compileTimeInt.h"
#include "cvxc/eTree/eTree.h"
#include "cvxcgen/backend/intelCode.h"
#include "cvxcgen/backend/viCode.h"

#include <cstdint>

namespace cvx::compiler {
class placeKeeper;
class variableInfo;
} // namespace cvx::compiler

namespace cvx::compiler::Generation::virType {

using basisType = cgen::basisType_interface;
using cgen::LocalLabel;
using cgen::TReferedEntity;
using compKind = cgen::virType::virCompKind;

// The packed start of a cursor, as the writers take it.
cgen::viCursor viCursorOf(const basicTypes::cursor& position);
// The location's place keeper; `_addUsage` counts a use first.
placeKeeper& _location2placeKeeper(const eTree::eLocation* location);
placeKeeper& _location2placeKeeper_addUsage(const eTree::eLocation* location);

void code_TestThen(const cgen::virType::virCVal* value, LocalLabel* label);
void code_TestThen_extended(const cgen::virType::virCVal* value, LocalLabel* label, compKind kind);
// return(isRavave, calleeAdjustsStack) by the member's calling convention.
void code_Return(const eTree::eMemberDeclaration* member);
void code_JmpReturn(const eTree::eMemberDeclaration* member);
// The backtrack points carry no routine under back-tracking optimisation.
void code_StackBack_2(LocalLabel* label);
void code_StackBack_2_cursor(LocalLabel* label, const basicTypes::cursor& position);
void code_StackBack_3(LocalLabel* label, const eTree::eLocation* location);
// The trap handler routine under back-tracking optimisation, the trap routine otherwise.
void code_StackTrap_cursor(LocalLabel* label, const basicTypes::cursor& position);
void code_Cut();
void code_Cut_cursor(const basicTypes::cursor& position);
void code_LocalCut(const eTree::eLocation* location);
void code_LocalCut_cursor(const eTree::eLocation* location, const basicTypes::cursor& position);
void code_Fail();
void code_Fail_cursor(const basicTypes::cursor& position);
// Assignments do not count a use.
void code_AssignVar(const basisType* type, const eTree::eLocation* location);
void code_AssignVar_withoutCursor(const basisType* type, const eTree::eLocation* location);
void code_AssignVar_ByPlaceKeeper(const basicTypes::cursor& position, const basisType* type,
                                  placeKeeper& keeper);
// Reads count a use.
void code_Variable(const basisType* type, const eTree::eLocation* location);
void code_Variable_cursor(const basisType* type, const eTree::eLocation* location,
                          const basicTypes::cursor& position);
void code_Variable_ByInfo(const basisType* type, variableInfo& variable, const basicTypes::cursor* position);
void code_VarAddr(const eTree::eLocation* location);
void code_SaveESP(const eTree::eLocation* location);
void code_CheckESP(const eTree::eLocation* location, TReferedEntity* routine);
// The machine-code byte 0xCC after a body that never returns, for the debugger.
void code_ClauseEndMarkInstruction_forDebugger();

struct returnFlags {
  bool isRavave;
  bool calleeAdjustsStack;
};
returnFlags getFlags_returnVI(eTree::eCallingConvention convention);
// The routine of the kind, or null under back-tracking optimisation.
TReferedEntity* _getMayBeOptimizedSpecialFunctionRE(runTimeFunctionKind kind);
compKind _getReversed_virCompKind(compKind kind);
// intg with the low 32 bits of the value, or intg64 with the whole value for a 64-bit basis type.
const cgen::virType::virCVal* _mk_CVal_CompileTimeInt(compileTimeInt value, const basisType* type);
// With the diagnostic log on: the predicate's title and one line per buffered instruction.
void dumpPredicateVirtualInstructionAll(eTree::ePredicateInfo* predicate, std::uint32_t localStaticSize);

} // namespace cvx::compiler::Generation::virType

namespace cvx::compiler::Generation::intelCode {
void codeRR(cgen::intelCode::instruction instruction, cgen::intelCode::register_ a,
            cgen::intelCode::register_ b);
void codeRE(cgen::intelCode::instruction instruction, cgen::intelCode::register_ r,
            cgen::TReferedEntity* entity);
void codeRI(cgen::intelCode::instruction instruction, cgen::intelCode::register_ r, std::int32_t value);
} // namespace cvx::compiler::Generation::intelCode
