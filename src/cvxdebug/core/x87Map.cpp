// The x87 escapes D8 to DF: memory forms sized by the operation, register forms with two stack
// registers (top first or register first, by row), and the operand-free control operations.
#include "cvxdebug/core/instructionDecoder.h"

namespace cvx::debug {
namespace {
// Decodes one x87 instruction from its escape byte and ModRM byte and emits a mnemonic with its
// operands. decodeX87 first separates memory forms from register forms, then selects by the escape
// and the ModRM reg field, which indexes the name tables. Some register encodings are single ModRM
// values and are tested before the row they belong to. An empty table entry marks an encoding
// reported as unknown.
const char* const arithmeticNames[8] = {"fadd", "fmul", "fcom", "fcomp", "fsub", "fsubr", "fdiv", "fdivr"};
const char* const integerNames[8] = {"fiadd", "fimul",  "ficom", "ficomp",
                                     "fisub", "fisubr", "fidiv", "fidivr"};
// Row 4 is empty because its two known encodings, E2 and E3, are matched by their whole ModRM
// byte.
const char* const dbRegisterRow[8] = {"fcmovnb", "fcmovne", "fcmovnbe", "fcmovnu", "", "fucomi", "fcomi", ""};
// Subtract and divide are swapped against arithmeticNames, because the destination is the other
// register here: row 4 is fsub under D8 but fsubr under DC.
const char* const dcdeRegisterRow[8] = {"fadd", "fmul", "", "", "fsubr", "fsub", "fdivr", "fdiv"};
// Appended to "fcmov", so row 1 gives fcmove.
const char* const fcmovSuffixes[4] = {"b", "e", "be", "u"};

// D9 E0 to FF; empty entries are unknown.
const char* const d9ControlNames[32] = {
    "fchs",  "fabs",    "",       "",        "ftst",    "fxam",   "",        "",
    "fld1",  "fldl2t",  "fldl2e", "fldpi",   "fldlg2",  "fldln2", "fldz",    "",
    "f2xm1", "fyl2x",   "fptan",  "fpatan",  "fxtract", "fprem1", "fdecstp", "fincstp",
    "fprem", "fyl2xp1", "fsqrt",  "fsincos", "frndint", "fscale", "fsin",    "fcos"};

struct memoryForm {
  const char* name; // empty: unknown
  int size;
};

// Memory forms of the escapes whose extensions are not one of the two arithmetic tables.
const memoryForm d9Memory[8] = {{"fld", sizeDword},   {"", sizeNone},       {"fst", sizeDword},
                                {"fstp", sizeDword},  {"fldenv", sizeNone}, {"fldcw", sizeNone},
                                {"fstenv", sizeNone}, {"fstcw", sizeNone}};
// Rows 5 and 7 are the 80-bit load and store. For DB 6D the ModRM byte 0x6D has reg 5, which gives
// fld with a tword operand.
const memoryForm dbMemory[8] = {{"fild", sizeDword},  {"", sizeNone},     {"fist", sizeDword},
                                {"fistp", sizeDword}, {"", sizeNone},     {"fld", sizeTword},
                                {"", sizeNone},       {"fstp", sizeTword}};
const memoryForm ddMemory[8] = {{"fld", sizeQword},  {"", sizeNone},       {"fst", sizeQword},
                                {"fstp", sizeQword}, {"frstor", sizeNone}, {"", sizeNone},
                                {"fsave", sizeNone}, {"fstsw", sizeNone}};
// The integer forms come in two widths: rows 0, 2 and 3 take a word, rows 5 and 7 a qword.
const memoryForm dfMemory[8] = {{"fild", sizeWord},   {"", sizeNone},      {"fist", sizeWord},
                                {"fistp", sizeWord},  {"fbld", sizeTword}, {"fild", sizeQword},
                                {"fbstp", sizeTword}, {"fistp", sizeQword}};
} // namespace

// op must lie in D8 to DF, since the escape number 0 to 7 is taken from it by subtraction. The
// ModRM byte has to be read before its fields are used.
void instructionDecoder::decodeX87(std::uint8_t op) {
  readModRM();
  const int escape = op - 0xD8, reg = regField(), rm = rmField();
  auto name = [this](const char* text) {
    if (*text)
      emit(text);
    else
      unknown();
  };
  if (!rmIsRegister()) {
    memoryForm form{};
    switch (escape) {
    case 0:
      form = {arithmeticNames[reg], sizeDword};
      break;
    case 1:
      form = d9Memory[reg];
      break;
    case 2:
      form = {integerNames[reg], sizeDword};
      break;
    case 3:
      form = dbMemory[reg];
      break;
    case 4:
      form = {arithmeticNames[reg], sizeQword};
      break;
    case 5:
      form = ddMemory[reg];
      break;
    case 6:
      form = {integerNames[reg], sizeWord};
      break;
    default:
      form = dfMemory[reg];
      break;
    }
    // The operand text is built before the name is known to exist, but it is added only after a
    // known mnemonic.
    std::u16string memory = rmOperand(form.size);
    name(form.name);
    if (*form.name) operand(memory);
    return;
  }
  const std::u16string top = stackRegister(0), other = stackRegister(rm);
  auto topFirst = [&] { operand(top), operand(other); };
  auto registerFirst = [&] { operand(other), operand(top); };
  switch (escape) {
  case 0:
    emit(arithmeticNames[reg]);
    return topFirst();
  case 1:
    if (reg == 0) return emit("fld"), topFirst();
    if (reg == 1) return emit("fxch"), topFirst();
    // Only D0 is known in this row; D1 to DF end as unknown.
    if (modrm == 0xD0) return emit("fnop");
    // E0 to FF map to entries 0 to 31: E8 is entry 8, fld1, and FF is entry 31, fcos.
    if (modrm >= 0xE0) return name(d9ControlNames[modrm - 0xE0]);
    return unknown();
  case 2:
    if (reg < 4) return emit("fcmov"), emit(fcmovSuffixes[reg]), topFirst();
    // Only this one encoding of its row is known, and it works on the top two registers, so the
    // second operand is fixed.
    if (modrm == 0xE9) return emit("fucompp"), operand(top), operand(stackRegister(1));
    return unknown(), topFirst();
  case 3:
    // Both must be matched before the table, whose row 4 would report them as unknown.
    if (modrm == 0xE2) return emit("fclex");
    if (modrm == 0xE3) return emit("finit");
    if (!*dbRegisterRow[reg]) return unknown();
    return emit(dbRegisterRow[reg]), topFirst();
  case 4:
    if (!*dcdeRegisterRow[reg]) return unknown();
    return emit(dcdeRegisterRow[reg]), registerFirst();
  case 5:
    switch (reg) {
    case 0:
      return emit("ffree"), operand(other);
    case 2:
      return emit("fst"), operand(other);
    case 3:
      return emit("fstp"), operand(other);
    case 4:
      return emit("fucom"), registerFirst();
    case 5:
      return emit("fucomp"), operand(other);
    default:
      return unknown();
    }
  case 6:
    // D9 lies in row 3, which is empty in the table, so it has to be caught first.
    if (modrm == 0xD9) return emit("fcompp");
    if (!*dcdeRegisterRow[reg]) return unknown();
    return emit(dcdeRegisterRow[reg]), registerFirst();
  default:
    // This form stores to the ax register and not to a stack register, so neither operand order
    // applies.
    if (modrm == 0xE0) return emit("fstsw"), operand(u"ax");
    if (reg == 5) return emit("fucomip"), topFirst();
    if (reg == 6) return emit("fcomip"), topFirst();
    return unknown(), topFirst();
  }
}

} // namespace cvx::debug
