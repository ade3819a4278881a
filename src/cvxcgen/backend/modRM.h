// The bytes of a memory operand after the opcode (private to the back end): ModRM, SIB when the
// operand needs one, and the displacement or the DIR32 field of an entity. One routine for the
// encoder, which writes through the current segment, and for the translation driver, which writes
// straight into its code segment.
#pragma once

#include "cvxcgen/backend/x86Encoder.h"

#include <cstdint>

namespace cvx::cgen {

// Writes the operand's bytes with register field g through `out`, which offers byte(value),
// dword(value) and fixUp(entity, addend). The operand has been checked (checkMemoryOperand).
template <class Out> void writeModRM(Out& out, uint8_t g, const memoryOperand& operand) {
  int displacementSize = operand.entity != nullptr                                     ? 4
                         : operand.displacement == 0                                   ? 0
                         : operand.displacement >= -128 && operand.displacement <= 127 ? 1
                                                                                       : 4;
  if (operand.base == 5 && displacementSize == 0) displacementSize = 1; // [ebp] needs a displacement
  uint8_t mod = displacementSize == 0 ? 0x00 : displacementSize == 1 ? 0x40 : 0x80;
  if (operand.base == 4 || operand.scale != 0 || operand.index >= 0) {
    if (operand.base < 0) {
      mod = 0x00;
      displacementSize = 4;
    }
    out.byte(mod | g << 3 | 0x04);
    out.byte(operand.scale | (operand.index >= 0 ? operand.index : 4) << 3 |
             (operand.base >= 0 ? operand.base : 5));
  } else if (operand.base < 0) {
    out.byte(g << 3 | 0x05);
    displacementSize = 4;
  } else {
    out.byte(mod | g << 3 | operand.base);
  }
  if (operand.entity != nullptr)
    out.fixUp(operand.entity, operand.displacement);
  else if (displacementSize == 1)
    out.byte(static_cast<uint8_t>(operand.displacement));
  else if (displacementSize == 4)
    out.dword(static_cast<uint32_t>(operand.displacement));
}

} // namespace cvx::cgen
