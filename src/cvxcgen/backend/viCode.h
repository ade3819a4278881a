// The virtual-instruction writers: each VI_Code_ function appends one record to the instruction
// buffer (viBuffer.h) for the predicate being generated; the VI_MkCVal_ functions make constant
// operands. A cursor is the packed start position of a source range (line << 12 | column); its line
// is stored only while line-number debug information is on.
#pragma once

#include "cvxcgen/backend/eAddressRange_interface.h"
#include "cvxcgen/backend/generatorSettings.h"
#include "cvxcgen/backend/placeKeeper_interface.h"
#include "cvxcgen/backend/viBuffer.h"
#include "cvxcgen/backend/viRecord.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace cvx::cgen {

using viCursor = uint32_t;

namespace eTree {
enum class eCallingConvention : uint32_t { cc_ravave = 1, cc_c, cc_stdcall, cc_apicall, cc_nocall };
}

void VI_Code_PredEntry(bool ownConvention, uint32_t argumentSize, viCursor cursor);
void VI_Code_PropertyAsFactPredEntry(uint32_t argumentSize, viCursor cursor);
void VI_Code_StartCall(LocalLabel* returnPoint, viCursor cursor);
void VI_Code_Call(TReferedEntity* callee, viCursor cursor);
void VI_Code_Return(bool ownConvention, bool popArguments);
void VI_Code_JmpReturn(bool registersKept);
void VI_Code_PusParm(const basisType_interface* type);
void VI_Code_LabelDef(LocalLabel* label);
void VI_Code_LabelDef_cursor(LocalLabel* label, viCursor cursor);
void VI_Code_StackBack2(LocalLabel* resume, TReferedEntity* routine);
void VI_Code_StackBack2_cursor(LocalLabel* resume, TReferedEntity* routine, viCursor cursor);
void VI_Code_StackBack3(LocalLabel* resume, placeKeeper_interface* cursorVariable, TReferedEntity* routine);
void VI_Code_BackEntry();
void VI_Code_Cut(TReferedEntity* routine);
void VI_Code_Cut_cursor(TReferedEntity* routine, viCursor cursor);
void VI_Code_Fail(TReferedEntity* routine);
void VI_Code_Fail_cursor(TReferedEntity* routine, viCursor cursor);
void VI_Code_IndexAssign(const basisType_interface* type, int32_t offset);
void VI_Code_VarAddr(placeKeeper_interface* variable);
void VI_Code_EffAddr(int32_t offset);
void VI_Code_IndexContent(const basisType_interface* type, int32_t offset);
void VI_Code_TestThen(const virType::virCVal* value, LocalLabel* label, virType::virCompKind kind);
void VI_Code_TestThenFull(const virType::virCVal* value, LocalLabel* label, virType::virCompKind kind,
                          bool keep);
void VI_Code_Jmp(LocalLabel* label);
void VI_Code_ClearTop();
void VI_Code_ProfileName(std::u16string_view name);
void VI_Code_Operation(virType::virOperationKind kind, const basisType_interface* type, bool checkOverflow,
                       viCursor cursor);
void VI_Code_Comp(virType::virCompKind kind, const basisType_interface* type, LocalLabel* label,
                  viCursor cursor);
void VI_Code_CallRunTime(TReferedEntity* routine);
void VI_Code_CallRunTime_cursor(TReferedEntity* routine, viCursor cursor);
void VI_Code_CallRunTimeExtended(TReferedEntity* routine, virType::saveRegistersMode mode);
void VI_Code_CallRunTimeExtended_cursor(TReferedEntity* routine, virType::saveRegistersMode mode,
                                        viCursor cursor);
