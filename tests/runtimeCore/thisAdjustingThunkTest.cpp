// This-adjusting thunk blocks: rewritten bytes worked out by hand for every addressing and
// adjustment width (the 8-bit form only for -128..127), the same bytes disassembled by binutils'
// objdump, decoding (8-bit adjustments sign-extended, both jump forms, other code, bad jumps)
// and the placeholder's displacement.
#include "runtimeCore/thisAdjustingThunk.h"

#include "runtimeCore/coreError.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace cvx::runtime {
namespace {

// `address` is where the block will run. The jump is relative to it, so the expected bytes hold
// for that address only.
struct EncodingCase {
  const char* what;
  std::uint32_t address, displacement;
  std::int32_t adjustment;
  std::uint32_t target;
  std::vector<std::uint8_t> bytes; // the first bytes; the rest of the 16 are F4
  const char* disassembly;         // objdump's text of the two instructions, "add ... ; jmp ..."
};

// The jump's operand is the target minus the address after the jump. In the first row add and jump
// take 5 bytes each, so 0x2000 - 0x100A = 0xFF6, stored as F6 0F 00 00. In the last row the code
// fills all 16 bytes, and a target of 0x1010 gives 0.
const EncodingCase encodingCases[] = {
    {"second base: disp8, +24",
     0x1000,
     4,
     24,
     0x2000,
     {0x83, 0x44, 0x24, 0x04, 0x18, 0xE9, 0xF6, 0x0F, 0x00, 0x00},
     "add DWORD PTR [esp+0x4],0x18 ; jmp 0x2000"},
    {"no displacement, negative 8-bit",
     0x1000,
     0,
     -8,
     0x1000,
     {0x83, 0x04, 0x24, 0xF8, 0xE9, 0xF7, 0xFF, 0xFF, 0xFF},
     "add DWORD PTR [esp],0xfffffff8 ; jmp 0x1000"},
    {"128 needs the 32-bit form",
     0x1000,
     4,
     128,
     0x2000,
     {0x81, 0x44, 0x24, 0x04, 0x80, 0x00, 0x00, 0x00, 0xE9, 0xF3, 0x0F, 0x00, 0x00},
     "add DWORD PTR [esp+0x4],0x80 ; jmp 0x2000"},
    {"-129 needs the 32-bit form",
     0x1000,
     4,
     -129,
     0x2000,
     {0x81, 0x44, 0x24, 0x04, 0x7F, 0xFF, 0xFF, 0xFF, 0xE9, 0xF3, 0x0F, 0x00, 0x00},
     "add DWORD PTR [esp+0x4],0xffffff7f ; jmp 0x2000"},
    {"-128 still fits 8 bits",
     0x1000,
     4,
     -128,
     0x2000,
     {0x83, 0x44, 0x24, 0x04, 0x80, 0xE9, 0xF6, 0x0F, 0x00, 0x00},
     "add DWORD PTR [esp+0x4],0xffffff80 ; jmp 0x2000"},
    {"displacement 127 fits 8 bits",
     0x1000,
     127,
     1,
     0x2000,
     {0x83, 0x44, 0x24, 0x7F, 0x01, 0xE9, 0xF6, 0x0F, 0x00, 0x00},
     "add DWORD PTR [esp+0x7f],0x1 ; jmp 0x2000"},
    {"displacement 128 needs 32 bits",
     0x1000,
     128,
     1,
     0x2000,
     {0x83, 0x84, 0x24, 0x80, 0x00, 0x00, 0x00, 0x01, 0xE9, 0xF3, 0x0F, 0x00, 0x00},
     "add DWORD PTR [esp+0x80],0x1 ; jmp 0x2000"},
    {"32-bit displacement and adjustment, longest form",
     0x1000,
     200,
     300,
     0x1010,
     {0x81, 0x84, 0x24, 0xC8, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00, 0xE9, 0x00, 0x00, 0x00, 0x00},
     "add DWORD PTR [esp+0xc8],0x12c ; jmp 0x1010"},
};

// Needs objdump on the path and a writable /tmp. If objdump cannot be run, no line has the
// expected form, the result is empty and the caller's comparison fails.
std::string disassemble(const ThunkBlock& block) {
  // mkstemp writes the chosen name over the X characters, so this must be a modifiable array.
  char path[] = "/tmp/thunkXXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
  close(fd);
  // The block is laid at 0x1000 so that jump targets print as absolute addresses.
  const std::string command =
      std::string("objdump -D -b binary -m i386 -M intel --adjust-vma=0x1000 ") + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (pipe) pclose(pipe);
  // Comes after pclose, which waits for objdump to end, so the file is still there while it is
  // being read.
  unlink(path);
  // The texts of the first two instruction lines ("  1000:\tbytes\ttext").
  std::string texts;
  std::size_t position = 0;
  // Stops after two instructions, which leaves out the F4 filler, or when the output runs out.
  for (int found = 0; found < 2;) {
    const std::size_t line = output.find("\n", position);
    if (line == std::string::npos) break;
    const std::string text = output.substr(position, line - position);
    position = line + 1;
    // Without any tab the inner find gives npos, and adding 1 wraps it to 0. The outer find then
    // fails as well, so such a line is skipped below.
    const std::size_t secondTab = text.find('\t', text.find('\t') + 1);
    // Drops the header lines and also the continuation lines objdump prints for long instructions,
    // which have an address and bytes but no text.
    if (text.find(":\t") == std::string::npos || secondTab == std::string::npos) continue;
    std::string instruction = text.substr(secondTab + 1);
    while (!instruction.empty() && instruction.back() == ' ') instruction.pop_back();
    // objdump pads the mnemonic into a column. Only this first gap is narrowed to one space; the
    // operands stay as printed.
    const std::size_t space = instruction.find_first_of(' ');
    const std::size_t operands = instruction.find_first_not_of(' ', space);
    if (space != std::string::npos)
      instruction = instruction.substr(0, space) + " " + instruction.substr(operands);
    texts += (found++ ? " ; " : "") + instruction;
  }
  return texts;
}

TEST(ThisAdjustingThunk, EncodesTheHandWorkedBytes) {
  for (const EncodingCase& c : encodingCases) {
    const ThunkBlock block = encodeThisAdjustingThunk(c.address, c.displacement, c.adjustment, c.target);
    std::vector<std::uint8_t> expected = c.bytes;
    expected.resize(thunkBlockSize, 0xF4);
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.end()), expected) << c.what;
    EXPECT_EQ(disassemble(block), c.disassembly) << c.what;
    // Decoding must be given the address used for encoding, or the relative jump would lead to
    // another target.
    const auto decoded = decodeThisAdjustingThunk(block.data(), c.address);
    // An assertion that ends the test, because the lines below dereference the result.
    ASSERT_TRUE(decoded) << c.what;
    EXPECT_EQ(decoded->adjustment, c.adjustment) << c.what;
    EXPECT_EQ(decoded->target, c.target) << c.what;
  }
}

