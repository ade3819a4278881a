// The instruction buffer (see viBuffer.h): one growable array of records reused predicate after
// predicate.
#include "cvxcgen/backend/viBuffer.h"

#include <vector>

namespace cvx::cgen {

namespace viBufferState {
instructionBuffer theBuffer;

void grow() {
  theBuffer.records.resize(theBuffer.records.size() * 2);
  theBuffer.data = theBuffer.records.data();
  theBuffer.capacity = static_cast<uint32_t>(theBuffer.records.size());
}
} // namespace viBufferState

namespace {
using viBufferState::instructionBuffer;

instructionBuffer& buffer() {
  return viBufferState::theBuffer;
}
} // namespace

void VI_StartAllocation() {}
void VI_EndAllocation() {}

void VI_ClearIndex() {
  buffer().count = 0;
}

// Nothing reads a record past the count (every reader takes the first `count` records, and an
// append writes its whole record), so forgetting the records is setting the count to 0: zeroing
// them would cost a write of every record handed out, predicate after predicate.
void VI_Clear() {
  buffer().count = 0;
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

} // namespace cvx::cgen
