// The one-byte opcode map, by the opcode's high four bits; 0F goes to the two-byte map and D8 to
// DF to the x87 escapes.
#include "cvxdebug/core/instructionDecoder.h"

namespace cvx::debug {
namespace {
// Indexed by opcode bits 3 to 5 below 40, and by the ModRM reg field for 80 to 83. 2B gives 5,
// "sub".
const char* const aluNames[8] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
// Indexed by the ModRM reg field; emitOrUnknown turns the empty name into an unknown instruction.
const char* const shiftNames[8] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "", "sar"};
const char* const loopNames[4] = {"loopne", "loope", "loop", "jcxz"};
// Indexed by (op - A4) / 2, so AC gives 4, "lods". The empty slot belongs to A8 and A9, which are
// handled as "test" before the lookup.
const char* const stringNames[6] = {"movs", "cmps", "", "stos", "lods", "scas"};
const char* const group3Names[8] = {"test", "", "not", "neg", "mul", "imul", "div", "idiv"};
// Entries 3 and 5 are the far call and jump; their names match the near ones, and only the operand
// size tells them apart.
const char* const group5Names[8] = {"inc", "dec", "call", "call", "jmp", "jmp", "push", ""};

std::u16string segmentRegister(int number) {
  // The reg field can hold 6 and 7, which name no segment register and would run past the table.
  return number < 6 ? instructionDecoder::text(segmentNames[number]) : u"???";
}
} // namespace

// A ModRM pair "rm, reg" or, with toRegister, "reg, rm".
static void modrmPair(instructionDecoder& d, bool toRegister, int size) {
  // The rm operand is decoded first in either direction, because regField() needs the ModRM byte
  // to have been read; only the output order changes.
  std::u16string rm = d.rmOperand(size);
  std::u16string reg = d.generalRegister(d.regField());
  d.operand(toRegister ? reg : rm);
  d.operand(toRegister ? rm : reg);
}

static void emitOrUnknown(instructionDecoder& d, const char* name) {
  if (*name)
    d.emit(name);
  else
    d.unknown();
}

static void sizeSuffix(instructionDecoder& d) {
  // Uses fullWidth, so callers set it from the opcode before coming here.
  d.emit(!d.fullWidth ? "b" : d.opSize32 ? "d" : "w");
}