void VI_Code_VarCall(bool callNotJump, viCursor cursor);
void VI_Code_MkReturnVal(const basisType_interface* type, viCursor cursor);
void VI_Code_GetReturnVal(const basisType_interface* type);
void VI_Code_StackTrap_cursor(LocalLabel* handler, TReferedEntity* routine, viCursor cursor);
void VI_Code_VirtCall(int32_t slotOffset, eTree::eCallingConvention convention, viCursor cursor);
void VI_Code_ProgramCounter(eAddressRange_interface* range, eAddressRange::startOrEndKind kind);
void VI_Code_SaveESP(placeKeeper_interface* variable);
void VI_Code_AdjustESP_AbsoluteValue(uint32_t byteCount);
void VI_Code_AdjustESP_FrameOffset(int32_t frameOffset);
void VI_Code_LocalCut(placeKeeper_interface* mark, TReferedEntity* routine);
void VI_Code_LocalCut_cursor(placeKeeper_interface* mark, TReferedEntity* routine, viCursor cursor);
void VI_Code_FinishParameters();
void VI_Code_FillMemory(const virType::virCVal* value, uint32_t count);
void VI_Code_CheckBacktrackingPresence(TReferedEntity* routine, LocalLabel* label);
void VI_Code_CheckESP(placeKeeper_interface* savedStack, TReferedEntity* errorRoutine);
void VI_Code_LineNo(uint32_t line);
void VI_Code_FrameValue(const basisType_interface* type, int32_t offset, bool relativeToEbp);
void VI_Code_TransferParameter(const basisType_interface* type, int32_t offset);
void VI_Code_TransferParameter_cursor(const basisType_interface* type, int32_t offset, viCursor cursor);
void VI_Code_AvoidStackOptimization();
void VI_Code_LocalSubroutine_Call(LocalLabel* label);
void VI_Code_LocalSubroutine_Entry(LocalLabel* label, placeKeeper_interface* returnAddress);
void VI_Code_LocalSubroutine_Return(placeKeeper_interface* returnAddress);
void VI_Code_JumpTable(TReferedEntity* table);
void VI_Code_CheckBound(TReferedEntity* bounds);
void VI_Code_DefineReferedEntity(TReferedEntity* entity);
void VI_Code_DefineReferedEntity_cursor(TReferedEntity* entity, viCursor cursor);
void VI_Code_SetOrGetTLS(virType::tlsDataAction action);
void VI_Code_MachineInstruction(std::span<const uint8_t> bytes);
void VI_Code_UpdateFrameSize(int32_t bytes);
void VI_Code_NumericConvert(const basisType_interface* from, const basisType_interface* to);

// The line of a cursor while line-number debug information is on, else none.
inline uint32_t viLineOf(viCursor cursor) {
  if (!currentGeneratorFlags().debugLineNumbers) return viNoLine;
  uint32_t line = cursor >> 12;
  return line >= viNoLine ? viNoLine : line;
}

// The writers the code schemas call for nearly every term, inline. A variable's keeper is taken
// as its own class, so that a keeper of a final class counts its binding or use without a virtual
// call; the record holds the keeper as the back end's interface.
// Appends an instruction whose second operand is the variable's keeper; answers its index.
template <class keeper>
uint32_t viAppendForKeeper(viOpcode opcode, uint32_t line, const basisType_interface* type,
                           keeper* variable) {
  static_assert(std::is_base_of_v<placeKeeper_interface, keeper>);
  uint32_t index = viBufferState::theBuffer.count;
  viAppend(opcode, line,
           {reinterpret_cast<uintptr_t>(type),
            reinterpret_cast<uintptr_t>(static_cast<placeKeeper_interface*>(variable)), 0, 0});
  return index;
}
template <class keeper>
void VI_Code_AssignVar(const basisType_interface* type, keeper* variable, viCursor cursor) {
  variable->storeBinding(viAppendForKeeper(viOpcode::assignvar, viLineOf(cursor), type, variable));
}
template <class keeper> void VI_Code_Variable(const basisType_interface* type, keeper* variable) {
  variable->storeUsage(viAppendForKeeper(viOpcode::variable, viNoLine, type, variable));
}
template <class keeper>
void VI_Code_Variable_cursor(const basisType_interface* type, keeper* variable, viCursor cursor) {
  variable->storeUsage(viAppendForKeeper(viOpcode::variable, viLineOf(cursor), type, variable));
}
inline void VI_Code_Constant(const virType::virCVal* value) {
  viAppend(viOpcode::constant, viNoLine, {reinterpret_cast<uintptr_t>(value), 0, 0, 0});
}
inline void VI_Code_Constant_cursor(const virType::virCVal* value, viCursor cursor) {
  viAppend(viOpcode::constant, viLineOf(cursor), {reinterpret_cast<uintptr_t>(value), 0, 0, 0});
}

// Constant operands; they live until VI_ReleaseConstants (GEN_Initiate calls it for a new unit,
// clause generation after each translated predicate).
const virType::virCVal* VI_MkCVal_DWord(uint32_t value);
const virType::virCVal* VI_MkCVal_DWordWithBasisType(uint32_t value, const basisType_interface* type);
const virType::virCVal* VI_MkCVal_Integer(int32_t value);
const virType::virCVal* VI_MkCVal_Char(char16_t unit, const basisType_interface* type);
const virType::virCVal* VI_MkCVal_Float8(double value, const basisType_interface* type);
const virType::virCVal* VI_MkCVal_ReferedEntity(TReferedEntity* entity);
const virType::virCVal* VI_MkCVal_ReferedEntityWithBasisType(TReferedEntity* entity,
                                                             const basisType_interface* type);
const virType::virCVal* VI_MkCVal_ErroneousValue();
// A 64-bit constant (the compiler builds these itself).
const virType::virCVal* VI_MkCVal_Int64(int64_t value, const basisType_interface* type);
void VI_ReleaseConstants();

} // namespace cvx::cgen
