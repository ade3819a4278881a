// Golden tests of the translation: each VI program under vi/ is built through the writers and the
// translator, written as an object, and its .text bytes and the outside disassembler's listing
// (i686-w64-mingw32-objdump -d -r -l) are compared with vi/NAME.golden. A second table names byte
// sequences worked out by hand that each program's code must contain (or must not), so that a
// golden file written from wrong output cannot pass. CVX_UPDATE_GOLDEN=1 rewrites the golden files.
#include "backendTestSupport.h"
#include "cvxcgen/backend/coffWriter.h"
#include "cvxcgen/backend/viText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace cvx::cgen::testing {
namespace {

const std::filesystem::path programs = CVX_VI_PROGRAM_DIR;

struct builtProgram {
  std::vector<uint8_t> text;
  std::string listing;
};

builtProgram buildAndList(const std::string& name) {
  viProgramBuilder builder;
  builder.build(readFile(programs / (name + ".vi")));
  builtProgram result;
  result.text = segmentBytes(*builder.textSegment());
  scratchDirectory scratch;
  std::filesystem::path object = scratch / (name + ".obj");
  {
    memoryOutputStream stream;
    EXPECT_EQ(GEN_WriteAndClose(utf16(name + ".obj"), utf16(name + ".obj"), &stream), writeOutcome::written);
    writeBinaryFile(object, stream.bytes);
  }
  commandResult listed = runCommand("i686-w64-mingw32-objdump -d -r -l " + object.string());
  EXPECT_EQ(listed.exitCode, 0) << listed.errors;
  EXPECT_EQ(listed.errors, "");
  size_t start = listed.output.find("Disassembly of section");
  result.listing = start == std::string::npos ? listed.output : listed.output.substr(start);
  return result;
}

std::string goldenText(const builtProgram& program) {
  return "text: " + hexBytes(program.text) + "\n" + program.listing;
}

struct knownBytes {
  const char* program;
  const char* mustContain;    // hex bytes in our .text, worked out by hand
  const char* mustNotContain; // or null
};

const knownBytes knownBytesTable[] = {
    {"jumpForwardShort", "EB 43", nullptr},
    {"jumpForwardNear", "E9 44 00 00 00", "EB"},
    {"jumpBackwardShort", "EB 80", nullptr},
    {"jumpBackwardNear", "E9 7C FF FF FF", nullptr},
    {"adjustStack", "83 C4 10 8B E5 8D 65 F4 5D C3", "83 C4 08"},
    {"frames", "8D 6C 24 08 51 8B E5 5D C3", nullptr},
    {"frames", "81 EC FF 0F 00 00", nullptr},
    {"frames", "B8 00 10 00 00 E8 00 00 00 00", nullptr},
    {"frameFill", "83 EC 08 C7 04 24 CC CC CC CC C7 44 24 04 CC CC CC CC", nullptr},
    {"frameFill", "8B FC B8 CC CC CC CC AB AB AB AB", nullptr},
    {"frameFill", "53 56 57 8D 7C 24 0C B9 0A 00 00 00 B8 CC CC CC CC F3 AB", nullptr},
    {"threadBlock", "64 A3 14 00 00 00 64 A1 00 00 00 00 64 A3 00 00 00 00", nullptr},
    {"threadBlock", "FF 24 8D FC FF FF FF", nullptr},
    {"cStyle", "B8 05 00 00 00 C3", "55"},
    {"cStyle", "3B 65 FC 74 05 E8", nullptr},
    {"constants", "6A 00 68 E8 03 00 00 83 65 F8 00", nullptr},
    {"constants", "8B 45 08 40 83 C0 01 CE 8D 04 40", nullptr},
    {"constants", "03 45 08 73 02 CD 04", "8B 4D 08"},
    {"constants", "DD 05 00 00 00 00 D9 EE DE C1", nullptr},
    {"compare", "66 83 38 00 74", nullptr},
    {"compare", "33 D2 8A 55 F8 0F BE D2", nullptr},
    {"prePass", "EB 04 90 EB 01 CC", nullptr},
    {"prePass", "E8 00 00 00 00 5F 5E 5B C3", "B8 01 00 00 00"},
    {"lines", "B8 01 00 00 00 83 C0 02 5D C3", "8B E5"},
    // Look-ahead passes over programcounter and nop records: the constant becomes an immediate,
    // the sum is stored where it is (kept in eax, so the variable is not loaded again), and the
    // test over a jmp jumps to the jmp's label on the opposite condition.
    {"lookAhead", "8B 45 08 83 C0 05 89 45 08 85 C0 75", "B9 05 00 00 00"},
    // A running sum kept in eax through the loop; n reloaded after the label a jump comes back to.
    {"joins", "33 C0 8B 4D 08 85 C9 0F 8E 08 00 00 00 03 C1 49 89 4D 08 EB ED", nullptr},
    // n loaded again at the label that the jump back comes to, though the jump before it knew it.
    {"loopEnteredByJump", "8B 4D 08 8B 4D 08 85 C9", nullptr},
    // The value below a comparison waits in eax; the joining path moves its edx to the ecx of the
    // other path; the loads of a and b are known at Else.
    {"joins", "3B CA 0F 8E 02 00 00 00 EB 02 8B CA 03 C1", nullptr},
    // The two entries come to the label in each other's registers: one exchange.
    {"joins", "85 D2 74 02 87 C1 2B C1", nullptr},
    // A label reached by a text comparison: everything spilled on both paths.
    {"joins", "B8 07 00 00 00", nullptr},
    {"joins", "50 8B FA 8B F1", nullptr},
    {"joins", "58 40 50 58 5F", nullptr},
    // n is loaded once: the label's knowledge from the test and the fall-through agree.
    {"joins", "8B 45 08 83 F8 03 74 00 8B C8 03 C8 8B C1", nullptr},
    // A store through an address ends what registers knew of frame variables; one into a
    // parameter slot ends what they knew of that slot.
    {"joins", "C7 00 4D 00 00 00 8B 45 08", nullptr},
    {"joins", "C7 45 08 09 00 00 00 8B 45 08", nullptr},
    // Values computed after the return point wait in ebx and esi across the cut.
    {"joins", "8B D8 8B F1 E8 00 00 00 00 8D 65 F4 03 DE", nullptr},
    // Eight entries do not fit ebx, esi and edi: all spilled, then after the cut the eight words on
    // the top of the machine stack move up to the frame's bottom, highest first, and esp is reset
    // below them.
    {"joins",
     "E8 00 00 00 00 8D 8C 24 1C 00 00 00 8D 95 F0 FF FF FF 8B 01 89 02 83 E9 04 83 EA 04 3B CC 73 F2 8D 65 "
     "D4",
     nullptr},
    // Memory operands: sub through an address with into; sub/sbb and add/adc on frame words; x87
    // division by a qword; calls through a slot and through an address.
    {"memoryOperands", "8D 4D 10 2B 41 FC CE", nullptr},
    {"memoryOperands", "2B 45 10 1B 4D 14", nullptr},
    {"memoryOperands", "03 45 10 13 4D 14", nullptr},
    {"memoryOperands", "DC 75 08", nullptr},
    {"memoryOperands", "FF 55 08", nullptr},
    {"memoryOperands", "8D 45 F0 FF 10", nullptr},
    // edx:eax from the address in eax (edx first), pushed high word first, copied word by word.
    {"memoryOperands", "8D 45 08 8B 50 04 8B 00", nullptr},
    {"memoryOperands", "FF 75 0C FF 75 08", nullptr},
    {"memoryOperands", "8B 4D 08 89 08 8B 4D 0C 89 48 04", nullptr},
    {"memoryOperands", "C7 00 07 00 00 00 C7 40 04 05 00 00 00", nullptr},
    // Straight from a data entity: an integer, an address into a register place, a real.
    {"memoryOperands", "8B 05 04 00 00 00", nullptr},
    {"memoryOperands", "BB 00 00 00 00 8B 03", nullptr},
    {"memoryOperands", "DD 05 00 00 00 00 DD 05", nullptr},
    // A byte tested at once is not widened; texts go to esi and edi with no move after.
    {"memoryOperands", "53 56 57 8A 45 08 3C 05", nullptr},
    {"memoryOperands", "53 56 57 33 C0 8A 45 08 3C 05", nullptr}, // kept by the test: widened
    // Three entries rotated into the label's registers: two exchanges.
    {"joins", "85 DB 0F 84 04 00 00 00 87 C1 87 CA 2B CA 2B C1", nullptr},
    {"memoryOperands", "8B 75 F4 8B 7D F0 87 DB 90 66 A7", nullptr},
    // A chain top stored from ecx: mov fs:[0x14], ecx.
    {"threadBlock", "64 89 0D 14 00 00 00", nullptr},
};

class viGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(viGolden, matchesTheGoldenListing) {
  std::string name = GetParam();
  builtProgram program = buildAndList(name);
  std::filesystem::path golden = programs / (name + ".golden");
  if (std::getenv("CVX_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << goldenText(program);
    GTEST_SKIP() << "golden file rewritten";
  }
  EXPECT_EQ(goldenText(program), readFile(golden));
}

INSTANTIATE_TEST_SUITE_P(programs, viGolden,
                         ::testing::Values("jumpForwardShort", "jumpForwardNear", "jumpBackwardShort",
                                           "jumpBackwardNear", "adjustStack", "frames", "frameFill",
                                           "threadBlock", "cStyle", "constants", "compare", "prePass",
                                           "lines", "joins", "memoryOperands", "lookAhead",
                                           "loopEnteredByJump"));

TEST(viKnownBytes, eachProgramHoldsTheBytesWorkedOutByHand) {
  for (const knownBytes& row : knownBytesTable) {
    viProgramBuilder builder;
    builder.build(readFile(programs / (std::string(row.program) + ".vi")));
    std::string text = hexBytes(segmentBytes(*builder.textSegment()));
    EXPECT_NE(text.find(row.mustContain), std::string::npos) << row.program << ": " << text;
    if (row.mustNotContain != nullptr) {
      EXPECT_EQ(text.find(row.mustNotContain), std::string::npos) << row.program << ": " << text;
    }
    dropCurrentObjectFile();
  }
}

} // namespace
} // namespace cvx::cgen::testing