// Mnemonics and operands are written in display order, while immediates and displacements must be
// taken in byte order; where the two differ, an operand is kept in a local first. fullWidth and
// opSize32 have to be settled before a register is named or an immediate read.
void instructionDecoder::decodeOneByte(std::uint8_t op) {
  const int low = op & 7;
  // Reset for each instruction, since many cases never set it and count on full width.
  fullWidth = true;
  if (op < 0x40) {
    // Tested before the segment case, which would otherwise take 0F for a pop because its low bits
    // are 7.
    if (op == 0x0F) return decodeTwoByte();
    if (op == 0x27 || op == 0x2F || op == 0x37 || op == 0x3F) {
      const char* names[4] = {"daa", "das", "aaa", "aas"};
      // Also ahead of the segment case for the same reason. 37 gives (3 - 2) * 2 + 0 = 2, "aaa".
      return emit(names[((op >> 4) - 2) * 2 + ((op >> 3) & 1)]);
    }
    if (low == 6 || low == 7) {
      emit(low == 6 ? "push" : "pop");
      return operand(text(segmentNames[op >> 3]));
    }
    emit(aluNames[op >> 3]);
    fullWidth = op & 1;
    // Forms 4 and 5 work on the accumulator with an immediate and have no ModRM byte.
    if (low >= 4) {
      operand(generalRegister(0));
      return operand(immediate(fullWidth ? nextFullImm() : nextImm8(), fullWidth ? (opSize32 ? 4 : 2) : 1));
    }
    // Bit 1 of the opcode is the direction: 01 writes "rm, reg" and 03 "reg, rm".
    return modrmPair(*this, op & 2, fullWidth ? sizeWordOrDword : sizeByte);
  }
  switch (op >> 4) {
  case 0x4:
  case 0x5: {
    const char* names[4] = {"inc", "dec", "push", "pop"};
    // 53 gives 13 hex >> 3 = 2, "push", with register 3 from the low bits.
    emit(names[(op - 0x40) >> 3]);
    return operand(generalRegister(low));
  }
  case 0x6:
    switch (op) {
    case 0x60:
      // The second emit completes the mnemonic, making "pushad" or "pusha".
      emit("push");
      return emit(opSize32 ? "ad" : "a");
    case 0x61:
      emit("pop");
      return emit(opSize32 ? "ad" : "a");
    case 0x62:
      emit("bound");
      return modrmPair(*this, true, sizeNone);
    case 0x63:
      emit("arpl");
      // The operands are words whatever the operand size, so this must precede the naming of the
      // register.
      opSize32 = false;
      return modrmPair(*this, false, sizeWord);
    case 0x68:
      emit("push");
      return operand(immediate(nextFullImm(), opSize32 ? 4 : 2));
    case 0x6A:
      emit("push");
      return operand(immediate(nextImm8(), 1));
    case 0x69:
    case 0x6B: {
      emit("imul");
      // Any displacement in the ModRM operand comes before the immediate in the instruction bytes,
      // hence this order.
      modrmPair(*this, true, sizeWordOrDword);
      return operand(op == 0x69 ? immediate(nextFullImm(), opSize32 ? 4 : 2) : immediate(nextImm8(), 1));
    }
    default: // 6C to 6F
      emit(op < 0x6E ? "ins" : "outs");
      fullWidth = op & 1;
      return sizeSuffix(*this);
    }
  case 0x7:
    emit("j");
    emit(conditionNames[op & 15]);
    return operand(relativeTarget(nextImm8()));
  case 0x8:
    if (op <= 0x83) {
      if (op == 0x82) return unknown();
      fullWidth = op & 1;
      // The reg field selects the operation here rather than a register, so the ModRM byte is read
      // before the name can be written. A reg field of 5 means "sub".
      std::u16string rm = (readModRM(), rmOperand(fullWidth ? sizeWordOrDword : sizeByte));
      emit(aluNames[regField()]);
      operand(rm);
      if (op == 0x81) return operand(immediate(nextFullImm(), opSize32 ? 4 : 2));
      // 83 shares the byte immediate with 80 although its operand is full width.
      return operand(immediate(nextImm8(), 1));
    }
    if (op <= 0x8B) {
      const char* names[4] = {"test", "xchg", "mov", "mov"};
      emit(names[(op - 0x84) >> 1]);
      fullWidth = op & 1;
      return modrmPair(*this, op >= 0x8A, fullWidth ? sizeWordOrDword : sizeByte);
    }
    if (op == 0x8C || op == 0x8E) {
      emit("mov");
      // Segment registers hold 16 bits, so a general register on the other side is named as a
      // word.
      opSize32 = false;
      std::u16string rm = rmOperand(sizeWord);
      std::u16string seg = segmentRegister(regField());
      operand(op == 0x8C ? rm : seg);
      return operand(op == 0x8C ? seg : rm);
    }
    if (op == 0x8D) {
      emit("lea");
      return modrmPair(*this, true, sizeNone);
    }
    readModRM(); // 8F
    emit("pop");
    if (regField() != 0) unknown();
    return operand(rmOperand(sizeWordOrDword));
  case 0x9:
    switch (op) {
    case 0x90:
      return emit("nop");
    case 0x98:
      emit("cbw");
      return operand(u"al");
    case 0x99:
      emit(opSize32 ? "cdq" : "cwd");
      return operand(opSize32 ? u"eax" : u"ax");
    case 0x9A:
      emit("call");
      return operand(farPointer());
    case 0x9B:
      return emit("wait");
    case 0x9C:
      emit("push");
      return emit(opSize32 ? "fd" : "f");
    case 0x9D:
      emit("pop");
      return emit(opSize32 ? "fd" : "f");
    case 0x9E:
      emit("sahf");
      return operand(u"ah");
    case 0x9F:
      emit("lahf");
      return operand(u"ah");
    default:
      // 91 to 97 exchange with the accumulator; 90, the accumulator with itself, was written as
      // "nop" above.
      emit("xchg");
      operand(generalRegister(low));
      return operand(generalRegister(0));
    }
  case 0xA:
    fullWidth = op & 1;
    if (op <= 0xA3) {
      emit("mov");
      // The offset is the only operand in the bytes, so it can be read ahead and placed by
      // direction: A0 and A1 load, A2 and A3 store.
      std::u16string memory = memoryOffset();
      operand(op < 0xA2 ? generalRegister(0) : memory);
      return operand(op < 0xA2 ? memory : generalRegister(0));
    }
    if (op == 0xA8 || op == 0xA9) {
      emit("test");
      operand(generalRegister(0));
      return operand(fullWidth ? immediate(nextFullImm(), opSize32 ? 4 : 2) : immediate(nextImm8(), 1));
    }
    emit(stringNames[(op - 0xA4) >> 1]);
    return sizeSuffix(*this);
  case 0xB:
    emit("mov");
    // Bit 3 gives the width here, not bit 0, because the low three bits are the register number.
    fullWidth = op >= 0xB8;
    operand(generalRegister(low));
    return operand(fullWidth ? immediate(nextFullImm(), opSize32 ? 4 : 2) : immediate(nextImm8(), 1));
  case 0xC:
    switch (op) {
    case 0xC0:
    case 0xC1: {
      fullWidth = op & 1;
      std::u16string rm = rmOperand(fullWidth ? sizeWordOrDword : sizeByte);
      emitOrUnknown(*this, shiftNames[regField()]);
      operand(rm);
      return operand(immediate(nextImm8(), 1));
    }
    case 0xC2:
      emit("ret");
      return operand(immediate(nextImm16(), 2));
    case 0xC3:
      return emit("ret");
    case 0xC4:
    case 0xC5:
      emit(op == 0xC4 ? "les" : "lds");
      return modrmPair(*this, true, sizeFar);
    case 0xC6:
    case 0xC7: {
      emit("mov");
      fullWidth = op & 1;
      operand(rmOperand(fullWidth ? sizeWordOrDword : sizeByte));
      return operand(fullWidth ? immediate(nextFullImm(), opSize32 ? 4 : 2) : immediate(nextImm8(), 1));
    }
    case 0xC8: {
      emit("enter");
      // The frame size precedes the nesting level in the bytes and in the text.
      std::int32_t frame = nextImm16();
      operand(immediate(frame, 2));
      return operand(immediate(nextImm8(), 1));
    }
    case 0xC9:
      return emit("leave");
    case 0xCA:
      emit("ret far");
      return operand(immediate(nextImm16(), 2));
    case 0xCB:
      return emit("ret far");
    case 0xCC:
      emit("int");
      return operand(u"3");
    case 0xCD:
      emit("int");
      return operand(immediate(nextImm8(), 1));
    case 0xCE:
      return emit("into");
    default:
      return emit("iret");
    }
  case 0xD:
    if (op <= 0xD3) {
      fullWidth = op & 1;
      std::u16string rm = rmOperand(fullWidth ? sizeWordOrDword : sizeByte);
      emitOrUnknown(*this, shiftNames[regField()]);
      operand(rm);
      // The count is implied by the opcode, so unlike C0 and C1 no immediate byte is read.
      return operand(op < 0xD2 ? u"1" : u"cl");
    }
    if (op == 0xD4 || op == 0xD5) {
      emit(op == 0xD4 ? "aam" : "aad");
      std::uint8_t base = nextByte();
      // The base byte is always consumed but shown only when it is not ten: D4 0A is plain "aam",
      // D4 10 shows its operand.
      if (base != 0x0A) operand(immediate(static_cast<std::int8_t>(base), 1));
      return;
    }
    if (op == 0xD6) return emit("salc");
    if (op == 0xD7) return emit("xlat");
    return decodeX87(op);
  case 0xE:
    if (op <= 0xE3) {
      emit(loopNames[op & 3]);
      return operand(relativeTarget(nextImm8()));
    }
    if (op == 0xE8 || op == 0xE9 || op == 0xEB) {
      emit(op == 0xE8 ? "call" : "jmp");
      return operand(relativeTarget(op == 0xEB ? nextImm8() : nextFullImm()));
    }
    if (op == 0xEA) {
      emit("jmp");
      return operand(farPointer());
    }
    {
      // Left here are E4 to E7 and EC to EF. Bit 0 is the width, bit 1 the direction, and from EC
      // on the port is in dx instead of an immediate byte. EE gives "out", port dx, then the byte
      // accumulator.
      fullWidth = op & 1;
      bool isIn = !(op & 2);
      std::u16string port = op >= 0xEC ? u"dx" : immediate(nextImm8(), 1);
      emit(isIn ? "in" : "out");
      operand(isIn ? generalRegister(0) : port);
      return operand(isIn ? port : generalRegister(0));
    }
  default: // 0xF
    switch (op) {
    case 0xF4:
      return emit("halt");
    case 0xF5:
      return emit("cmc");
    case 0xF6:
    case 0xF7: {
      fullWidth = op & 1;
      std::u16string rm = rmOperand(fullWidth ? sizeWordOrDword : sizeByte);
      emitOrUnknown(*this, group3Names[regField()]);
      operand(rm);
      // Only "test" in this group has an immediate; reading one for the others would swallow bytes
      // of the next instruction.
      if (regField() == 0)
        operand(fullWidth ? immediate(nextFullImm(), opSize32 ? 4 : 2) : immediate(nextImm8(), 1));
      return;
    }
    case 0xFE: {
      fullWidth = false;
      std::u16string rm = rmOperand(sizeByte);
      if (regField() > 1) unknown();
      emit(regField() & 1 ? "dec" : "inc");
      return operand(rm);
    }
    case 0xFF: {
      // Read separately because the reg field decides the operand's size, which rmOperand needs.
      readModRM();
      int size = regField() == 3 || regField() == 5 ? sizeFar : sizeWordOrDword;
      std::u16string rm = rmOperand(size);
      emitOrUnknown(*this, group5Names[regField()]);
      return operand(rm);
    }
    case 0xF8:
      return emit("clc");
    case 0xF9:
      return emit("stc");
    case 0xFA:
      return emit("cli");
    case 0xFB:
      return emit("sti");
    case 0xFC:
      return emit("cld");
    case 0xFD:
      return emit("std");
    default:
      return unknown(); // F1
    }
  }
}

} // namespace cvx::debug
