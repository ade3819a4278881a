// The instruction buffer: the virtual instructions of the predicate being generated, in one array
// that starts with room for 512 records and doubles when full. The compiler appends through the
// VI_Code_ writers, has the program translated (GEN_Trans6X) and clears the count for the next.
#pragma once

#include "cvxcgen/backend/viRecord.h"

#include <cstdint>
#include <functional>
#include <span>

namespace cvx::cgen {

void VI_StartAllocation();
void VI_EndAllocation();
// Sets the count to 0 and keeps the records.
void VI_ClearIndex();
// Zeroes the whole capacity and sets the count to 0.
void VI_Clear();
uint32_t VI_GetCurrentIndex();
uint32_t VI_GetCapacity();
// Calls the callback with a copy of each buffered record, in order, and its line.
void VI_DumpAll(const std::function<void(const virtualInstructionRecord& copy, uint32_t line)>& callback);

// The buffered records (the translator reads and rewrites them in place).
std::span<virtualInstructionRecord> viBufferedRecords();
// Appends a zero-operand record with the opcode and line and returns it.
virtualInstructionRecord& viAppend(viOpcode opcode, uint32_t line);
// Appends a record with the opcode, operands and line, each word written once.
void viAppend(viOpcode opcode, uint32_t line, const std::array<uintptr_t, 4>& operand);

} // namespace cvx::cgen
