// The compiler's vocabulary of x86 operands: instructions, registers, operand widths and memory
// operands, as the compiler passes them to the encoder (x86Encoder.h). Enumerations count from 1
// in the compiler's order.
#pragma once

#include <cstdint>

namespace cvx::cgen {

struct TReferedEntity;

namespace intelCode {

enum class instruction : uint8_t {
  mk_add = 1,
  mk_and,
  mk_call,
  mk_cbw,
  mk_cwde,
  mk_cmp,
  mk_cmpsb,
  mk_cmpsd,
  mk_cwd,
  mk_dec,
  mk_enter,
  mk_idiv,
  mk_div,
  mk_imul,
  mk_mul,
  mk_inc,
  mk_into,
  mk_jmp,
  mk_jo,
  mk_jno,
  mk_js,
  mk_ja,
  mk_jg,
  mk_jl,
  mk_je,
  mk_jc,
  mk_jnc,
  mk_lea,
  mk_leave,
  mk_loop,
  mk_lds,
  mk_les,
  mk_lsl,
  mk_mov,
  mk_movsb,
  mk_movsd,
  mk_movzx,
  mk_movsx,
  mk_neg,
  mk_nop,
  mk_nopnop,
  mk_not,
  mk_or,
  mk_pop,
  mk_push,
  mk_ret,
  mk_shl,
  mk_sub,
  mk_stosb,
  mk_stosd,
  mk_xor,
  mk_xchg,
  mk_adc,
  mk_sbb,
  mk_repne,
  mk_repe,
  mk_test,
  mk_jne,
  mk_pusha,
  mk_popa,
  mk_halt,
  mk_int,
  mk_fld,
  mk_fcomp,
  mk_fnstsw,
  mk_fwait,
  mk_sahf,
  mk_fstp,
  mk_fistp,
  mk_fst,
  mk_faddp,
  mk_fsubp,
  mk_fmulp,
  mk_fdivp,
  mk_fadd,
  mk_fsub,
  mk_fmul,
  mk_fdiv,
  mk_fld1,
  mk_fldl2t,
  mk_fldl2e,
  mk_fldpi,
  mk_fldlg2,
  mk_fldln2,
  mk_fldz,
  mk_fcompp,
  mk_fcomip,
  mk_ffree,
  mk_fchs,
  mk_setl,
  mk_bound,
  mk_bt,
  mk_shr,
  mk_sar,
  mk_sal,
};
static_assert(static_cast<int>(instruction::mk_sal) == 95);

// Value minus 1 is the x86 number of the eight 32-bit registers. Register operands are always
// given as 32-bit registers; byte and word operations use their low parts through the width.
enum class register_ : uint8_t {
  regeax = 1,
  regecx,
  regedx,
  regebx,
  regesp,
  regebp,
  regesi,
  regedi,
  noreg,
  regal,
  regah,
  regcl,
  regch,
  regdl,
  regdh,
  regbl,
  regbh,
};

// Operand widths 0 (the instruction's default), 1, 2, 4, 8 and 10 bytes.
enum class memory_ptr : uint8_t { default_ptr = 1, byte_ptr, word_ptr, dword_ptr, qword_ptr, tbyte_ptr };

// A memory operand: a base register (noreg for none) with a displacement, never an index.
struct memory {
  register_ baseRegister;
  int32_t displacement;
  memory_ptr width;
};
inline memory base(register_ r) {
  return {r, 0, memory_ptr::default_ptr};
}
inline memory baseptr(register_ r, memory_ptr width) {
  return {r, 0, width};
}
inline memory baseoffset(register_ r, int32_t displacement) {
  return {r, displacement, memory_ptr::default_ptr};
}
inline memory baseoffsetptr(register_ r, int32_t displacement, memory_ptr width) {
  return {r, displacement, width};
}

// The address of an entity as an operand, and the word at an entity as a jump target.
struct offset {
  TReferedEntity* entity;
};
struct indirect {
  TReferedEntity* entity;
};

} // namespace intelCode
} // namespace cvx::cgen
