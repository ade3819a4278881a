// The x86 encoder: writes 32-bit x86 instructions into the current segment (generation.h).
// One function per operand form, each accepting a fixed set of instructions; an instruction or
// operand that a form does not accept is a broken contract (backendError). Fix-ups to entities
// are DIR32 (absolute addresses, addend in place) or REL32 (calls and jumps, placeholder 0).
#pragma once

#include "cvxcgen/backend/intelCode.h"
#include "cvxcgen/backend/localLabel.h"

#include <cstdint>

namespace cvx::cgen {

struct TReferedEntity;

// The encoder's own memory operand, which the translators build directly: optional base and
// index (x86 numbers, -1 for none), the scale already shifted into bits 6-7, an optional entity
// whose address is added to the displacement (DIR32), and an optional segment-override prefix.
struct memoryOperand {
  int32_t displacement = 0;
  int8_t index = -1;
  int8_t base = -1;
  uint8_t scale = 0;
  uint8_t width = 0; // bytes; 0 = the instruction's default
  TReferedEntity* entity = nullptr;
  uint8_t segmentPrefix = 0; // 0x64 for fs
};
constexpr uint8_t fsSegmentPrefix = 0x64;
constexpr uint8_t scale4 = 0x80;

void codeN(intelCode::instruction instruction);
void codeI(intelCode::instruction instruction, uint32_t immediate);
void codeE(intelCode::instruction instruction, TReferedEntity* entity);
void codeEind(intelCode::instruction instruction, intelCode::indirect target);
void codeOffsset(intelCode::instruction instruction, intelCode::offset address);
void codeROffsset(intelCode::instruction instruction, intelCode::register_ reg, intelCode::offset address);
void codeR(intelCode::instruction instruction, intelCode::register_ reg);
void codeRR(intelCode::instruction instruction, intelCode::register_ destination, intelCode::register_ source,
            intelCode::memory_ptr width);
void codeRI(intelCode::instruction instruction, intelCode::register_ reg, int32_t immediate,
            intelCode::memory_ptr width);
void codeM(intelCode::instruction instruction, const intelCode::memory& operand);
void codeRM(intelCode::instruction instruction, intelCode::register_ reg, const intelCode::memory& operand);
void codeMR(intelCode::instruction instruction, const intelCode::memory& operand, intelCode::register_ reg);
// mk_mov needs an explicit width when the value fits a byte: with the default width the store
// would be one byte, which is never what a caller storing a word means.
void codeMI(intelCode::instruction instruction, const intelCode::memory& operand, int32_t immediate);
void codeRE(intelCode::instruction instruction, intelCode::register_ reg, TReferedEntity* entity,
            int32_t addend);
// Fillers so that the current offset plus n becomes a multiple of 4: 90, 87 DB, 87 DB 90.
void P6_EMIT_Pad(uint32_t n);

// The segment prefix, ModRM, SIB and displacement (or DIR32 field) of a memory operand with the
// given register field (a register number or an opcode's /digit); the caller emits the opcode.
void encodeMemoryOperand(uint8_t registerField, const memoryOperand& operand);

// The same forms over the encoder's own memory operand.
void codeM(intelCode::instruction instruction, const memoryOperand& operand);
void codeRM(intelCode::instruction instruction, intelCode::register_ reg, const memoryOperand& operand);
void codeMR(intelCode::instruction instruction, const memoryOperand& operand, intelCode::register_ reg);
void codeMI(intelCode::instruction instruction, const memoryOperand& operand, int32_t immediate);

// Jumps (mk_jmp, the conditional jumps, mk_loop) and calls to a local label of the current
// segment. A defined label gets the short form when it reaches, else the near form; for a label
// not yet defined the caller chooses the form, and the displacement is patched when the label is
// defined. A short forward jump that turns out not to reach is a broken contract.
void codeJumpToLabel(intelCode::instruction instruction, LocalLabel& label, bool shortForm);
void defineLocalLabel(LocalLabel& label);
// Emits a 32-bit DIR32 field holding the label's absolute address (its entity, made on demand).
void fixUpLabelAddress(LocalLabel& label);

} // namespace cvx::cgen
