// Encoding and decoding of this-adjusting thunk blocks (see thisAdjustingThunk.h).
#include "thisAdjustingThunk.h"

#include "coreError.h"

#include <cstring>

namespace cvx::runtime {
namespace {

// Builds the 16-byte block that adds a constant to the object pointer on the stack and jumps on,
// and reads such a block back into its adjustment and target. Encoder and decoder share the opcode
// and ModRM constants here, so they agree on the three displacement forms. The placeholder readers
// extract what a caller passes on to the encoder, which returns a new block and leaves the
// placeholder as it is.
constexpr std::uint8_t hlt = 0xF4, sibEsp = 0x24;
constexpr std::uint8_t addImm32 = 0x81, addImm8 = 0x83;
constexpr std::uint8_t modrmNoDisplacement = 0x04, modrmDisp8 = 0x44, modrmDisp32 = 0x84;
constexpr std::uint8_t jmpRel32 = 0xE9, jmpRel8 = 0xEB;

std::uint32_t read32(const std::uint8_t* bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

void put32(std::uint8_t* bytes, std::uint32_t value) {
  std::memcpy(bytes, &value, 4);
}

} // namespace

// F4 in byte 2 is padding and marks a one-byte displacement; a real high byte is at most 7F, as
// 32766 is 7FFE. Bytes 04 F4 give 4, bytes 04 01 give 260.
std::uint32_t placeholderDisplacement(const std::uint8_t* block) {
  return block[2] == hlt ? block[1] : block[1] | block[2] << 8;
}

std::uint32_t placeholderTarget(const std::uint8_t* block) {
  return read32(block + 4);
}

ThunkBlock encodeThisAdjustingThunk(std::uint32_t address, std::uint32_t displacement,
                                    std::int32_t adjustment, std::uint32_t target) {
  ThunkBlock block;
  // The longest form, 3 + 4 + 4 + 5 bytes, fills the block exactly; shorter ones keep hlt after
  // the jump.
  block.fill(hlt);
  std::uint32_t n = 0;
  const bool shortAdjustment = adjustment >= -128 && adjustment <= 127;
  block[n++] = shortAdjustment ? addImm8 : addImm32;
  block[n++] = displacement == 0 ? modrmNoDisplacement : displacement <= 127 ? modrmDisp8 : modrmDisp32;
  block[n++] = sibEsp;
  if (displacement != 0 && displacement <= 127) {
    block[n++] = static_cast<std::uint8_t>(displacement);
  } else if (displacement > 127) {
    put32(&block[n], displacement);
    n += 4;
  }
  if (shortAdjustment) {
    block[n++] = static_cast<std::uint8_t>(adjustment);
  } else {
    put32(&block[n], static_cast<std::uint32_t>(adjustment));
    n += 4;
  }
  block[n++] = jmpRel32;
  // Relative to the end of the jump. At address 0x1000 with displacement 4 and adjustment -8, n is
  // 6 here, so target 0x2000 is stored as 0x2000 - 0x100A = 0xFF6. Backward targets wrap modulo
  // 2^32.
  put32(&block[n], target - (address + n + 4));
  return block;
}

std::optional<ThunkJump> decodeThisAdjustingThunk(const std::uint8_t* code, std::uint32_t address) {
  const std::uint8_t opcode = code[0], modrm = code[1];
  if ((opcode != addImm8 && opcode != addImm32) || code[2] != sibEsp ||
      (modrm != modrmNoDisplacement && modrm != modrmDisp8 && modrm != modrmDisp32))
    return std::nullopt;
  std::uint32_t n = 3 + (modrm == modrmDisp8 ? 1 : modrm == modrmDisp32 ? 4 : 0);
  std::int32_t adjustment;
  if (opcode == addImm8) {
    adjustment = static_cast<std::int8_t>(code[n]);
    n += 1;
  } else {
    adjustment = static_cast<std::int32_t>(read32(code + n));
    n += 4;
  }
  if (code[n] == jmpRel32) return ThunkJump{adjustment, address + n + 5 + read32(code + n + 1)};
  // The encoder writes only E9; the short form is accepted here too, its distance sign-extended
  // and counted from the end of the two-byte jump.
  if (code[n] == jmpRel8)
    return ThunkJump{adjustment,
                     address + n + 2 + static_cast<std::uint32_t>(static_cast<std::int8_t>(code[n + 1]))};
  raiseCoreError(ErrorCode::internalError, {"decodeThunk: the jump of a thunk is neither E9 nor EB"});
}

} // namespace cvx::runtime
