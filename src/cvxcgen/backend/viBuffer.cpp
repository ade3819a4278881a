// The instruction buffer (see viBuffer.h): one growable array of records reused predicate after
// predicate.
#include "cvxcgen/backend/viBuffer.h"

#include <algorithm>
#include <vector>

namespace cvx::cgen {

namespace {
constexpr uint32_t initialCapacity = 512;

struct instructionBuffer {
  std::vector<virtualInstructionRecord> records = std::vector<virtualInstructionRecord>(initialCapacity);
  // The records' place and number, kept beside the vector so that an append reads two words.
  virtualInstructionRecord* data = records.data();
  uint32_t capacity = initialCapacity;
  uint32_t count = 0;
  // The highest count since the last clear (with `count`): every record beyond it is zero, as it
  // was never handed out (appending zeroes a record, growing zeroes the new part).
  uint32_t zeroFrom = 0;
};

// One buffer for the run, made before main (no static initialiser appends instructions): every
// appended instruction reaches it without a guard of first use.
instructionBuffer theBuffer;

instructionBuffer& buffer() {
  return theBuffer;
}

// Doubles the capacity; the new part is zero.
[[gnu::noinline]] void grow(instructionBuffer& b) {
  b.records.resize(b.records.size() * 2);
  b.data = b.records.data();
  b.capacity = static_cast<uint32_t>(b.records.size());
}
} // namespace

void VI_StartAllocation() {}
void VI_EndAllocation() {}

void VI_ClearIndex() {
  instructionBuffer& b = buffer();
  b.zeroFrom = std::max(b.zeroFrom, b.count);
  b.count = 0;
}

// Leaves the whole capacity zero: only the records handed out since the last clear need it.
void VI_Clear() {
  instructionBuffer& b = buffer();
  std::fill_n(b.records.begin(), std::max(b.zeroFrom, b.count), virtualInstructionRecord{});
  b.count = 0;
  b.zeroFrom = 0;
}

uint32_t VI_GetCurrentIndex() {
  return buffer().count;
}

uint32_t VI_GetCapacity() {
  return static_cast<uint32_t>(buffer().records.size());
}

void VI_DumpAll(const std::function<void(const virtualInstructionRecord& copy, uint32_t line)>& callback) {
  for (uint32_t i = 0; i < buffer().count; ++i) {
    virtualInstructionRecord copy = buffer().records[i];
    callback(copy, copy.line);
  }
}

std::span<virtualInstructionRecord> viBufferedRecords() {
  return {buffer().records.data(), buffer().count};
}

virtualInstructionRecord& viAppend(viOpcode opcode, uint32_t line) {
  instructionBuffer& b = buffer();
  if (b.count == b.capacity) grow(b);
  virtualInstructionRecord& record = b.data[b.count++];
  record = virtualInstructionRecord{};
  record.opcode = opcode;
  record.line = line;
  return record;
}

void viAppend(viOpcode opcode, uint32_t line, const std::array<uintptr_t, 4>& operand) {
  instructionBuffer& b = buffer();
  if (b.count == b.capacity) [[unlikely]]
    grow(b);
  b.data[b.count++] = virtualInstructionRecord{opcode, operand, line};
}

} // namespace cvx::cgen
