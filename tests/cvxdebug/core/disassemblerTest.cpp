// The disassembler's lines for every family of encodings: one table of bytes at 00401000 with
// the exact mnemonic and operand fields and the length, the columns, symbol names and thunks,
// unreadable memory, instructions that run out of the code window, and (natively) the lengths
// that binutils' objdump gives for the same bytes.
#include "cvxdebug/core/disassembler.h"

#include "fakeCodeSource.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace cvx::debug {
namespace {

// Base that the expected operands are worked out from: `74 0E` at 00401000 ends at 00401002, and
// adding 0E gives the printed target 00401010. Moving it breaks the branch rows. It sits at the
// start of a 4 KB page, so bytes placed here also make the rest of the 30-byte window readable, as
// zeros.
constexpr std::uint32_t codeAddress = 0x00401000;

// Converts code unit by code unit, which keeps the text intact for ASCII only. The texts expected
// in these tests are all ASCII, so plain string comparison works.
std::string narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

// The line of flags 0: the mnemonic padded to 12 characters, a space, the operands.
std::string plainLine(std::string mnemonic, const std::string& operands) {
  // The guard matters because `resize` would also shorten. "invalid opcode" has 14 characters and
  // must stay whole, while "lock cmpxchg" is exactly 12 and needs no padding.
  if (mnemonic.size() < 12) mnemonic.resize(12, ' ');
  // The separating space is added even when the operands are empty, so the expected line for
  // `nop`-like rows ends in blanks and is 13 characters long.
  return mnemonic + " " + operands;
}

// One expectation shared by two tests: the text and length check, and the comparison with objdump.
// The text fields point at string literals, so rows can be copied or referenced without any
// ownership concern.
struct row {
  std::vector<std::uint8_t> bytes;
  const char* mnemonic;
  const char* operands;
  // Counted from the first prefix byte, so `F0 0F B1 0A` has length 4. It is compared with the
  // distance from the start address to `next`.
  unsigned length;
  // Set to false, it drops the row from the objdump comparison alone; text and length are still
  // checked. This is needed because the compared rows lie end to end, and one row that objdump
  // reads with a different length could shift the decoding of the rows after it.
  bool outsideAgrees = true; // objdump decodes the same length
};

const std::vector<row>& rows() {
  // Built on the first call and kept until the program ends, so the objdump test can hold pointers
  // to rows while it works.
  static const std::vector<row> table = {
      // Memory operands, immediates and branch targets.
      {{0x8B, 0x45, 0xF8}, "mov", "eax, dword ptr [ebp-08]", 3},
      {{0xC7, 0x05, 0x00, 0x20, 0x40, 0x00, 0x0A, 0, 0, 0}, "mov", "dword ptr [00402000], 0000000a (10)", 10},
      {{0x74, 0x0E}, "jz", "00401010 +", 2},
      {{0xEB, 0xFE}, "jmp", "00401000 $", 2},
      {{0x78, 0xF0}, "js", "00400ff2 -", 2},
      {{0xE2, 0xFE}, "loop", "00401000 $", 2},
      {{0xE3, 0x00}, "jcxz", "00401002 +", 2},
      {{0xE8, 0xFB, 0x0F, 0x00, 0x00}, "call", "00402000 +", 5},
      {{0x0F, 0x84, 0xFA, 0x0F, 0x00, 0x00}, "jz", "00402000 +", 6},
      {{0x66, 0xB8, 0x34, 0x12}, "mov", "ax, 1234 (4660)", 4},
      {{0xB0, 0x09}, "mov", "al, 09", 2},
      {{0x6A, 0xF0}, "push", "f0 (-16)", 2},
      {{0x68, 0x00, 0x01, 0x00, 0x00}, "push", "00000100 (256)", 5},
      {{0x83, 0xC0, 0xF0}, "add", "eax, f0 (-16)", 3},
      {{0x81, 0xEC, 0x00, 0x01, 0x00, 0x00}, "sub", "esp, 00000100 (256)", 6},
      {{0x80, 0x38, 0x05}, "cmp", "byte ptr [eax], 05", 3},
      {{0x00, 0xC8}, "add", "al, cl", 2},
      {{0x02, 0xC8}, "add", "cl, al", 2},
      {{0x25, 0xFF, 0x00, 0x00, 0x00}, "and", "eax, 000000ff (255)", 5},
      {{0x03, 0x04, 0x8D, 0x10, 0, 0, 0}, "add", "eax, dword ptr [ecx*4+00000010]", 7},
      {{0x8B, 0x44, 0x24, 0x04}, "mov", "eax, dword ptr [esp+04]", 4},
      {{0x8B, 0x84, 0xB3, 0x00, 0x01, 0, 0}, "mov", "eax, dword ptr [ebx+esi*4+00000100]", 7},
      {{0x8B, 0x04, 0x18}, "mov", "eax, dword ptr [eax+ebx]", 3},
      {{0x8B, 0x80, 0xF0, 0xFF, 0xFF, 0xFF}, "mov", "eax, dword ptr [eax-00000010]", 6},
      {{0x8B, 0x05, 0x00, 0x20, 0x40, 0x00}, "mov", "eax, dword ptr [00402000]", 6},
      {{0x8D, 0x45, 0xF8}, "lea", "eax, [ebp-08]", 3},
      {{0x66, 0x8B, 0x00}, "mov", "ax, word ptr [eax]", 3},
      {{0x69, 0xC0, 0x10, 0x27, 0, 0}, "imul", "eax, eax, 00002710 (10000)", 6},
      {{0x6B, 0xC0, 0x0C}, "imul", "eax, eax, 0c (12)", 3},
      {{0x9A, 0x78, 0x56, 0x34, 0x12, 0x08, 0x00}, "call", "0008:12345678", 7},
      {{0xA1, 0x00, 0x20, 0x40, 0x00}, "mov", "eax, [00402000]", 5},
      {{0xA2, 0x00, 0x20, 0x40, 0x00}, "mov", "[00402000], al", 5},
      {{0xC2, 0x08, 0x00}, "ret", "0008", 3},
      {{0xC8, 0x10, 0x00, 0x00}, "enter", "0010 (16), 00", 4},
      {{0xCD, 0x80}, "int", "80 (-128)", 2},
      {{0xCC}, "int", "3", 1},
      {{0xE4, 0x60}, "in", "al, 60 (96)", 2},
      {{0xE7, 0x80}, "out", "80 (-128), eax", 2},
      {{0xEE}, "out", "dx, al", 1},
      {{0xD4, 0x0A}, "aam", "", 2},
      {{0xD5, 0x08}, "aad", "08", 2},
      // Prefixes: segment overrides (the last wins), operand and address size, lock and repeats.
      {{0x64, 0xA1, 0, 0, 0, 0}, "mov", "eax, fs:[00000000]", 6},
      {{0x2E, 0x3E, 0x8B, 0x00}, "mov", "eax, dword ptr ds:[eax]", 4},
      {{0x67, 0x67, 0x8B, 0x00}, "mov", "eax, dword ptr [eax]", 4},
      {{0x67, 0x8B, 0x07}, "mov", "eax, dword ptr [bx]", 3},
      {{0x67, 0x8B, 0x46, 0xFE}, "mov", "eax, dword ptr [bp-02]", 4},
      {{0x67, 0x8B, 0x06, 0x34, 0x12}, "mov", "eax, dword ptr [1234]", 5},
      {{0x67, 0xA1, 0x34, 0x12}, "mov", "eax, [1234]", 4},
      {{0xF3, 0xA5}, "repe movsd", "", 2},
      {{0xF2, 0xAE}, "repne scasb", "", 2},
      {{0xF0, 0x0F, 0xB1, 0x0A}, "lock cmpxchg", "dword ptr [edx], ecx", 4},
      {{0x66, 0xA5}, "movsw", "", 2},
      // Operand-free and fixed-operand one-byte cells.
      {{0x60}, "pushad", "", 1},
      {{0x66, 0x60}, "pusha", "", 2},
      {{0x9C}, "pushfd", "", 1},
      {{0x66, 0x9D}, "popf", "", 2},
      {{0x98}, "cbw", "al", 1},
      {{0x99}, "cdq", "eax", 1},
      {{0x66, 0x99}, "cwd", "ax", 2},
      {{0x9E}, "sahf", "ah", 1},
      {{0x91}, "xchg", "ecx, eax", 1},
      {{0x8C, 0xD8}, "mov", "ax, ds", 2},
      {{0x8E, 0xD8}, "mov", "ds, ax", 2},
      {{0x1E}, "push", "ds", 1},
      {{0x27}, "daa", "", 1},
      {{0x3F}, "aas", "", 1},
      {{0xF4}, "halt", "", 1},
      {{0xD6}, "salc", "", 1},
      {{0x6C}, "insb", "", 1},
      {{0x6F}, "outsd", "", 1},
      {{0xAD}, "lodsd", "", 1},
      {{0xCB}, "ret far", "", 1},
      {{0x82}, "???", "", 1, false},
      {{0xF1}, "???", "", 1},
      // Group extensions.
      {{0x83, 0xC8, 0x01}, "or", "eax, 01", 3},
      {{0x83, 0xD0, 0x01}, "adc", "eax, 01", 3},
      {{0x83, 0xD8, 0x01}, "sbb", "eax, 01", 3},
      {{0x83, 0xE0, 0x01}, "and", "eax, 01", 3},
      {{0x83, 0xF0, 0x01}, "xor", "eax, 01", 3},
      {{0x83, 0xF8, 0x01}, "cmp", "eax, 01", 3},
      {{0x8F, 0xC0}, "pop", "eax", 2},
      {{0x8F, 0xC8}, "pop???", "eax", 2, false},
      {{0xD0, 0xC0}, "rol", "al, 1", 2},
      {{0xD1, 0xC8}, "ror", "eax, 1", 2},
      {{0xD1, 0xD0}, "rcl", "eax, 1", 2},
      {{0xD1, 0xD8}, "rcr", "eax, 1", 2},
      {{0xD1, 0xE0}, "shl", "eax, 1", 2},
      {{0xC1, 0xE8, 0x04}, "shr", "eax, 04", 3},
      {{0xD1, 0xF0}, "???", "eax, 1", 2},
      {{0xD3, 0xF8}, "sar", "eax, cl", 2},
      {{0xF6, 0x00, 0x05}, "test", "byte ptr [eax], 05", 3},
      {{0xF6, 0x08}, "???", "byte ptr [eax]", 2, false},
      {{0xF6, 0x10}, "not", "byte ptr [eax]", 2},
      {{0xF7, 0xD8}, "neg", "eax", 2},
      {{0xF7, 0x20}, "mul", "dword ptr [eax]", 2},
      {{0xF7, 0x28}, "imul", "dword ptr [eax]", 2},
      {{0xF7, 0x30}, "div", "dword ptr [eax]", 2},
      {{0xF7, 0x38}, "idiv", "dword ptr [eax]", 2},
      {{0xFE, 0xC0}, "inc", "al", 2},
      {{0xFE, 0xC8}, "dec", "al", 2},
      {{0xFE, 0xD0}, "???inc", "al", 2, false},
      {{0xFE, 0xD8}, "???dec", "al", 2, false},
      {{0xFF, 0x00}, "inc", "dword ptr [eax]", 2},
      {{0xFF, 0x08}, "dec", "dword ptr [eax]", 2},
      {{0xFF, 0x10}, "call", "dword ptr [eax]", 2},
      {{0xFF, 0x18}, "call", "fword ptr [eax]", 2},
      {{0xFF, 0x20}, "jmp", "dword ptr [eax]", 2},
      {{0xFF, 0x28}, "jmp", "fword ptr [eax]", 2},
      {{0xFF, 0x30}, "push", "dword ptr [eax]", 2},
      {{0xFF, 0x38}, "???", "dword ptr [eax]", 2, false},
      // The two-byte map.
      {{0x0F, 0x94, 0xC0}, "setz", "al", 3},
      {{0x0F, 0x44, 0xC1}, "cmovz", "eax, ecx", 3},
      {{0x0F, 0xB6, 0x45, 0x08}, "movzx", "eax, byte ptr [ebp+08]", 4},
      {{0x0F, 0xBF, 0xC8}, "movsx", "ecx, ax", 3},
      {{0x0F, 0xA2}, "cpuid", "", 2},
      {{0x0F, 0x31}, "rdtsc", "", 2},
      {{0x0F, 0xBA, 0xE0, 0x03}, "bt", "eax, 03", 4},
      {{0x0F, 0xBA, 0xF8, 0x03}, "btc", "eax, 03", 4},
      {{0x0F, 0xBA, 0xC0, 0x03}, "???", "eax, 03", 4, false},
      {{0x0F, 0xAB, 0xC8}, "bts", "eax, ecx", 3},
      {{0x0F, 0xA4, 0xC2, 0x04}, "shld", "edx, eax, 04", 4},
      {{0x0F, 0xAD, 0xC2}, "shrd", "edx, eax, cl", 3},
      {{0x0F, 0xC8}, "bswap", "eax", 2},
      {{0x0F, 0xA0}, "push", "fs", 2},
      {{0x0F, 0x20, 0xC0}, "mov", "eax, cr0", 3},
      {{0x0F, 0x22, 0xD8}, "mov", "cr3, eax", 3},
      {{0x0F, 0x23, 0xF8}, "mov", "dr7, eax", 3},
      {{0x0F, 0x0B}, "ud2", "", 2},
      {{0x0F, 0xB9}, "invalid opcode", "", 2, false},
      {{0x0F, 0xFF}, "ud", "", 2, false},
      {{0x0F, 0x05}, "???", "", 2},
      {{0x0F, 0x00, 0xC8}, "str", "ax", 3},
      {{0x0F, 0x01, 0x10}, "lgdt", "[eax]", 3},
      {{0x0F, 0x0D, 0x08}, "prefetchw", "[eax]", 3},
      {{0x0F, 0x18, 0x00}, "prefetchnta", "[eax]", 3},
      {{0x0F, 0x0F, 0xC1, 0x9E}, "pfadd", "eax, ecx", 4},
      {{0x0F, 0x0F, 0xC1, 0x1C}, "pf2iw", "eax, ecx", 4},
      {{0x0F, 0x0F, 0xC1, 0x1D}, "pf2id", "eax, ecx", 4},
      {{0x0F, 0x0F, 0x00, 0xB0}, "pfcmpeq", "eax, qword ptr [eax]", 4},
      {{0x0F, 0x0F, 0xC1, 0xFF}, "???", "eax, ecx", 4, false},
      {{0x0F, 0x10, 0xC1}, "movups", "eax, ecx", 3},
      {{0x0F, 0x11, 0x00}, "movups", "[eax], eax", 3},
      {{0x0F, 0x12, 0xC1}, "movhlps", "eax, ecx", 3},
      {{0x0F, 0x12, 0x00}, "movlps", "eax, [eax]", 3},
      {{0x0F, 0x16, 0xC1}, "movlhps", "eax, ecx", 3},
      {{0x0F, 0x52, 0xC1}, "rsqrtps", "eax, ecx", 3},
      {{0x0F, 0x5A, 0xC1}, "???ps", "eax, ecx", 3},
      {{0x0F, 0x62, 0xC1}, "punpckldq", "eax, ecx", 3},
      {{0x0F, 0x63, 0xC1}, "packsswb", "eax, ecx", 3},
      {{0x0F, 0x67, 0xC1}, "packuswb", "eax, ecx", 3},
      {{0x0F, 0x6F, 0x00}, "movq", "eax, qword ptr [eax]", 3},
      {{0x0F, 0x7F, 0x00}, "movq", "qword ptr [eax], eax", 3},
      {{0x0F, 0xC7, 0x08}, "cmpxchg8b", "qword ptr [eax]", 3},
      {{0x0F, 0xC7, 0x10}, "cmpxchg8b???", "qword ptr [eax]", 3, false},
      {{0x0F, 0xC2, 0xC1, 0x01}, "cmpltps", "eax, ecx", 4},
      {{0x0F, 0xC2, 0xC1, 0x0F}, "cmpordps", "eax, ecx", 4, false},
      {{0x0F, 0xC6, 0xC1, 0x1B}, "shufps", "eax, ecx, 1b (27)", 4},
      {{0x0F, 0x71, 0xD0, 0x02}, "psrlw", "eax, 02", 4},
      {{0x0F, 0x72, 0xE0, 0x02}, "psrad", "eax, 02", 4},
      {{0x0F, 0x73, 0xF0, 0x02}, "psllq", "eax, 02", 4},
      {{0x0F, 0x73, 0xE0, 0x04}, "???psraq", "eax, 04", 4, false},
      {{0x0F, 0x72, 0x10, 0x02}, "???psrld", "qword ptr [eax], 02", 4, false},
      {{0x0F, 0xFC, 0xC1}, "paddb", "eax, ecx", 3},
      {{0x0F, 0xE7, 0x00}, "movntq", "qword ptr [eax], eax", 3},
      {{0xF3, 0x0F, 0x58, 0xC1}, "repe addps", "eax, ecx", 4},
      {{0x0F, 0xAE, 0x10}, "ldmxcsr", "[eax]", 3},
      // The x87 escapes: memory sizes by operation, register order by row.
      {{0xD8, 0x45, 0xF8}, "fadd", "dword ptr [ebp-08]", 3},
      {{0xD8, 0xC1}, "fadd", "st, st(1)", 2},
      {{0xD8, 0xD9}, "fcomp", "st, st(1)", 2},
      {{0xDC, 0x00}, "fadd", "qword ptr [eax]", 2},
      {{0xDC, 0xC1}, "fadd", "st(1), st", 2},
      {{0xDC, 0xE9}, "fsub", "st(1), st", 2},
      {{0xDA, 0x00}, "fiadd", "dword ptr [eax]", 2},
      {{0xDE, 0x38}, "fidivr", "word ptr [eax]", 2},
      {{0xDE, 0xF9}, "fdiv", "st(1), st", 2},
      {{0xDE, 0xD9}, "fcompp", "", 2},
      {{0xD9, 0x00}, "fld", "dword ptr [eax]", 2},
      {{0xD9, 0x08}, "???", "", 2, false},
      {{0xD9, 0x38}, "fstcw", "[eax]", 2},
      {{0xD9, 0xC9}, "fxch", "st, st(1)", 2},
      {{0xD9, 0xD0}, "fnop", "", 2},
      {{0xD9, 0xE8}, "fld1", "", 2},
      {{0xD9, 0xFF}, "fcos", "", 2},
      {{0xD9, 0xE2}, "???", "", 2, false},
      {{0xDA, 0xC1}, "fcmovb", "st, st(1)", 2},
      {{0xDA, 0xD9}, "fcmovu", "st, st(1)", 2},
      {{0xDA, 0xE9}, "fucompp", "st, st(1)", 2},
      {{0xDA, 0xE0}, "???", "st, st", 2, false},
      {{0xDB, 0x28}, "fld", "tword ptr [eax]", 2},
      {{0xDB, 0x18}, "fistp", "dword ptr [eax]", 2},
      {{0xDB, 0xC1}, "fcmovnb", "st, st(1)", 2},
      {{0xDB, 0xE9}, "fucomi", "st, st(1)", 2},
      {{0xDB, 0xE3}, "finit", "", 2},
      {{0xDB, 0xE2}, "fclex", "", 2},
      {{0xDB, 0xE0}, "???", "", 2, false},
      {{0xDD, 0x00}, "fld", "qword ptr [eax]", 2},
      {{0xDD, 0x38}, "fstsw", "[eax]", 2},
      {{0xDD, 0xC1}, "ffree", "st(1)", 2},
      {{0xDD, 0xD9}, "fstp", "st(1)", 2},
      {{0xDD, 0xE1}, "fucom", "st(1), st", 2},
      {{0xDD, 0xE9}, "fucomp", "st(1)", 2},
      {{0xDD, 0xC9}, "???", "", 2, false},
      {{0xDF, 0x28}, "fild", "qword ptr [eax]", 2},
      {{0xDF, 0x30}, "fbstp", "tword ptr [eax]", 2},
      {{0xDF, 0x00}, "fild", "word ptr [eax]", 2},
      {{0xDF, 0xE0}, "fstsw", "ax", 2},
      {{0xDF, 0xE9}, "fucomip", "st, st(1)", 2},
      {{0xDF, 0xF1}, "fcomip", "st, st(1)", 2},
      {{0xDF, 0xC1}, "???", "st, st(1)", 2, false},
  };
  return table;
}

// Places the bytes and decodes at the same address. The source belongs to the caller and keeps
// earlier bytes and names, so a test can decode several instructions at one address: a later
// placement overwrites the start, and what is left of a longer predecessor lies behind the new
// instruction.
disassembledLine decodeAt(testing::fakeCodeSource& source, std::uint32_t address,
                          const std::vector<std::uint8_t>& bytes, unsigned flags = 0) {
  source.place(address, bytes);
  return disassemble(source, address, flags);
}

TEST(Disassembler, EveryRowGivesItsTextAndLength) {
  for (const row& r : rows()) {
    // A fresh source per row keeps bytes of a previous, longer row out of the window; behind the
    // row's own bytes it reads zeros.
    testing::fakeCodeSource source;
    disassembledLine line = decodeAt(source, codeAddress, r.bytes);
    EXPECT_EQ(narrow(line.text), plainLine(r.mnemonic, r.operands)) << r.mnemonic << " " << r.operands;
    // `next` is the address of the following instruction. The ten-byte `C7 05` row must give
    // 0040100a. The row's text is added to the message because the loop would otherwise not tell
    // which row failed.
    EXPECT_EQ(line.next, codeAddress + r.length) << r.mnemonic << " " << r.operands;
  }
}

// The expected lines are written out in full instead of going through `plainLine`, so that the
// widths of the columns and the blanks between them are pinned down as well.
TEST(Disassembler, AddressAndByteColumns) {
  struct columnCase {
    std::vector<std::uint8_t> bytes;
    unsigned flags;
    const char* text;
  };
  // Flag 2 puts the address in front and flag 4 the instruction bytes, so 6 gives both, address
  // first. The combination 1, 8 and 16 must leave the line as it is with flags 0. The last case
  // ends in one space: the mnemonic is longer than its column, and the separator still follows.
  const columnCase cases[] = {
      {{0x55}, 6, "00401000     55                       push         ebp"},
      {{0x55}, 2, "00401000     push         ebp"},
      {{0x8B, 0x45, 0xF8}, 4, "8b45f8                   mov          eax, dword ptr [ebp-08]"},
      {{0x55}, 1 | 8 | 16, "push         ebp"},
      {{0x0F, 0xB9}, 0, "invalid opcode "},
  };
  for (const columnCase& c : cases) {
    testing::fakeCodeSource source;
    EXPECT_EQ(narrow(decodeAt(source, codeAddress, c.bytes, c.flags).text), c.text);
  }
}

// A name is woven in differently by operand kind: a memory operand shows the name and the address
// with an L, an immediate shows the name, a colon and the number, and a branch target shows the
// name, the address and the direction mark.
TEST(Disassembler, SymbolNamesAndImportThunks) {
  testing::fakeCodeSource source;
  source.name(0x00402000, u"counter");
  EXPECT_EQ(narrow(decodeAt(source, codeAddress, {0xC7, 0x05, 0x00, 0x20, 0x40, 0x00, 0x0A, 0, 0, 0}).text),
            plainLine("mov", "dword ptr [counter ( L00402000 )], 0000000a (10)"));
  // Here the address is an immediate, not a memory reference, and it is still looked up. The
  // decimal value follows as for other immediates: 00402000 is 4202496.
  EXPECT_EQ(narrow(decodeAt(source, codeAddress, {0x68, 0x00, 0x20, 0x40, 0x00}).text),
            plainLine("push", "counter : 00402000 (4202496)"));
  // The call ends at 00401005, and adding 0FFB gives 00402000, the address named above.
  EXPECT_EQ(narrow(decodeAt(source, codeAddress, {0xE8, 0xFB, 0x0F, 0x00, 0x00}).text),
            plainLine("call", "counter ( 00402000 ) +"));

  // A call into a thunk that jumps through 00403000, which holds the address of a named routine.
  testing::fakeCodeSource thunks;
  // `FF 25` is an indirect jump through the address that follows it, 00403000. The call decoded
  // below ends at 00401005 and adds FB, so it lands on this thunk at 00401100.
  thunks.place(0x00401100, {0xFF, 0x25, 0x00, 0x30, 0x40, 0x00});
  // The slot's content in little-endian order: 00405000. The thunk itself has no name, so the one
  // expected in the call line can come only from following the slot.
  thunks.place(0x00403000, {0x00, 0x50, 0x40, 0x00});
  thunks.name(0x00405000, u"ExitProcess");
  thunks.name(0x00401050, u"???"); // the session's "no name" answer
  EXPECT_EQ(narrow(decodeAt(thunks, codeAddress, {0xE8, 0xFB, 0x00, 0x00, 0x00}).text),
            plainLine("call", "ExitProcess ( 00401100 ) +"));
  EXPECT_EQ(narrow(decodeAt(thunks, codeAddress, {0xEB, 0x4E}).text), plainLine("jmp", "00401050 +"));

  // A thunk whose slot points back at the thunk: the look-up gives up after a few rounds.
  testing::fakeCodeSource loop;
  loop.place(0x00401100, {0xFF, 0x25, 0x00, 0x30, 0x40, 0x00});
  // The slot holds 00401100, the address of the thunk that reads it, so following it leads back to
  // the start without end.
  loop.place(0x00403000, {0x00, 0x11, 0x40, 0x00});
  EXPECT_EQ(narrow(decodeAt(loop, codeAddress, {0xE8, 0xFB, 0x00, 0x00, 0x00}).text),
            plainLine("call", "00401100 +"));
  // The fake counts calls of `symbolAt`. A loose upper bound is enough to show that the search
  // stops early, and it leaves the exact number of rounds free to change.
  EXPECT_LT(loop.lookUps, 20);

  // The slot of a thunk that cannot be read gives no name.
  testing::fakeCodeSource wild;
  // The thunk shares a page with the call and can be read, but its slot address 70000000 lies in a
  // page where nothing was placed, so `readCode` returns false there.
  wild.place(0x00401100, {0xFF, 0x25, 0x00, 0x00, 0x00, 0x70});
  EXPECT_EQ(narrow(decodeAt(wild, codeAddress, {0xE8, 0xFB, 0x00, 0x00, 0x00}).text),
            plainLine("call", "00401100 +"));
}

TEST(Disassembler, UnreadableMemory) {
  // Nothing is placed, so the first read fails. The message carries the address although flags 0
  // ask for no address column.
  testing::fakeCodeSource source;
  disassembledLine line = disassemble(source, 0x00401003, 0);
  EXPECT_EQ(narrow(line.text), "00401003 Sorry, this memory can't be read.");
  // The listing must move on even when nothing could be decoded. The expected addresses in this
  // test fit adding 16 and rounding down to a multiple of 8: 00401003 becomes 00401013 and then
  // 00401010.
  EXPECT_EQ(line.next, 0x00401010u);
  // This start tells that rule from rounding up to the next 16-byte boundary, which would give
  // 00401010: 0040100f plus 16 is 0040101f, rounded down to 00401018. Flags 6 must not change the
  // step.
  EXPECT_EQ(disassemble(source, 0x0040100F, 6).next, 0x00401018u);

  // A window of 30 bytes is needed even when the instruction is shorter.
  source.place(codeAddress, {0x90});
  // Offset 29 is the last byte of the 30-byte window. The one-byte instruction at offset 0 is
  // readable, yet the result is the message and a step to 00401010, not to 00401001.
  source.makeUnreadable(codeAddress + 29);
  line = disassemble(source, codeAddress, 0);
  EXPECT_EQ(narrow(line.text), "00401000 Sorry, this memory can't be read.");
  EXPECT_EQ(line.next, 0x00401010u);
}

// The three inputs fill the window exactly, 30 bytes, and break off at different stages of
// decoding. The bytes behind the window are readable zeros, so it is the window's end and not a
// failed read that makes them unknown.
TEST(Disassembler, InstructionsRunningOutOfTheWindowAreUnknown) {
  // Prefixes alone: the window ends before an opcode is found.
  const std::vector<std::uint8_t> prefixes(30, 0x66);
  // The opcode B8 takes the last byte of the window, which leaves no room for its immediate.
  std::vector<std::uint8_t> longImmediate(29, 0x66);
  longImmediate.push_back(0xB8);
  // After 26 prefixes come opcode, ModRM and SIB at offsets 26 to 28. ModRM 84 asks for a
  // four-byte displacement, but only its first byte, at offset 29, is still inside.
  std::vector<std::uint8_t> longSib(26, 0x3E);
  for (std::uint8_t b : {0x8B, 0x84, 0x24, 0x00}) longSib.push_back(b);
  for (const auto& bytes : {prefixes, longImmediate, longSib}) {
    testing::fakeCodeSource source;
    disassembledLine line = decodeAt(source, codeAddress, bytes, 4);
    std::string text = narrow(line.text);
    // With flag 4 the bytes come first: 30 bytes at two digits each make 60 characters, and one
    // space brings the mnemonic to position 61.
    EXPECT_EQ(text.substr(61), plainLine("???", "")) << text;
    // The whole window is skipped, not just one byte, so a listing does not start again in the
    // middle of the prefixes.
    EXPECT_EQ(line.next, codeAddress + 30);
  }
}

#ifdef CVX_OBJDUMP
// Offsets of the lines of objdump's listing that carry an instruction text (continuation lines
// of long instructions carry none).
std::set<unsigned> outsideInstructionStarts(const std::vector<std::uint8_t>& bytes) {
  // Must be a writable array, because `mkstemp` replaces the X characters in place with the name
  // it chose.
  char path[] = "/tmp/cvxdisasmXXXXXX";
  int fd = mkstemp(path);
  // EXPECT rather than ASSERT, here and below: ASSERT returns without a value and does not compile
  // in a function that returns a result.
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  // `-b binary` treats the file as raw bytes starting at address 0, so the offsets in the listing
  // equal indexes into `bytes`. `-D` is needed since such a file has no section marked as code.
  std::string command = std::string(CVX_OBJDUMP) + " -D -b binary -m i386 -M intel " + path;
  // If the command cannot be started or prints nothing, the result is an empty set, and the caller
  // fails at its first look-up instead of passing with nothing compared.
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (pipe) pclose(pipe);
  // Removed only after `pclose` has waited for objdump to finish with the file.
  unlink(path);
  // Requires offset, colon, tab, byte digits, and then a second tab with text behind it. A
  // ten-byte `mov` is listed as seven bytes and then three; without the last condition the second
  // line would count as an instruction start at offset 7. Header lines do not fit the pattern
  // either.
  static const std::regex instructionLine(R"(^\s*([0-9a-f]+):\t[0-9a-f ]+\t\S.*$)");
  // The ordering is used by the caller: the element after a start is where the next instruction
  // begins.
  std::set<unsigned> starts;
  std::istringstream in(output);
  std::string line;
  std::smatch match;
  while (std::getline(in, line))
    if (std::regex_match(line, match, instructionLine))
      starts.insert(std::stoul(match[1].str(), nullptr, 16));
  return starts;
}

// All rows that objdump decodes are laid end to end and listed once; every row must start an
// instruction of the listing and end where the next one starts.
TEST(Disassembler, LengthsAgreeWithObjdump) {
  std::vector<std::uint8_t> corpus;
  std::vector<std::pair<unsigned, const row*>> starts;
  for (const row& r : rows()) {
    if (!r.outsideAgrees) continue;
    // The offset is taken before the bytes are appended. The first row, of three bytes, starts at
    // 0, the second at 3, and that one's ten bytes put the third at 13.
    starts.emplace_back(static_cast<unsigned>(corpus.size()), &r);
    corpus.insert(corpus.end(), r.bytes.begin(), r.bytes.end());
  }
  // A closing one-byte `nop` gives the last row a following start to measure against.
  corpus.push_back(0x90);
  std::set<unsigned> outside = outsideInstructionStarts(corpus);
  for (auto [start, r] : starts) {
    auto found = outside.find(start);
    // Both conditions must stop the test, since the next steps advance the iterator and read
    // through it, which is undefined at the end of the set. A row missing here usually means that
    // an earlier one was read with another length.
    ASSERT_NE(found, outside.end()) << r->mnemonic << " " << r->operands;
    ASSERT_NE(std::next(found), outside.end());
    EXPECT_EQ(*std::next(found) - start, r->length) << r->mnemonic << " " << r->operands;
  }
}

// Listing lines of objdump by offset: an instruction text, "(bad)" for bytes it cannot decode.
std::map<unsigned, std::string> outsideListing(const std::vector<std::uint8_t>& bytes) {
  char path[] = "/tmp/cvxdisasmXXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  std::string command = std::string(CVX_OBJDUMP) + " -D -b binary -m i386 -M intel " + path;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (pipe) pclose(pipe);
  unlink(path);
  // The second group captures the instruction text; the first is the offset in hexadecimal. Lines
  // without text are passed over here too.
  static const std::regex instructionLine(R"(^\s*([0-9a-f]+):\t[0-9a-f ]+\t(\S.*)$)");
  std::map<unsigned, std::string> listing;
  std::istringstream in(output);
  std::string line;
  std::smatch match;
  while (std::getline(in, line))
    if (std::regex_match(line, match, instructionLine))
      listing[std::stoul(match[1].str(), nullptr, 16)] = match[2];
  return listing;
}

// One cell of every opcode map with fixed ModRM, SIB, displacement and immediate patterns, each
// in a 32-byte slot padded with nops so that the outside listing comes back in step. Cells that
// we print as unknown and cells where the two decoders read different encodings by design
// (VEX, EVEX and XOP forms behind register-form 62, C4, C5 and 8F; ud0 and ud1 behind 0F FF and
// 0F B9) are left out, and so are cells that objdump cannot decode.
TEST(Disassembler, LengthsOfEveryOpcodeCellAgreeWithObjdump) {
  // Must stay larger than the longest cell, 11 bytes, or the padding size below would wrap around.
  // It also exceeds the 30-byte window, so decoding one cell never sees bytes of the next.
  constexpr unsigned slot = 32;
  // The patterns cover SIB with a one-byte displacement (44, 7C), SIB without one (0C), four-byte
  // displacements (85, 05) and registers (C1, F9, E0). The middle three bits, which select the
  // operation in group opcodes, take the values 0, 1, 4 and 7; the other four are not exercised.
  const std::uint8_t modrmPatterns[] = {0x44, 0x85, 0x05, 0xC1, 0x7C, 0xF9, 0x0C, 0xE0};
  std::vector<std::vector<std::uint8_t>> cells;
  auto isPrefix = [](unsigned b) {
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || (b >= 0x64 && b <= 0x67) || b == 0xF0 ||
           b == 0xF2 || b == 0xF3;
  };
  for (unsigned first = 0; first < 256; ++first) {
    // A prefix would make the pattern byte behind it the opcode, so the cell would no longer test
    // the opcode it stands for.
    if (isPrefix(first)) continue;
    // Byte 0F opens the two-byte map and runs through all second bytes. For other first bytes the
    // loop runs once, and `second` is not put into the cell.
    for (unsigned second = 0; second < (first == 0x0F ? 256u : 1u); ++second) {
      if (first == 0x0F && (second == 0xB9 || second == 0xFF)) continue;
      for (std::uint8_t modrm : modrmPatterns) {
        // ModRM values from C0 up have both top bits set, which selects a register instead of
        // memory. The four opcodes tested next are dropped only in that form; their memory forms
        // stay in the corpus.
        bool registerForm = modrm >= 0xC0;
        if (registerForm && (first == 0x62 || first == 0xC4 || first == 0xC5 || first == 0x8F)) continue;
        std::vector<std::uint8_t> cell = {std::uint8_t(first)};
        if (first == 0x0F) cell.push_back(std::uint8_t(second));
        // ModRM plus eight bytes is enough for the longest case among the patterns, a four-byte
        // displacement followed by a four-byte immediate. `81 85` uses up its cell exactly:
        // displacement 24 11 22 33, immediate 04 05 06 07, length 10. After a SIB pattern, 24
        // means base esp without an index.
        for (std::uint8_t b :
             {modrm, std::uint8_t(0x24), std::uint8_t(0x11), std::uint8_t(0x22), std::uint8_t(0x33),
              std::uint8_t(0x04), std::uint8_t(0x05), std::uint8_t(0x06), std::uint8_t(0x07)})
          cell.push_back(b);
        cells.push_back(cell);
      }
    }
  }
  std::vector<std::uint8_t> corpus;
  for (const auto& cell : cells) {
    corpus.insert(corpus.end(), cell.begin(), cell.end());
    // Fills the cell up to 32 bytes with `nop`, so cell i starts at i * 32 whatever length its
    // instruction has. Leftover operand bytes may decode to anything; the run of nops lets objdump
    // catch up before the next slot.
    corpus.resize(corpus.size() + slot - cell.size(), 0x90);
  }
  corpus.push_back(0x90);
  // One objdump run covers the whole corpus, instead of starting a process for each of the several
  // thousand cells.
  std::map<unsigned, std::string> listing = outsideListing(corpus);
  testing::fakeCodeSource source;
  source.place(codeAddress, corpus);
  unsigned compared = 0;
  for (unsigned i = 0; i < cells.size(); ++i) {
    unsigned start = i * slot;
    auto line = listing.find(start);
    // If no instruction starts at the slot, the previous cell swallowed its padding and further
    // comparisons would mean nothing, so the test stops.
    ASSERT_NE(line, listing.end()) << "listing out of step at cell " << i;
    if (line->second.find("(bad)") != std::string::npos) continue;
    disassembledLine ours = disassemble(source, codeAddress + start, 0);
    if (narrow(ours.text).find("???") != std::string::npos) continue;
    auto next = std::next(line);
    ASSERT_NE(next, listing.end());
    // Both sides are reduced to a length from the slot's start. The first cell, `00 44 24 11`,
    // takes four bytes: `next` is 00401004 here, and the listing's following line is at offset 4.
    EXPECT_EQ(ours.next - codeAddress - start, next->first - start)
        << narrow(ours.text) << " / " << line->second << " at cell " << i;
    ++compared;
  }
  // Guards against a test that passes because nearly everything was skipped: more than half of the
  // cells must have reached the comparison.
  EXPECT_GT(compared, cells.size() / 2); // the corpus is mostly decodable by both
}
#endif

} // namespace
} // namespace cvx::debug
