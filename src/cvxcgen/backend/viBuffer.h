// The instruction buffer: the virtual instructions of the predicate being generated, in one array
// that starts with room for 512 records and doubles when full. The compiler appends through the
// VI_Code_ writers, has the program translated (GEN_Trans6X) and clears the count for the next.
#pragma once

#include "cvxcgen/backend/viRecord.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace cvx::cgen {

void VI_StartAllocation();
void VI_EndAllocation();
// Sets the count to 0 and keeps the records.
void VI_ClearIndex();
// Sets the count to 0: the records are gone (none past the count is ever read), their memory kept.
void VI_Clear();
uint32_t VI_GetCurrentIndex();
uint32_t VI_GetCapacity();
// Calls the callback with a copy of each buffered record, in order, and its line.
void VI_DumpAll(const std::function<void(const virtualInstructionRecord& copy, uint32_t line)>& callback);

// The buffered records (the translator reads and rewrites them in place).
std::span<virtualInstructionRecord> viBufferedRecords();

// The buffer itself, here only so that an append is written inline into each writer: a call
// would take the operands through memory, and reading them back stalls on the stores just made.
namespace viBufferState {
struct instructionBuffer {
  static constexpr uint32_t initialCapacity = 512;
  std::vector<virtualInstructionRecord> records = std::vector<virtualInstructionRecord>(initialCapacity);
  // The records' place and number, kept beside the vector so that an append reads two words.
  virtualInstructionRecord* data = records.data();
  uint32_t capacity = initialCapacity;
  uint32_t count = 0;
};

// One buffer for the run, made before main (no static initialiser appends instructions): every
// appended instruction reaches it without a guard of first use.
extern instructionBuffer theBuffer;

// Doubles the capacity; the new part is zero.
[[gnu::noinline]] void grow();
} // namespace viBufferState

// Appends a zero-operand record with the opcode and line and returns it.
inline virtualInstructionRecord& viAppend(viOpcode opcode, uint32_t line) {
  viBufferState::instructionBuffer& b = viBufferState::theBuffer;
  if (b.count == b.capacity) [[unlikely]]
    viBufferState::grow();
  virtualInstructionRecord& record = b.data[b.count++];
  record = virtualInstructionRecord{};
  record.opcode = opcode;
  record.line = line;
  return record;
}

// Appends a record with the opcode, operands and line, each word written once.
inline void viAppend(viOpcode opcode, uint32_t line, const std::array<uintptr_t, 4>& operand) {
  viBufferState::instructionBuffer& b = viBufferState::theBuffer;
  if (b.count == b.capacity) [[unlikely]]
    viBufferState::grow();
  b.data[b.count++] = virtualInstructionRecord{opcode, operand, line};
}

} // namespace cvx::cgen
