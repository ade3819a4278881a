// Helpers shared by the encoder's files (private to the back end): byte emission into the
// current segment, register numbers and immediate-size tests.
#pragma once

#include "cvxcgen/backend/backendError.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/intelCode.h"

#include <cstdint>
#include <initializer_list>

namespace cvx::cgen::x86 {

inline void emit(std::initializer_list<uint8_t> bytes) {
  ISegment& segment = currentSegment();
  for (uint8_t value : bytes) segment.emitByte(value);
}
inline void emit8(int32_t value) {
  currentSegment().emitByte(static_cast<uint8_t>(value));
}
inline void emit16(int32_t value) {
  currentSegment().emitWord(static_cast<uint16_t>(value));
}
inline void emit32(int32_t value) {
  currentSegment().emitDword(static_cast<uint32_t>(value));
}
inline uint32_t position() {
  return currentSegment().getPosition();
}

inline bool fitsSignedByte(int64_t value) {
  return value >= -128 && value <= 127;
}

// The x86 number (0-7) of a 32-bit register operand.
inline uint8_t registerNumber(intelCode::register_ reg) {
  auto value = static_cast<uint8_t>(reg);
  backendAssert(value >= 1 && value <= 8, "register operand must be one of eax..edi");
  return static_cast<uint8_t>(value - 1);
}

// A register whose low byte is addressable (eax, ecx, edx, ebx) for byte-width operations.
inline uint8_t byteRegisterNumber(intelCode::register_ reg) {
  uint8_t number = registerNumber(reg);
  backendAssert(number < 4, "byte-width operand needs eax, ecx, edx or ebx");
  return number;
}

inline uint8_t widthBytes(intelCode::memory_ptr width) {
  switch (width) {
  case intelCode::memory_ptr::default_ptr:
    return 0;
  case intelCode::memory_ptr::byte_ptr:
    return 1;
  case intelCode::memory_ptr::word_ptr:
    return 2;
  case intelCode::memory_ptr::dword_ptr:
    return 4;
  case intelCode::memory_ptr::qword_ptr:
    return 8;
  case intelCode::memory_ptr::tbyte_ptr:
    return 10;
  }
  throw backendError("unknown operand width");
}

} // namespace cvx::cgen::x86
