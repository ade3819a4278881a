// The two-byte opcode map behind 0F: system instructions, conditional moves, jumps and sets,
// bit operations, MMX, the packed single-precision forms and the 3DNow! operations. MMX and XMM
// registers print as the general registers of the same number.
#include "cvxdebug/core/instructionDecoder.h"

#include <array>

namespace cvx::debug {
namespace {
// Indexed by the reg field of the ModRM byte, like group7Names, hintNames, mmxShiftNames and
// fxsaveNames; an empty entry marks an encoding that decodes as unknown.
const char* const group6Names[8] = {"sldt", "str", "lldt", "ltr", "verr", "verw", "", ""};
const char* const group7Names[8] = {"sgdt", "sidt", "lgdt", "lidt", "smsw", "", "lmsw", ""};
const char* const hintNames[8] = {"nta", "t0", "t1", "t2", "", "", "", ""};
const char* const bitTestNames[4] = {"bt", "bts", "btr", "btc"};
const char* const predicateNames[8] = {"eq", "lt", "le", "unord", "neq", "nlt", "nle", "ord"};
const char* const mmxShiftNames[8] = {"", "", "psrl", "", "psra", "", "psll", ""};
const char* const shiftSizeLetters[4] = {"", "w", "d", "q"};
const char* const fxsaveNames[8] = {"fxsave", "fxrstor", "ldmxcsr", "stmxcsr", "", "", "", ""};

// 0F 50 to 0F 6F, the packed single-precision and MMX rows; empty entries are unknown.
const char* const packedRow5[16] = {"movmskps", "sqrtps", "rsqrtps", "rcpps", "andps", "andnps",
                                    "orps",     "xorps",  "addps",   "mulps", "",      "",
                                    "subps",    "minps",  "divps",   "maxps"};
const char* const mmxRow6[16] = {"punpcklbw", "punpcklwd", "punpckldq", "packsswb",  "pcmpgtb",   "pcmpgtw",
                                 "pcmpgtd",   "packuswb",  "punpckhbw", "punpckhwd", "punpckhdq", "packssdw",
                                 "",          "",          "movd",      "movq"};
// 0F D0 to 0F FF.
const char* const mmxRowsDToF[48] = {
    "",        "psrlw",   "psrld",  "psrlq", "",        "pmullw",  "",       "pmovmskb",
    "psubusb", "psubusw", "pminub", "pand",  "paddusb", "paddusw", "pmaxub", "pandn",
    "pavgb",   "psraw",   "psrad",  "pavgw", "pmulhuw", "pmulhw",  "",       "movntq",
    "psubsb",  "psubsw",  "pminsw", "por",   "paddsb",  "paddsw",  "pmaxsw", "pxor",
    "",        "psllw",   "pslld",  "psllq", "",        "pmaddwd", "psadbw", "maskmovq",
    "psubb",   "psubw",   "psubd",  "",      "paddb",   "paddw",   "paddd",  "ud"};

struct amdOperation {
  std::uint8_t code;
  const char* name;
};
const amdOperation amdOperations[] = {
    {0x0C, "pi2fw"},    {0x0D, "pi2fd"},   {0x1C, "pf2iw"},    {0x1D, "pf2id"},    {0x8A, "pfnacc"},
    {0x8E, "pfpnacc"},  {0x90, "pfcmpge"}, {0xA0, "pfcmpgt"},  {0xB0, "pfcmpeq"},  {0x94, "pfmin"},
    {0xA4, "pfmax"},    {0x96, "pfrcp"},   {0xA6, "pfrcpit1"}, {0xB6, "pfrcpit2"}, {0x97, "pfrsqrt"},
    {0xA7, "pfrsqit1"}, {0x9A, "pfsub"},   {0xAA, "pfsubr"},   {0x9E, "pfadd"},    {0xAE, "pfacc"},
    {0xB4, "pfmul"},    {0xB7, "pmulhrw"}, {0xBB, "pswapd"},   {0xBF, "pavgusb"}};
} // namespace

namespace {
// Looks at the first character of the string, so a gap in a name table must be "" and not a null
// pointer.
void nameOrUnknown(instructionDecoder& d, const char* name) {
  if (*name)
    d.emit(name);
  else
    d.unknown();
}

// "reg, rm" or "rm, reg" with the r/m operand of the given memory size.
void pair(instructionDecoder& d, bool toRegister, int size) {
  // The r/m operand is built first, whichever way round the two are printed. Callers such as lar
  // have not read the ModRM byte themselves, and its address bytes must be consumed before a
  // caller reads an immediate.
  std::u16string rm = d.rmOperand(size);
  std::u16string reg = d.generalRegister(d.regField());
  d.operand(toRegister ? reg : rm);
  d.operand(toRegister ? rm : reg);
}

std::u16string controlRegister(int n) {
  return u"cr" + instructionDecoder::text(std::to_string(n).c_str());
}
std::u16string debugRegister(int n) {
  return u"dr" + instructionDecoder::text(std::to_string(n).c_str());
}
std::u16string testRegister(int n) {
  return u"tr" + instructionDecoder::text(std::to_string(n).c_str());
}
} // namespace

// Decodes from the byte after 0F, branching on its high half and then on the whole byte or its low
// half. Bytes are consumed in encoding order: opcode, ModRM with its address bytes, then
// immediates, so the calls that read them cannot be swapped. Apart from movzx and movsx, the cases
// that change opSize32 or fullWidth leave them changed on return.
void instructionDecoder::decodeTwoByte() {
  const std::uint8_t op = nextByte();
  const int row = op >> 4, low = op & 15;
  switch (row) {
  case 0x0:
    switch (op) {
    case 0x00: // selectors are 16-bit in register and memory
      readModRM();
      nameOrUnknown(*this, group6Names[regField()]);
      opSize32 = false;
      return operand(rmOperand(sizeWord));
    case 0x01:
      readModRM();
      nameOrUnknown(*this, group7Names[regField()]);
      return operand(rmOperand(sizeNone));
    case 0x02:
      emit("lar");
      return pair(*this, true, sizeWord);
    case 0x03:
      emit("lsl");
      return pair(*this, true, sizeWord);
    case 0x06:
      return emit("clts");
    case 0x08:
      return emit("invd");
    case 0x09:
      return emit("wbinvd");
    case 0x0B:
      return emit("ud2");
    case 0x0D:
      readModRM();
      emit("prefetch");
      if (regField() == 1)
        emit("w");
      else if (regField() > 1)
        unknown();
      return operand(rmOperand(sizeNone));
    case 0x0E:
      return emit("femms");
    case 0x0F: {
      // The byte that selects the operation comes after the operands, so pair must run first and
      // the name is emitted last.
      pair(*this, true, sizeQword);
      const std::uint8_t operation = nextByte();
      for (const amdOperation& entry : amdOperations)
        if (entry.code == operation) return emit(entry.name);
      return unknown();
    }
    default:
      return unknown();
    }
  case 0x1:
    switch (op) {
    case 0x10:
      emit("movups");
      return pair(*this, true, sizeNone);
    case 0x11:
      emit("movups");
      return pair(*this, false, sizeNone);
    case 0x12:
    case 0x16:
      readModRM();
      emit("mov");
      // The register forms have names of their own: 12 gives mov + h + lps = movhlps and 16 gives
      // mov + l + hps = movlhps, while the memory forms stay movlps and movhps. The ModRM byte is
      // read early because the name depends on it.
      if (rmIsRegister()) emit(op == 0x12 ? "h" : "l");
      emit(op == 0x12 ? "lps" : "hps");
      return pair(*this, true, sizeNone);
    case 0x13:
      emit("movlps");
      return pair(*this, false, sizeNone);
    case 0x17:
      emit("movhps");
      return pair(*this, false, sizeNone);
    case 0x14:
    case 0x15:
      emit(op == 0x14 ? "unpcklps" : "unpckhps");
      return pair(*this, true, sizeNone);
    case 0x18:
      readModRM();
      emit("prefetch");
      nameOrUnknown(*this, hintNames[regField()]);
      return operand(rmOperand(sizeNone));
    default:
      return unknown();
    }
  case 0x2:
    if (op <= 0x27) {
      readModRM();
      emit("mov");
      // Bit 0 of the opcode separates debug registers (21, 23) from control registers (20, 22).
      std::u16string (*special)(int) = (op & 1) ? debugRegister : controlRegister;
      if (op >= 0x24) {
        special = testRegister;
        // Test registers are accepted only for opcodes 24 and 26 with register numbers 6 and 7;
        // the rest are marked unknown but still get their operands.
        if (op == 0x25 || op == 0x27 || regField() < 6) unknown();
      }
      // The general register is named in its 32-bit form and taken straight from the rm field,
      // since these moves ignore the operand size and have no memory form.
      std::u16string general =
          text(std::array<const char*, 8>{"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"}[rmField()]);
      std::u16string other = special(regField());
      // Bit 1 gives the direction. For 0F 22 with reg 3 and rm 0 it is set and bit 0 is clear, so
      // cr3 is printed first and the result is mov cr3, eax.
      bool toSpecial = op & 2;
      operand(toSpecial ? other : general);
      return operand(toSpecial ? general : other);
    }
    switch (op) {
    case 0x28:
      emit("movaps");
      return pair(*this, true, sizeNone);
    case 0x29:
      emit("movaps");
      return pair(*this, false, sizeNone);
    case 0x2A:
      emit("cvtpi2ps");
      return pair(*this, true, sizeQword);
    case 0x2B:
      emit("movntps");
      return pair(*this, false, sizeNone);
    case 0x2C:
      emit("cvttps2pi");
      return pair(*this, true, sizeNone);
    case 0x2D:
      emit("cvtps2pi");
      return pair(*this, true, sizeNone);
    case 0x2E:
      emit("ucomiss");
      return pair(*this, true, sizeNone);
    default:
      emit("comiss");
      return pair(*this, true, sizeNone);
    }
  case 0x3: {
    const char* names[6] = {"wrmsr", "rdtsc", "rdmsr", "rdpmc", "sysenter", "sysexit"};
    return low < 6 ? emit(names[low]) : unknown();
  }
  case 0x4:
    emit("cmov");
    emit(conditionNames[low]);
    return pair(*this, true, sizeWordOrDword);
  case 0x5:
    // 5A and 5B have no name here, but they go on to emit the suffix and decode their operands
    // instead of returning, unlike the gaps in row 6.
    if (*packedRow5[low])
      emit(packedRow5[low]);
    else
      unknown(), emit("ps");
    return pair(*this, true, sizeNone);
  case 0x6:
    if (!*mmxRow6[low]) return unknown();
    emit(mmxRow6[low]);
    return op == 0x6E ? pair(*this, true, sizeDword) : pair(*this, true, sizeQword);
  case 0x7:
    switch (op) {
    case 0x70:
      emit("pshufw");
      pair(*this, true, sizeQword);
      return operand(immediate(nextImm8(), 1));
    case 0x71:
    case 0x72:
    case 0x73: {
      readModRM();
      // The reg field gives the kind of shift (2 logical right, 4 arithmetic right, 6 left) and
      // the opcode the element size: 0F 72 with reg 4 becomes psra + d = psrad.
      const char* name = mmxShiftNames[regField()];
      // These shifts take a register and an immediate only, and there is no arithmetic right shift
      // of a quadword, hence the extra test on 73 with reg 4.
      if (!*name || !rmIsRegister() || (op == 0x73 && regField() == 4)) unknown();
      emit(*name ? name : "");
      emit(shiftSizeLetters[op & 3]);
      operand(rmOperand(sizeQword));
      return operand(immediate(nextImm8(), 1));
    }
    case 0x74:
      emit("pcmpeqb");
      return pair(*this, true, sizeQword);
    case 0x75:
      emit("pcmpeqw");
      return pair(*this, true, sizeQword);
    case 0x76:
      emit("pcmpeqd");
      return pair(*this, true, sizeQword);
    case 0x77:
      return emit("emms");
    case 0x7E:
      emit("movd");
      return pair(*this, false, sizeDword);
    case 0x7F:
      emit("movq");
      return pair(*this, false, sizeQword);
    default:
      return unknown();
    }
  case 0x8:
    emit("j");
    emit(conditionNames[low]);
    // The displacement is consumed before the target is worked out, because x86 counts it from the
    // end of the instruction.
    return operand(relativeTarget(nextFullImm()));
  case 0x9:
    emit("set");
    emit(conditionNames[low]);
    fullWidth = false;
    return operand(rmOperand(sizeByte));
  case 0xA:
    switch (op) {
    case 0xA0:
      emit("push");
      return operand(u"fs");
    case 0xA1:
      emit("pop");
      return operand(u"fs");
    case 0xA8:
      emit("push");
      return operand(u"gs");
    case 0xA9:
      emit("pop");
      return operand(u"gs");
    case 0xA2:
      return emit("cpuid");
    case 0xAA:
      return emit("rsm");
    case 0xA3:
      emit("bt");
      return pair(*this, false, sizeWordOrDword);
    case 0xAB:
      emit("bts");
      return pair(*this, false, sizeWordOrDword);
    case 0xA4:
    case 0xA5:
    case 0xAC:
    case 0xAD:
      emit(op < 0xA8 ? "shld" : "shrd");
      pair(*this, false, sizeWordOrDword);
      // Only the chosen side of the conditional is evaluated, so an immediate byte is consumed for
      // A4 and AC alone; A5 and AD shift by cl and have none.
      return operand(op & 1 ? u"cl" : immediate(nextImm8(), 1));
    case 0xAE:
      readModRM();
      nameOrUnknown(*this, fxsaveNames[regField()]);
      return operand(rmOperand(sizeNone));
    case 0xAF:
      emit("imul");
      return pair(*this, true, sizeWordOrDword);
    default:
      return unknown();
    }
  case 0xB:
    switch (op) {
    case 0xB0:
    case 0xB1:
      emit("cmpxchg");
      // The low opcode bit selects the byte or the full-size form, and fullWidth is set before
      // pair names the registers; xadd does the same.
      fullWidth = op & 1;
      return pair(*this, false, fullWidth ? sizeWordOrDword : sizeByte);
    case 0xB2:
      emit("lss");
      return pair(*this, true, sizeFar);
    case 0xB4:
      emit("lfs");
      return pair(*this, true, sizeFar);
    case 0xB5:
      emit("lgs");
      return pair(*this, true, sizeFar);
    case 0xB3:
      emit("btr");
      return pair(*this, false, sizeWordOrDword);
    case 0xBB:
      emit("btc");
      return pair(*this, false, sizeWordOrDword);
    case 0xB6:
    case 0xB7:
    case 0xBE:
    case 0xBF: {
      emit(op < 0xB8 ? "movzx" : "movsx");
      // Source and destination differ in width, so the flags are narrowed for the source, put
      // back, and only then is the destination named. For 0F BF C8 without prefixes the source is
      // a word and becomes ax; after the flags are restored reg 1 is ecx, giving movsx ecx, ax.
      bool byteSource = !(op & 1);
      bool opSize = opSize32;
      fullWidth = !byteSource;
      if (!byteSource) opSize32 = false;
      std::u16string source = rmOperand(byteSource ? sizeByte : sizeWord);
      fullWidth = true;
      opSize32 = opSize;
      operand(generalRegister(regField()));
      return operand(source);
    }
    case 0xB9:
      return emit("invalid opcode");
    case 0xBA: {
      // Built before reg is tested because nothing has read the ModRM byte yet. A reg of 5 then
      // gives bitTestNames[1], bts.
      std::u16string rm = rmOperand(sizeWordOrDword);
      if (regField() < 4)
        unknown();
      else
        emit(bitTestNames[regField() - 4]);
      operand(rm);
      return operand(immediate(nextImm8(), 1));
    }
    case 0xBC:
      emit("bsf");
      return pair(*this, true, sizeWordOrDword);
    case 0xBD:
      emit("bsr");
      return pair(*this, true, sizeWordOrDword);
    default:
      return unknown();
    }
  case 0xC:
    if (op >= 0xC8) {
      emit("bswap");
      // bswap has no ModRM byte; the register number sits in the low three bits of the opcode, so
      // CA gives 2, edx.
      return operand(generalRegister(low & 7));
    }
    switch (op) {
    case 0xC0:
    case 0xC1:
      emit("xadd");
      fullWidth = op & 1;
      return pair(*this, false, fullWidth ? sizeWordOrDword : sizeByte);
    case 0xC2: {
      // The predicate byte comes after the operands, so the name is put together last: predicate 1
      // gives cmp + lt + ps = cmpltps. The mask keeps the index within the eight names.
      pair(*this, true, sizeNone);
      emit("cmp");
      emit(predicateNames[nextByte() & 7]);
      return emit("ps");
    }
    case 0xC4:
      emit("pinsrw");
      pair(*this, true, sizeWord);
      return operand(immediate(nextImm8(), 1));
    case 0xC5:
      emit("pextrw");
      pair(*this, true, sizeQword);
      return operand(immediate(nextImm8(), 1));
    case 0xC6:
      emit("shufps");
      pair(*this, true, sizeNone);
      return operand(immediate(nextImm8(), 1));
    case 0xC7:
      readModRM();
      emit("cmpxchg8b");
      if (regField() != 1) unknown();
      return operand(rmOperand(sizeQword));
    default:
      return unknown();
    }
  default:
    // Only rows D, E and F reach the default, since the cases above take rows 0 to C, so the index
    // runs from 0 to 47.
    if (!*mmxRowsDToF[op - 0xD0]) return unknown();
    emit(mmxRowsDToF[op - 0xD0]);
    if (op == 0xFF) return;
    // E7, movntq, stores to memory and so prints its r/m operand first; the rest print the
    // register first.
    return pair(*this, op != 0xE7, sizeQword);
  }
}

} // namespace cvx::debug
