// The encoder's operand forms: fixed-byte instructions, immediates, registers, memory operands
// with ModRM/SIB/displacement, entity fix-ups and the padding fillers.
#include "cvxcgen/backend/x86Encoder.h"

#include "cvxcgen/backend/modRM.h"
#include "cvxcgen/backend/x86Emit.h"

namespace cvx::cgen {

using namespace x86;
using intelCode::instruction;
using intelCode::register_;
using I = intelCode::instruction;

namespace {

// Turns an instruction name and its operands into x86 machine code, appended to the current
// segment. There is one function per operand shape; each selects an opcode, takes the shorter
// encoding where one is provided, and leaves ModRM, SIB and displacement to writeModRM. Operands
// are checked before the first byte goes out, so a rejected one leaves no half-written
// instruction. Addresses of entities become fix-ups. Jumps to a local label not yet defined are
// queued in the label, and defineLocalLabel patches them once its position is known.
[[noreturn]] void notValidForForm(const char* form) {
  throw backendError(std::string("instruction not valid for the operand form ") + form);
}

// Rejects the widths an integer form cannot encode (before anything is emitted).
void checkIntegerWidth(uint8_t width, bool byteAllowed) {
  // Width 0 is the default width; it passes here and is encoded like a dword, without a prefix.
  backendAssert(width == 0 || width == 1 || width == 2 || width == 4,
                "integer operand width must be 1, 2 or 4");
  // Callers pass byteAllowed as false where the opcode has no byte form, as for lea and for imul,
  // shl and bt with an immediate.
  backendAssert(width != 1 || byteAllowed, "byte width not valid for this instruction");
}

// Operand-size prefix for word width. Returns true for byte width.
bool integerWidthPrefix(uint8_t width, bool byteAllowed) {
  // The check is repeated here because codeRR and codeRI call this function without checking the
  // width themselves.
  checkIntegerWidth(width, byteAllowed);
  // In 32-bit code the prefix 66 switches the operand to 16 bits. It has to precede the opcode, so
  // callers emit the opcode only after this call.
  if (width == 2) emit({0x66});
  return width == 1;
}

// Rejects an immediate that its field cannot hold (before anything is emitted): a byte field takes
// -128..255, a word field -32768..65535; a dword field takes every value.
void checkImmediate(int64_t value, uint8_t width) {
  // The range joins the signed and unsigned readings of a byte: -1 and 255 both pass and both
  // encode as FF, while 256 would lose its high bit.
  if (width == 1) backendAssert(value >= -128 && value <= 255, "immediate does not fit a byte");
  if (width == 2) backendAssert(value >= -32768 && value <= 65535, "immediate does not fit a word");
}

// Rejects a missing entity (before anything is emitted).
void checkEntity(const TReferedEntity* entity) {
  backendAssert(entity != nullptr, "fix-up without an entity");
}

// Writes just the low bytes of the value, so checkImmediate has to come first. Widths other than 1
// and 2 give four bytes; callers turn the default width 0 into 4 beforehand.
void emitImmediate(int32_t value, uint8_t width) {
  if (width == 1)
    emit8(value);
  else if (width == 2)
    emit16(value);
  else
    emit32(value);
}

// Rejects a memory operand that ModRM and SIB cannot hold (before anything is emitted): a base or
// index outside eax..edi, esp as index (its SIB code means "no index"), a scale other than 1, 2,
// 4 or 8, or a prefix byte that is not a segment override.
void checkMemoryOperand(const memoryOperand& operand) {
  // Here -1 stands for no register, and 0 to 7 are the x86 register numbers.
  backendAssert(operand.base >= -1 && operand.base <= 7, "memory operand base must be one of eax..edi");
  backendAssert(operand.index >= -1 && operand.index <= 7 && operand.index != 4,
                "memory operand index must be one of eax..edi except esp");
  // The scale is kept already shifted into the top two bits of the SIB byte: 0x00 is times 1, 0x40
  // times 2, 0x80 times 4 and 0xC0 times 8. A plain 4 is therefore rejected.
  backendAssert((operand.scale & 0x3F) == 0, "memory operand scale must be 0x00, 0x40, 0x80 or 0xC0");
  uint8_t prefix = operand.segmentPrefix;
  // Zero means no prefix; the others are the overrides for es, cs, ss, ds, fs and gs, in that
  // order.
  backendAssert(prefix == 0 || prefix == 0x26 || prefix == 0x2E || prefix == 0x36 || prefix == 0x3E ||
                    prefix == 0x64 || prefix == 0x65,
                "memory operand prefix must be a segment override");
}

// ModRM, SIB and displacement of a memory operand with register field g, into the current segment.
struct currentSegmentBytes {
  void byte(uint8_t value) { emit8(value); }
  void dword(uint32_t value) { emit32(static_cast<int32_t>(value)); }
  void fixUp(TReferedEntity* entity, int32_t addend) { emitFixUp(entity, addend, relocationType::dir32); }
};
// The g argument is either a register number or the /digit that extends the opcode. Any immediate
// must be emitted after this call, because x86 places it behind the displacement.
void emitModRM(uint8_t g, const memoryOperand& operand) {
  currentSegmentBytes out;
  writeModRM(out, g, operand);
}

// True also for an entity with no registers. codeRM and codeMR use it to choose the eax forms A0
// to A3, which hold the address without a ModRM byte and so take 5 bytes instead of 6.
bool isAbsoluteAddress(const memoryOperand& operand) {
  return operand.base < 0 && operand.index < 0;
}

// Carries over the displacement, base and width only; index, scale, entity and segment prefix keep
// the defaults of memoryOperand.
memoryOperand fromCompilerOperand(const intelCode::memory& operand) {
  memoryOperand result;
  result.displacement = operand.displacement;
  // registerNumber accepts just the eight real registers, so noreg must not reach it; the base
  // then keeps its default.
  if (operand.baseRegister != register_::noreg)
    result.base = static_cast<int8_t>(registerNumber(operand.baseRegister));
  result.width = widthBytes(operand.width);
  return result;
}

// Must run before the opcode is emitted, since a prefix byte placed later would be read as part of
// the instruction.
void emitPrefix(const memoryOperand& operand) {
  if (operand.segmentPrefix != 0) emit8(operand.segmentPrefix);
}

// One row for each arithmetic instruction of the 80/81/83 opcode group. These share their opcodes
// and are told apart by the digit in the middle field of ModRM.
struct groupOneRow {
  instruction which;
  uint8_t digit;          // the /digit of 80/81/83
  uint8_t eaxShortOpcode; // 32-bit short form for eax (byte form is one less)
  bool hasSignExtended8;  // the 83 ib form exists in codeRI
  bool eaxAlwaysShort;    // eax always takes the short form
};

// For example, sub ebx, 5 uses digit 5: the ModRM byte is C0 | 5 << 3 | 3 = EB, giving 83 EB 05.
constexpr groupOneRow groupOneRows[] = {
    {I::mk_add, 0, 0x05, true, false}, {I::mk_or, 1, 0x0D, true, false},  {I::mk_adc, 2, 0x15, false, true},
    {I::mk_sbb, 3, 0x1D, true, false}, {I::mk_and, 4, 0x25, true, true},  {I::mk_sub, 5, 0x2D, true, false},
    {I::mk_xor, 6, 0x35, true, false}, {I::mk_cmp, 7, 0x3D, true, false},
};

// A null result tells codeRI and codeMI that the instruction is outside the group, and they go on
// to their own switch.
const groupOneRow* findGroupOne(instruction which) {
  for (const groupOneRow& row : groupOneRows)
    if (row.which == which) return &row;
  return nullptr;
}

// The short conditional-jump opcodes (70+cc); the near form is 0F 80+cc.
int conditionCode(instruction which) {
  switch (which) {
  case I::mk_jo:
    return 0x0;
  case I::mk_jno:
    return 0x1;
  case I::mk_jc:
    return 0x2;
  case I::mk_jnc:
    return 0x3;
  case I::mk_je:
    return 0x4;
  case I::mk_jne:
    return 0x5;
  case I::mk_ja:
    return 0x7;
  case I::mk_js:
    return 0x8;
  case I::mk_jl:
    return 0xC;
  case I::mk_jg:
    return 0xF;
  default:
    // Means not a conditional jump. codeJumpToLabel then accepts only jmp, call and loop.
    return -1;
  }
}

} // namespace

// The instructions whose operands are implied, so that the bytes are fixed. repe and repne emit
// just their prefix byte, so the string instruction they repeat must be the next thing emitted.
void codeN(instruction which) {
  switch (which) {
  case I::mk_cbw:
    return emit({0x66, 0x98});
  case I::mk_cwde:
    return emit({0x98});
  case I::mk_cmpsb:
    return emit({0xA6});
  case I::mk_cmpsd:
    return emit({0xA7});
  case I::mk_cwd:
    // Without a 66 prefix, 99 in 32-bit code extends the sign of eax into edx, which is what a
    // 32-bit idiv needs.
    return emit({0x99});
  case I::mk_into:
    return emit({0xCE});
  case I::mk_movsb:
    return emit({0xA4});
  case I::mk_movsd:
    return emit({0xA5});
  case I::mk_nop:
    return emit({0x90});
  case I::mk_nopnop:
    // This is xchg ebx, ebx, a two-byte filler that changes neither registers nor flags;
    // P6_EMIT_Pad uses the same bytes.
    return emit({0x87, 0xDB});
  case I::mk_ret:
    return emit({0xC3});
  case I::mk_stosb:
    return emit({0xAA});
  case I::mk_stosd:
    return emit({0xAB});
  case I::mk_repne:
    return emit({0xF2});
  case I::mk_repe:
    return emit({0xF3});
  case I::mk_pusha:
    return emit({0x60});
  case I::mk_popa:
    return emit({0x61});
  case I::mk_halt:
    return emit({0xF4});
  case I::mk_fwait:
    return emit({0x9B});
  case I::mk_sahf:
    return emit({0x9E});
  case I::mk_faddp:
    return emit({0xDE, 0xC1});
  case I::mk_fsubp:
    return emit({0xDE, 0xE9});
  case I::mk_fmulp:
    return emit({0xDE, 0xC9});
  case I::mk_fdivp:
    return emit({0xDE, 0xF9});
  case I::mk_fld1:
    return emit({0xD9, 0xE8});
  case I::mk_fldl2t:
    return emit({0xD9, 0xE9});
  case I::mk_fldl2e:
    return emit({0xD9, 0xEA});
  case I::mk_fldpi:
    return emit({0xD9, 0xEB});
  case I::mk_fldlg2:
    return emit({0xD9, 0xEC});
  case I::mk_fldln2:
    return emit({0xD9, 0xED});
  case I::mk_fldz:
    return emit({0xD9, 0xEE});
  case I::mk_fcompp:
    return emit({0xDE, 0xD9});
  case I::mk_fcomip:
    return emit({0xDF, 0xF1});
  case I::mk_ffree:
    return emit({0xDD, 0xC0});
  case I::mk_fchs:
    return emit({0xD9, 0xE0});
  default:
    notValidForForm("codeN");
  }
}

// The meaning of the immediate depends on the instruction: for jmp it is a target position in the
// current segment, for je and jnc the displacement itself, and for the rest a plain value.
void codeI(instruction which, uint32_t immediate) {
  auto value = static_cast<int32_t>(immediate);
  switch (which) {
  case I::mk_jmp: {
    // The short jump is 2 bytes long and its displacement counts from its end. At position 100
    // with target 110 the distance is 110 - 102 = 8, giving EB 08.
    int64_t shortDistance = int64_t(immediate) - int64_t(position() + 2);
    if (fitsSignedByte(shortDistance)) {
      emit({0xEB});
      emit8(static_cast<int32_t>(shortDistance));
    } else {
      emit({0xE9});
      // The opcode byte is already out, so position() has moved on by one and adding the 4
      // displacement bytes gives the end of the instruction.
      emit32(static_cast<int32_t>(int64_t(immediate) - int64_t(position() + 4)));
    }
    return;
  }
  case I::mk_je:
  case I::mk_jnc:
    // A signed byte displacement.
    backendAssert(fitsSignedByte(value), "short jump displacement does not fit a signed byte");
    emit({static_cast<uint8_t>(which == I::mk_je ? 0x74 : 0x73)});
    return emit8(value);
  case I::mk_push:
    // The processor sign-extends the byte of 6A to 32 bits, so -128 to 127 push the same value as
    // the five-byte form; 128 needs 68.
    if (fitsSignedByte(value)) {
      emit({0x6A});
      return emit8(value);
    }
    emit({0x68});
    return emit32(value);
  case I::mk_ret:
    backendAssert(immediate <= 0xFFFF, "ret count does not fit a word");
    if (immediate == 0) return emit({0xC3});
    emit({0xC2});
    return emit16(value);
  case I::mk_int:
    backendAssert(immediate <= 0xFF, "interrupt number does not fit a byte");
    // Breakpoint has its own one-byte opcode, CC.
    if (immediate == 3) return emit({0xCC});
    emit({0xCD});
    return emit8(value);
  default:
    notValidForForm("codeI");
  }
}

// call and jmp go to the entity itself through a relative fix-up. The others access the memory at
// the entity through an absolute one: push here pushes the contents, whereas codeOffsset pushes
// the address.
void codeE(instruction which, TReferedEntity* entity) {
  checkEntity(entity);
  switch (which) {
  case I::mk_call:
    emit({0xE8});
    return emitFixUp(entity, 0, relocationType::rel32);
  case I::mk_jmp:
    emit({0xE9});
    return emitFixUp(entity, 0, relocationType::rel32);
  case I::mk_push:
    emit({0xFF, 0x35});
    break;
  case I::mk_pop:
    emit({0x8F, 0x05});
    break;
  case I::mk_fld:
    emit({0xD9, 0x05});
    break;
  case I::mk_fstp:
    emit({0xD9, 0x1D});
    break;
  case I::mk_fst:
    emit({0xD9, 0x15});
    break;
  default:
    notValidForForm("codeE");
  }
  emitFixUp(entity, 0, relocationType::dir32);
}

// Jumps through the pointer stored at the entity (FF 25), unlike codeE, whose jmp goes to the
// entity itself.
void codeEind(instruction which, intelCode::indirect target) {
  if (which != I::mk_jmp) notValidForForm("codeEind");
  checkEntity(target.entity);
  emit({0xFF, 0x25});
  emitFixUp(target.entity, 0, relocationType::dir32);
}

void codeOffsset(instruction which, intelCode::offset address) {
  if (which != I::mk_push) notValidForForm("codeOffsset");
  checkEntity(address.entity);
  emit({0x68});
  emitFixUp(address.entity, 0, relocationType::dir32);
}

// Loads the address of the entity as an immediate; codeRE with mk_mov loads the contents instead.
void codeROffsset(instruction which, register_ reg, intelCode::offset address) {
  if (which != I::mk_mov) notValidForForm("codeROffsset");
  checkEntity(address.entity);
  emit8(0xB8 + registerNumber(reg));
  emitFixUp(address.entity, 0, relocationType::dir32);
}

void codeR(instruction which, register_ reg) {
  // Returns before registerNumber is called, so the register argument is not checked here. The
  // leading 9B is fwait, which lets pending floating-point exceptions come up before the status
  // word is read.
  if (which == I::mk_fnstsw) return emit({0x9B, 0xDF, 0xE0}); // the register is always ax
  uint8_t r = registerNumber(reg);
  switch (which) {
  case I::mk_push:
    return emit8(0x50 + r);
  case I::mk_pop:
    return emit8(0x58 + r);
  case I::mk_inc:
    return emit8(0x40 + r);
  case I::mk_dec:
    return emit8(0x48 + r);
  case I::mk_call:
    // In the two-byte forms the second byte is ModRM with mode C0, the digit shifted left by 3 and
    // the register: call has digit 2, so C0 + 10 (hex) = D0.
    emit({0xFF});
    return emit8(0xD0 + r);
  case I::mk_jmp:
    emit({0xFF});
    return emit8(0xE0 + r);
  case I::mk_neg:
    emit({0xF7});
    return emit8(0xD8 + r);
  case I::mk_mul:
    emit({0xF7});
    return emit8(0xE0 + r);
  case I::mk_imul:
    emit({0xF7});
    return emit8(0xE8 + r);
  case I::mk_div:
    emit({0xF7});
    return emit8(0xF0 + r);
  case I::mk_idiv:
    emit({0xF7});
    return emit8(0xF8 + r);
  case I::mk_shl:
  case I::mk_sal:
    // D1 shifts by exactly one bit; for other counts codeRI offers shl.
    emit({0xD1});
    return emit8(0xE0 + r);
  case I::mk_shr:
    emit({0xD1});
    return emit8(0xE8 + r);
  case I::mk_sar:
    emit({0xD1});
    return emit8(0xF8 + r);
  case I::mk_setl: {
    // setl writes a byte register, and numbers 4 to 7 would mean ah, ch, dh and bh there, so esp
    // to edi are refused.
    uint8_t number = byteRegisterNumber(reg);
    emit({0x0F, 0x9C});
    return emit8(0xC0 + number);
  }
  default:
    notValidForForm("codeR");
  }
}

void codeRR(instruction which, register_ destination, register_ source, intelCode::memory_ptr widthPtr) {
  uint8_t width = widthBytes(widthPtr);
  uint8_t d = registerNumber(destination);
  uint8_t s = registerNumber(source);
  // The width selects the form: 1 extends a byte register to 32 bits, 2 a byte register to 16
  // bits, and 4 a 16-bit register to 32 bits.
  if (which == I::mk_movzx || which == I::mk_movsx) {
    uint8_t zeroExtend = which == I::mk_movzx;
    if (width == 1 || width == 2) {
      // Called for its check only: the source is read as a byte register, while the destination
      // may be any of the eight.
      byteRegisterNumber(source);
      if (width == 2) emit({0x66});
      emit({0x0F, static_cast<uint8_t>(zeroExtend ? 0xB6 : 0xBE)});
    } else if (width == 4) {
      emit({0x0F, static_cast<uint8_t>(zeroExtend ? 0xB7 : 0xBF)});
    } else {
      throw backendError("movzx/movsx need a width of 1, 2 or 4");
    }
    return emit8(0xC0 | d << 3 | s);
  }
  // These opcodes take the destination in the middle ModRM field and the source in the low one.
  // Each is the 16/32-bit form, and the byte form is one less.
  uint8_t opcode;
  switch (which) {
  case I::mk_add:
    opcode = 0x03;
    break;
  case I::mk_or:
    opcode = 0x0B;
    break;
  case I::mk_and:
    opcode = 0x23;
    break;
  case I::mk_sub:
    opcode = 0x2B;
    break;
  case I::mk_xor:
    opcode = 0x33;
    break;
  case I::mk_cmp:
    opcode = 0x3B;
    break;
  case I::mk_mov:
    opcode = 0x8B;
    break;
  case I::mk_test:
    opcode = 0x85;
    break;
  default:
    notValidForForm("codeRR");
  }
  // mov ebp, esp is given the equivalent store-direction encoding 89 E5 instead of 8B EC.
  if (which == I::mk_mov && d == 5 && s == 4 && (width == 0 || width == 4)) return emit({0x89, 0xE5});
  if (width == 1) {
    byteRegisterNumber(destination);
    byteRegisterNumber(source);
  }
  if (integerWidthPrefix(width, true)) opcode -= 1;
  emit8(opcode);
  emit8(0xC0 | d << 3 | s);
}

void codeRI(instruction which, register_ reg, int32_t immediate, intelCode::memory_ptr widthPtr) {
  uint8_t width = widthBytes(widthPtr);
  // For byte width the number must be below 4, as higher ones would select ah to bh.
  uint8_t r = width == 1 ? byteRegisterNumber(reg) : registerNumber(reg);
  uint8_t immediateWidth = width == 0 ? 4 : width;
  // shl and bt take a byte whatever the width; the others an immediate of the operand's width.
  checkImmediate(immediate, which == I::mk_shl || which == I::mk_bt ? 1 : immediateWidth);
  // sbb and xor are left out here although they have rows; they fall to the switch below and are
  // rejected. codeMI accepts them.
  if (const groupOneRow* row = findGroupOne(which);
      row != nullptr && which != I::mk_sbb && which != I::mk_xor) {
    bool byteWidth = integerWidthPrefix(width, true);
    if (byteWidth) {
      if (r == 0)
        emit8(row->eaxShortOpcode - 1);
      else
        emit({0x80, static_cast<uint8_t>(0xC0 | row->digit << 3 | r)});
      return emit8(immediate);
    }
    // The byte of 83 is sign-extended to the operand width. So add eax, 5 is 83 C0 05, but and
    // eax, 5 is 25 05 00 00 00 because its row forces the eax form.
    if (row->hasSignExtended8 && fitsSignedByte(immediate) && !(r == 0 && row->eaxAlwaysShort)) {
      emit({0x83, static_cast<uint8_t>(0xC0 | row->digit << 3 | r)});
      return emit8(immediate);
    }
    if (r == 0)
      emit8(row->eaxShortOpcode);
    else
      emit({0x81, static_cast<uint8_t>(0xC0 | row->digit << 3 | r)});
    return emitImmediate(immediate, immediateWidth);
  }
  switch (which) {
  case I::mk_mov:
    integerWidthPrefix(width, true);
    emit8((width == 1 ? 0xB0 : 0xB8) + r);
    return emitImmediate(immediate, immediateWidth);
  // The middle ModRM field, the destination, stays 0, so the product goes to eax whichever
  // register is the source.
  case I::mk_imul: // eax = reg * immediate
    integerWidthPrefix(width, false);
    if (fitsSignedByte(immediate)) {
      emit({0x6B, static_cast<uint8_t>(0xC0 | r)});
      return emit8(immediate);
    }
    emit({0x69, static_cast<uint8_t>(0xC0 | r)});
    return emitImmediate(immediate, immediateWidth);
  case I::mk_shl:
    integerWidthPrefix(width, false);
    emit({0xC1, static_cast<uint8_t>(0xE0 + r)});
    return emit8(immediate);
  case I::mk_bt:
    integerWidthPrefix(width, false);
    emit({0x0F, 0xBA, static_cast<uint8_t>(0xE0 + r)});
    return emit8(immediate);
  default:
    notValidForForm("codeRI");
  }
}

void codeM(instruction which, const memoryOperand& operand) {
  checkMemoryOperand(operand);
  uint8_t opcode;
  uint8_t digit;
  // Integer instructions here share the opcodes FF, 8F and F7 and differ by digit; for most of the
  // floating-point ones the operand width changes the opcode too.
  switch (which) {
  case I::mk_push:
    opcode = 0xFF, digit = 6;
    break;
  case I::mk_pop:
    opcode = 0x8F, digit = 0;
    break;
  case I::mk_inc:
    opcode = 0xFF, digit = 0;
    break;
  case I::mk_dec:
    opcode = 0xFF, digit = 1;
    break;
  case I::mk_call:
    opcode = 0xFF, digit = 2;
    break;
  case I::mk_jmp:
    opcode = 0xFF, digit = 4;
    break;
  case I::mk_imul:
    opcode = 0xF7, digit = 5;
    break;
  case I::mk_fld:
    // Width 4 is a 32-bit real and 8 a 64-bit one; every other width, the default included,
    // selects the 80-bit form DB /5.
    opcode = operand.width == 4 ? 0xD9 : operand.width == 8 ? 0xDD : 0xDB;
    digit = operand.width == 4 || operand.width == 8 ? 0 : 5;
    break;
  case I::mk_fstp:
    opcode = operand.width == 4 ? 0xD9 : operand.width == 8 ? 0xDD : 0xDB;
    digit = operand.width == 4 || operand.width == 8 ? 3 : 7;
    break;
  case I::mk_fst:
    opcode = operand.width == 4 ? 0xD9 : 0xDD, digit = 2;
    break;
  case I::mk_fistp:
    // DF /7 stores a 64-bit integer and pops, whatever width the operand carries.
    opcode = 0xDF, digit = 7;
    break;
  case I::mk_fcomp:
    opcode = 0xDC, digit = 3;
    break;
  case I::mk_fadd:
    opcode = operand.width == 4 ? 0xD8 : 0xDC, digit = 0;
    break;
  case I::mk_fmul:
    opcode = operand.width == 4 ? 0xD8 : 0xDC, digit = 1;
    break;
  case I::mk_fsub:
    opcode = operand.width == 4 ? 0xD8 : 0xDC, digit = 4;
    break;
  case I::mk_fdiv:
    opcode = operand.width == 4 ? 0xD8 : 0xDC, digit = 6;
    break;
  default:
    notValidForForm("codeM");
  }
  // No 66 prefix is emitted in this function, so these opcodes would access 32 bits even if the
  // operand asked for another width.
  if (opcode == 0xFF || opcode == 0x8F || opcode == 0xF7)
    backendAssert(operand.width == 0 || operand.width == 4, "this instruction takes a 32-bit memory operand");
  emitPrefix(operand);
  emit8(opcode);
  emitModRM(digit, operand);
}

void codeRM(instruction which, register_ reg, const memoryOperand& operand) {
  checkMemoryOperand(operand);
  uint8_t opcode;
  switch (which) {
  case I::mk_add:
    opcode = 0x03;
    break;
  case I::mk_sub:
    opcode = 0x2B;
    break;
  case I::mk_cmp:
    opcode = 0x3B;
    break;
  case I::mk_lea:
    opcode = 0x8D;
    break;
  case I::mk_mov:
    opcode = 0x8B;
    break;
  default:
    notValidForForm("codeRM");
  }
  uint8_t r = operand.width == 1 ? byteRegisterNumber(reg) : registerNumber(reg);
  // lea has no byte form: one less than its opcode, 8C, is a different instruction (mov from a
  // segment register).
  checkIntegerWidth(operand.width, which != I::mk_lea);
  emitPrefix(operand);
  bool byteWidth = integerWidthPrefix(operand.width, which != I::mk_lea);
  if (which == I::mk_mov && r == 0 && isAbsoluteAddress(operand)) {
    emit8(byteWidth ? 0xA0 : 0xA1);
    // With an entity the displacement becomes the addend of the fix-up; without one it is the
    // address itself.
    if (operand.entity != nullptr)
      return emitFixUp(operand.entity, operand.displacement, relocationType::dir32);
    return emit32(operand.displacement);
  }
  emit8(byteWidth ? opcode - 1 : opcode);
  emitModRM(r, operand);
}

// The store direction: memory is the destination, and the opcodes are those of codeRM less 2 (01,
// 39, 89 against 03, 3B, 8B).
void codeMR(instruction which, const memoryOperand& operand, register_ reg) {
  checkMemoryOperand(operand);
  uint8_t opcode;
  switch (which) {
  case I::mk_add:
    opcode = 0x01;
    break;
  case I::mk_cmp:
    opcode = 0x39;
    break;
  case I::mk_mov:
    opcode = 0x89;
    break;
  default:
    notValidForForm("codeMR");
  }
  uint8_t r = operand.width == 1 ? byteRegisterNumber(reg) : registerNumber(reg);
  checkIntegerWidth(operand.width, true);
  emitPrefix(operand);
  bool byteWidth = integerWidthPrefix(operand.width, true);
  if (which == I::mk_mov && r == 0 && isAbsoluteAddress(operand)) {
    emit8(byteWidth ? 0xA2 : 0xA3);
    if (operand.entity != nullptr)
      return emitFixUp(operand.entity, operand.displacement, relocationType::dir32);
    return emit32(operand.displacement);
  }
  emit8(byteWidth ? opcode - 1 : opcode);
  emitModRM(r, operand);
}

void codeMI(instruction which, const memoryOperand& operand, int32_t immediate) {
  checkMemoryOperand(operand);
  uint8_t width = operand.width;
  uint8_t immediateWidth = width == 0 ? 4 : width;
  // A shift count is one byte even when the operand is a word or a dword, so shl is checked
  // against the byte range.
  checkImmediate(immediate, which == I::mk_shl ? 1 : immediateWidth);
  if (const groupOneRow* row = findGroupOne(which)) {
    checkIntegerWidth(width, true);
    emitPrefix(operand);
    if (integerWidthPrefix(width, true)) {
      emit8(0x80);
      emitModRM(row->digit, operand);
      return emit8(immediate);
    }
    // 127 fits the sign-extended byte of 83, while 128 would turn into -128 and so takes 81 with a
    // full immediate.
    bool short8 = fitsSignedByte(immediate);
    emit8(short8 ? 0x83 : 0x81);
    emitModRM(row->digit, operand);
    return short8 ? emit8(immediate) : emitImmediate(immediate, immediateWidth);
  }
  switch (which) {
  case I::mk_shl:
    checkIntegerWidth(width, false);
    emitPrefix(operand);
    integerWidthPrefix(width, false);
    emit8(0xC1);
    emitModRM(4, operand);
    return emit8(immediate);
  case I::mk_mov: {
    // With the default width a value in -128..255 would be stored as one byte (C6); a caller
    // that means a word must say dword_ptr, one that means a byte byte_ptr.
    backendAssert(!(width == 0 && immediate >= -128 && immediate <= 255),
                  "mk_mov of a small value to memory needs an explicit width (byte_ptr or dword_ptr)");
    checkIntegerWidth(width, true);
    emitPrefix(operand);
    bool byteWidth = integerWidthPrefix(width, true);
    emit8(byteWidth ? 0xC6 : 0xC7);
    emitModRM(0, operand);
    return emitImmediate(immediate, byteWidth ? 1 : immediateWidth);
  }
  default:
    notValidForForm("codeMI");
  }
}

// This overload and the three below convert the operand and pass it on, so both operand types go
// through the same checks and encodings.
void codeM(instruction which, const intelCode::memory& operand) {
  codeM(which, fromCompilerOperand(operand));
}

void codeRM(instruction which, register_ reg, const intelCode::memory& operand) {
  codeRM(which, reg, fromCompilerOperand(operand));
}

void codeMR(instruction which, const intelCode::memory& operand, register_ reg) {
  codeMR(which, fromCompilerOperand(operand), reg);
}

void codeMI(instruction which, const intelCode::memory& operand, int32_t immediate) {
  codeMI(which, fromCompilerOperand(operand), immediate);
}

// lea yields the address of the entity plus addend and mov the contents there; bound uses that
// memory as its pair of limits.
void codeRE(instruction which, register_ reg, TReferedEntity* entity, int32_t addend) {
  checkEntity(entity);
  memoryOperand address;
  address.entity = entity;
  address.displacement = addend;
  switch (which) {
  case I::mk_lea:
  case I::mk_mov:
    return codeRM(which, reg, address);
  case I::mk_bound: {
    uint8_t r = registerNumber(reg);
    emit({0x62});
    return emitModRM(r, address);
  }
  case I::mk_cmp:
    // Compares the register with the address itself, as a 32-bit immediate filled in by the
    // fix-up, not with the memory at it.
    emit({0x81, static_cast<uint8_t>(0xF8 | registerNumber(reg))});
    return emitFixUp(entity, addend, relocationType::dir32);
  default:
    notValidForForm("codeRE");
  }
}

// Emits 0 to 3 filler bytes so that the position n bytes further on is a multiple of 4. At
// position 10 with n = 5 the remainder is 3, so one nop goes out and 11 + 5 = 16.
void P6_EMIT_Pad(uint32_t n) {
  switch ((position() + n) % 4) {
  case 1:
    return emit({0x87, 0xDB, 0x90});
  case 2:
    return emit({0x87, 0xDB});
  case 3:
    return emit({0x90});
  default:
    return;
  }
}

// For a defined label the distance picks the form and shortForm has no effect. For one still ahead
// the size must be fixed at once, so shortForm decides, except that call is always near and loop
// always short.
void codeJumpToLabel(instruction which, LocalLabel& label, bool shortForm) {
  int cc = conditionCode(which);
  bool isCall = which == I::mk_call;
  bool isLoop = which == I::mk_loop;
  if (cc < 0 && which != I::mk_jmp && !isCall && !isLoop) notValidForForm("codeJumpToLabel");
  // A jump's displacement only means something within the label's own segment.
  ISegment& segment = currentSegment();
  backendAssert(label.segment == nullptr || label.segment == &segment, "jump to a label of another segment");
  auto emitShortOpcode = [&] { emit8(which == I::mk_jmp ? 0xEB : isLoop ? 0xE2 : 0x70 + cc); };
  auto emitNearOpcode = [&] {
    if (isCall)
      emit({0xE8});
    else if (which == I::mk_jmp)
      emit({0xE9});
    else
      emit({0x0F, static_cast<uint8_t>(0x80 + cc)});
  };
  if (label.defined) {
    // Measured from the start of the jump, hence the length of the instruction is subtracted
    // below. The bounds -126 and 129 less 2 give exactly -128 and 127.
    int64_t distance = int64_t(label.offset) - int64_t(position());
    // Short when rel8 = distance - 2 fits a byte; a label ahead is reached only after truncation.
    if (!isCall && distance >= -126 && distance <= 129) {
      emitShortOpcode();
      return emit8(static_cast<int32_t>(distance - 2));
    }
    // loop exists only with a byte displacement, so there is no near form to fall back on.
    backendAssert(!isLoop, "loop target out of reach of a short jump");
    int64_t length = which == I::mk_jmp || isCall ? 5 : 6;
    emitNearOpcode();
    return emit32(static_cast<int32_t>(distance - length));
  }
  // Ties the label to this segment at its first forward jump, so that later jumps and the
  // definition can be checked against it.
  label.segment = &segment;
  if ((shortForm && !isCall) || isLoop) {
    emitShortOpcode();
    // Recorded after the opcode, so the position is that of the displacement field itself; the
    // zero emitted next holds its place until the label is defined.
    label.pending.push_back({LocalLabel::referenceKind::relative8, position()});
    return emit8(0);
  }
  emitNearOpcode();
  label.pending.push_back({LocalLabel::referenceKind::relative32, position()});
  emit32(0);
}

// Binds the label to the current position and completes the jumps waiting for it. It must run
// while the segment holding those jumps is current.
void defineLocalLabel(LocalLabel& label) {
  ISegment& segment = currentSegment();
  backendAssert(label.pending.empty() || label.segment == &segment,
                "local label defined in another segment than the jumps to it");
  uint32_t here = segment.getPosition();
  for (const LocalLabel::pendingReference& reference : label.pending) {
    int64_t distance = int64_t(here) - int64_t(reference.position);
    if (reference.kind == LocalLabel::referenceKind::relative8) {
      // A displacement counts from the end of its field, 1 byte on for the short form and 4 for
      // the near one. With the field at 11 and the label at 20 the distance is 9 and the byte
      // patched in is 8.
      backendAssert(fitsSignedByte(distance - 1), "short jump to a label out of reach");
      segment.patchByte(static_cast<uint8_t>(distance - 1), reference.position);
    } else {
      segment.patchDword(static_cast<uint32_t>(distance - 4), reference.position);
    }
  }
  label.pending.clear();
  label.defined = true;
  label.offset = here;
  label.segment = &segment;
  // An entity exists by now only if fixUpLabelAddress was called before the definition; it gets
  // its place here.
  if (label.entity != nullptr) GEN_DefineReferedEntity(label.entity);
}

// The fix-up goes into the current segment; the entity lies in the label's own segment.
void fixUpLabelAddress(LocalLabel& label) {
  // The entity is made on first use and kept in the label, so later address fix-ups share it. If
  // the label is already defined, defineLocalLabel has run without it, and segment and offset are
  // copied here instead.
  if (label.entity == nullptr) {
    label.entity = GEN_CreateUmNamedReferedEntity();
    if (label.defined) {
      label.entity->segment = label.segment;
      label.entity->offset = label.offset;
    }
  }
  emitFixUp(label.entity, 0, relocationType::dir32);
}

// Emits the operand part alone, so the caller must already have written the opcode and must add
// any immediate afterwards.
void encodeMemoryOperand(uint8_t registerField, const memoryOperand& operand) {
  checkMemoryOperand(operand);
  backendAssert(registerField < 8, "register field must be 0-7");
  backendAssert(operand.segmentPrefix == 0, "a segment prefix goes before the opcode");
  emitModRM(registerField, operand);
}

} // namespace cvx::cgen