TEST(ThisAdjustingThunk, DecodesShortJumpsSignExtendedAndRefusesOtherCode) {
  // add [esp+4], -1 (83 with FF); jmp short +0x10.
  const std::uint8_t shortForm[16] = {0x83, 0x44, 0x24, 0x04, 0xFF, 0xEB, 0x10};
  const auto decoded = decodeThisAdjustingThunk(shortForm, 0x5000);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->adjustment, -1) << "the processor sign-extends the 8-bit immediate";
  // The add takes 5 bytes and the short jump 2, so the jump counts from 0x5007 and ends at 0x5017.
  EXPECT_EQ(decoded->target, 0x5000u + 7 + 0x10);
  const std::uint8_t backwards[16] = {0x83, 0x04, 0x24, 0x10, 0xEB, 0xF0}; // add [esp], 16; jmp short -16
  const auto back = decodeThisAdjustingThunk(backwards, 0x5000);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->adjustment, 16);
  // Here the add has no displacement byte, so the jump ends at 0x5006, and F0 as -16 leads back to
  // 0x4FF6.
  EXPECT_EQ(back->target, 0x5000u + 6 - 16) << "the short jump's displacement is signed";
  // An ordinary function start: push ebp; mov ebp, esp; sub esp, 8. It does contain an 83, but not
  // as its first byte.
  const std::uint8_t function[16] = {0x55, 0x89, 0xE5, 0x83, 0xEC, 0x08};
  EXPECT_FALSE(decodeThisAdjustingThunk(function, 0x5000));
  const std::uint8_t placeholder[16] = {0xF4, 0x04, 0xF4, 0xF4};
  EXPECT_FALSE(decodeThisAdjustingThunk(placeholder, 0x5000));
  // The add is complete, but 90 is neither E9 nor EB. Code that begins as a thunk and goes on
  // differently throws, while code that does not begin as one gives an empty result.
  const std::uint8_t badJump[16] = {0x83, 0x04, 0x24, 0x05, 0x90};
  EXPECT_THROW(decodeThisAdjustingThunk(badJump, 0x5000), CoreError);
}

TEST(ThisAdjustingThunk, PlaceholderDisplacements) {
  const struct {
    std::uint8_t byte1, byte2;
    std::uint32_t displacement;
  } cases[] = {{0x00, 0xF4, 0}, {0x7F, 0xF4, 127}, {0x80, 0x00, 128}, {0xFE, 0x7F, 32766}};
  for (const auto& c : cases) {
    // The target is in bytes 4 to 7, lowest byte first, whichever form the displacement has.
    const std::uint8_t block[16] = {0xF4, c.byte1, c.byte2, 0xF4, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(placeholderDisplacement(block), c.displacement);
    EXPECT_EQ(placeholderTarget(block), 0x12345678u);
  }
}

} // namespace
} // namespace cvx::runtime
