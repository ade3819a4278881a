// COFF writer: byte layouts of headers, symbols and relocations; the sample object read back by
// mingw objdump and linked by mingw ld; long names, the relocation overflow form, the .file and
// function chains of a large object, and the line-number limit.
#include "cvxcgen/backend/coffWriter.h"

#include "backendTestSupport.h"
#include "coffSampleObject.h"
#include "cvxcgen/backend/compilerOptions_interface.h"
#include "cvxcgen/backend/fastOutputStream_file.h"
#include "cvxcgen/backend/lineNumberRecord.h"
#include "cvxcgen/backend/localLabel.h"
#include "cvxcgen/backend/x86Encoder.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

namespace cvx::cgen {
namespace {

using testing::little16;
using testing::little32;

// Called by its bare name, so the tests that read objects back need this tool on the search path.
const std::string objdump = "i686-w64-mingw32-objdump";

// Writes the current object file and checks the outcome. The object is gone afterwards, even when
// the writer stopped at a limit, so a test that wants to write the same content twice has to build
// it twice.
std::vector<uint8_t> writeToMemory(std::u16string_view name, writeOutcome expected = writeOutcome::written) {
  testing::memoryOutputStream out;
  EXPECT_EQ(GEN_WriteAndClose(name, name, &out), expected);
  EXPECT_FALSE(hasCurrentObjectFile());
  return out.bytes;
}

// Puts the bytes into test.obj of the scratch directory and returns what objdump says about them.
// A second call with the same directory overwrites the file; exit code and error output are left
// for the caller to check.
testing::commandResult readBack(const testing::scratchDirectory& scratch, const std::vector<uint8_t>& bytes,
                                const std::string& options) {
  testing::writeBinaryFile(scratch / "test.obj", bytes);
  return testing::runCommand(objdump + " " + options + " " + (scratch / "test.obj").string());
}

// Looks up each piece on its own, so the order in the output does not matter, and one missing
// piece does not hide the others. A piece may span several lines, which then have to follow each
// other directly.
void expectLines(const std::string& output, std::initializer_list<const char*> lines) {
  for (const char* line : lines) EXPECT_NE(output.find(line), std::string::npos) << "missing: " << line;
}

// The smallest object with a section: 20 bytes of file header, 40 of section header, four symbol
// records of 18 bytes and the 4-byte string table, 136 bytes in all. The offsets below follow from
// these sizes.
TEST(CoffWriter, AnEmptyTextSectionAndNoEntities) {
  GEN_CreateObjectFile(nullptr);
  GEN_CreateSegment(".text", 0x60000020, 0);
  std::vector<uint8_t> file = writeToMemory(u"e.obj");
  ASSERT_EQ(file.size(), 20u + 40 + 4 * 18 + 4);
  EXPECT_EQ(little16(file, 0), 0x014C);
  EXPECT_EQ(little16(file, 2), 1);
  EXPECT_EQ(little32(file, 4), 0u);
  EXPECT_EQ(little32(file, 8), 60u);         // symbol table right after the section header
  EXPECT_EQ(little32(file, 12), 1u + 1 + 2); // .file with one auxiliary record, section symbol and its aux
  EXPECT_EQ(little16(file, 18), 0x0104);     // line numbers stripped
  // Seven dwords of the section header, from the virtual size to the two 16-bit counts of
  // relocations and line numbers. An empty section has zeros in all of them, its file pointers
  // included.
  for (size_t field = 20 + 8; field < 20 + 36; field += 4) EXPECT_EQ(little32(file, field), 0u) << field;
  EXPECT_EQ(little32(file, 20 + 36), 0x60000020u);
  // .file and its name, then the section symbol with an auxiliary record of length 0.
  EXPECT_EQ(std::string(file.begin() + 60, file.begin() + 65), ".file");
  // Section number -2 marks a debugging symbol, and storage class 103 a source file name. The name
  // itself stands in the auxiliary record at 60 + 18 = 78.
  EXPECT_EQ(little16(file, 60 + 12), 0xFFFE);
  EXPECT_EQ(file[60 + 16], 103);
  EXPECT_EQ(std::string(file.begin() + 78, file.begin() + 83), "e.obj");
  // The section symbol is record 2, at 60 + 2 * 18 = 96. Its storage class is 3 (static), and its
  // auxiliary record begins with the section's length.
  EXPECT_EQ(little32(file, 96 + 18), 0u);
  EXPECT_EQ(file[96 + 16], 3);
  EXPECT_EQ(little32(file, file.size() - 4), 4u); // empty string table
}

// Eight characters fill the name field with no terminating zero. A ninth sends the name to the
// string table, and the section header then holds a slash and the decimal offset there.
TEST(CoffWriter, SectionNamesOfEightCharactersStayInlineLongerOnesGoToTheStringTable) {
  GEN_CreateObjectFile(nullptr);
  GEN_CreateSegment("12345678", 0x40000040, 0);
  GEN_CreateSegment("123456789", 0x40000040, 0); // section 1: newest first
  std::vector<uint8_t> file = writeToMemory(u"n.obj");
  EXPECT_EQ(std::string(file.begin() + 20, file.begin() + 28), std::string("/4\0\0\0\0\0\0", 8));
  EXPECT_EQ(std::string(file.begin() + 60, file.begin() + 68), "12345678");
  uint32_t symbols = little32(file, 8);
  size_t stringTable = symbols + 18 * little32(file, 12);
  // The table's length counts its own 4 bytes. The long name is stored twice, 10 bytes each with
  // its zero: once for the section header at offset 4 and once for the section symbol at offset
  // 14.
  EXPECT_EQ(little32(file, stringTable), 4u + 10 + 10);
  EXPECT_EQ(std::string(file.begin() + stringTable + 4, file.end()),
            std::string("123456789\0", 10) + std::string("123456789\0", 10));
  // The section symbol of section 1 refers to the second copy.
  size_t sectionSymbol = symbols + 18 * 2;
  // A zero first dword says that the second dword of the name field is an offset into the string
  // table rather than characters.
  EXPECT_EQ(little32(file, sectionSymbol), 0u);
  EXPECT_EQ(little32(file, sectionSymbol + 4), 14u);
}

// An unnamed entity has no symbol of its own, so the relocation names the symbol of its section
// and the entity's offset in that section moves into the relocated word.
TEST(CoffWriter, AFixUpToAnUnnamedEntityRefersToItsSectionSymbol) {
  GEN_CreateObjectFile(nullptr);
  ISegment* second = GEN_CreateSegment(".data", 0xC0000040, 0);
  ISegment* first = GEN_CreateSegment(".text", 0x60000020, 0);
  GEN_SetCurrentSegment(second);
  // Filler that gives the entity an offset other than 0: the stored word must be its 16 plus the
  // addend 4, which is 0x14.
  for (int i = 0; i < 16; ++i) GEN_EmitByte(0);
  TReferedEntity* local = GEN_CreateUmNamedReferedEntity();
  GEN_DefineReferedEntity(local);
  GEN_SetCurrentSegment(first);
  GEN_FixUpDirectOffset(local, 4);
  std::vector<uint8_t> file = writeToMemory(u"u.obj"); // F = 1
  size_t raw = little32(file, 20 + 20);
  EXPECT_EQ(little32(file, raw), 0x14u);
  size_t relocation = little32(file, 20 + 24);
  EXPECT_EQ(little32(file, relocation), 0u);
  // Records 0 and 1 are the leading .file, 2 and 3 belong to section 1, so the symbol of section 2
  // has index 4. Type 6 below is the 32-bit absolute relocation.
  EXPECT_EQ(little32(file, relocation + 4), 1u + 1 + 2); // section 2's symbol
  EXPECT_EQ(little16(file, relocation + 8), 6);
}

// U+00E9 becomes the single byte 0xE9, while U+4E2D has no such byte and its whole name is
// replaced. The three names cover an inline name, a long one and the replacement, whose 17
// characters also need the string table.
TEST(CoffWriter, NamesWithoutAnAnsiFormGetTheStandIn) {
  GEN_CreateObjectFile(nullptr);
  ISegment* data = GEN_CreateSegment(".data", 0xC0000040, 0);
  GEN_SetCurrentSegment(data);
  GEN_DefineReferedEntity(GEN_CreateNamedReferedEntity(u"_\u4E2D"));
  GEN_DefineReferedEntity(GEN_CreateNamedReferedEntity(u"_caf\u00E9"));
  GEN_DefineReferedEntity(GEN_CreateNamedReferedEntity(u"_caf\u00E9_with_a_long_name"));
  std::vector<uint8_t> file = writeToMemory(u"x.obj");
  size_t symbols = little32(file, 8);
  // Four records come first: .file and the section symbol, each with one auxiliary record. The
  // named entities follow in the reverse of the order they were made in.
  size_t longCafe = symbols + 18 * 4; // newest first
  EXPECT_EQ(little32(file, longCafe), 0u);
  EXPECT_EQ(little32(file, longCafe + 4), 4u);
  size_t cafe = longCafe + 18;
  EXPECT_EQ(std::string(file.begin() + cafe, file.begin() + cafe + 5), "_caf\xE9");
  EXPECT_EQ(file[cafe + 5], 0);
  size_t stringTable = symbols + 18 * little32(file, 12);
  EXPECT_EQ(std::string(file.begin() + stringTable + 4, file.end()),
            std::string("_caf\xE9_with_a_long_name") + '\0' + "???toASCIIChar???" + '\0');
}

// Reads the full sample with an independent tool, so an error in a field's place or size shows up
// as a wrong index, address or name in the dump.
TEST(CoffWriter, ObjdumpReadsTheSampleWithItsSectionsSymbolsRelocationsAndLines) {
  testing::buildCoffSample(true);
  std::vector<uint8_t> file = writeToMemory(u"sample.obj");
  testing::scratchDirectory scratch;
  testing::commandResult result = readBack(scratch, file, "-x -r -t -l");
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  // objdump can print a warning and still exit with 0, so the error output is checked as well.
  EXPECT_EQ(result.errors, "");
  const std::string& out = result.output;
  // A function takes seven records: itself, .bf and .ef with an auxiliary record each, and .lf
  // with none. So _other at 11 ends before 18, where the next .file stands. The line numbers begin
  // at 274: 140 bytes of headers, 64 of section data and 7 relocations of 10 bytes. Three entries
  // of 6 bytes per function then give 292 and 310.
  expectLines(
      out, {
               "Characteristics 0x100",
               "  0 .text         00000022",
               "CONTENTS, ALLOC, LOAD, RELOC, READONLY, CODE",
               "  1 .rdata        00000016",
               "  2 .cvxdictionary 00000008",
               "[  0](sec -2)(fl 0x00)(ty    0)(scl 103) (nx 1) 0x00000009 sample.obj",
               "[  2](sec  1)(fl 0x00)(ty    0)(scl   3) (nx 1) 0x00000000 .text\nAUX scnlen 0x22 nreloc 3 "
               "nlnno 9",
               "[  4](sec  2)(fl 0x00)(ty    0)(scl   3) (nx 1) 0x00000000 .rdata\nAUX scnlen 0x16 nreloc 3 "
               "nlnno 0",
               "[  6](sec  3)(fl 0x00)(ty    0)(scl   3) (nx 1) 0x00000000 .cvxdictionary",
               "[  8](sec  2)(fl 0x00)(ty    0)(scl   2) (nx 0) 0x00000000 _table",
               "[  9](sec -2)(fl 0x00)(ty    0)(scl 103) (nx 1) 0x00000012 b.cvx",
               "[ 11](sec  1)(fl 0x00)(ty   20)(scl   2) (nx 1) 0x00000018 _other\n"
               "AUX tagndx 13 ttlsiz 0xa lnnos 274 next 20\n_other :\n   1 : 0000001b\n   3 : 00000020",
               "[ 13](sec  1)(fl 0x00)(ty    0)(scl 101) (nx 1) 0x00000000 .bf\nAUX lnno 5 size 0x0 tagndx 0 "
               "endndx 22",
               "[ 15](sec  1)(fl 0x00)(ty    0)(scl 101) (nx 0) 0x00000003 .lf",
               "[ 16](sec  1)(fl 0x00)(ty    0)(scl 101) (nx 1) 0x0000000a .ef\nAUX lnno 8 size 0x0 tagndx 0",
               "[ 18](sec -2)(fl 0x00)(ty    0)(scl 103) (nx 1) 0x00000000 a.cvx",
               "[ 20](sec  1)(fl 0x00)(ty   20)(scl   2) (nx 1) 0x0000000c _helper\n"
               "AUX tagndx 22 ttlsiz 0xa lnnos 292 next 27",
               "[ 27](sec  1)(fl 0x00)(ty   20)(scl   2) (nx 1) 0x00000000 _start\n"
               "AUX tagndx 29 ttlsiz 0xa lnnos 310 next 0\n_start :\n   1 : 00000003\n   3 : 00000008",
               "[ 34](sec  0)(fl 0x00)(ty    0)(scl   2) (nx 0) 0x00000000 _external_routine",
               "0000001c DISP32            _start",
               "00000010 DISP32            _external_routine",
               "00000008 dir32             .rdata",
               "00000000 dir32             _start",
               "RELOCATION RECORDS FOR [.cvxdictionary]:\nOFFSET   TYPE              VALUE\n00000000 dir32   "
               "          _table",
               "b.cvx:5",
               "a.cvx:20",
           });
  // Read-only data keeps its characteristics.
  EXPECT_EQ(little32(file, 20 + 40 + 36), 0x40000040u);
}

TEST(CoffWriter, TheSampleLinksIntoAnImageWithItsAddressesResolved) {
  // Without the external routine _helper makes no call and nothing is left undefined, which the
  // link needs in order to succeed.
  testing::buildCoffSample(false);
  std::vector<uint8_t> file = writeToMemory(u"sample.obj");
  testing::scratchDirectory scratch;
  testing::writeBinaryFile(scratch / "sample.obj", file);
  std::string image = (scratch / "sample.exe").string();
  testing::commandResult link = testing::runCommand("i686-w64-mingw32-ld -e _start --subsystem console -o " +
                                                    image + " " + (scratch / "sample.obj").string());
  ASSERT_EQ(link.exitCode, 0) << link.errors;
  EXPECT_EQ(link.errors, "");
  testing::commandResult dump = testing::runCommand(objdump + " -d -s -j .text -j .rdata " + image);
  ASSERT_EQ(dump.exitCode, 0) << dump.errors;
  // In this variant _helper is 5 bytes long, from 0x40100C to 0x401011, and _other begins after
  // padding at 0x401014. Its address plus 2 is 0x401016, shown in the dump as the bytes 16104000.
  expectLines(dump.output, {
                               "call   40100c <_helper>", // REL32 between functions
                               "call   401000 <_start>",
                               // DIR32: _start, _other + 2, and the unnamed entity at .rdata + 0xC
                               " 402000 00104000 16104000 0c204000 74006500",
                           });
}

// A jump table in read-only data: the addresses of labels of the code, taken while .rdata is the
// current segment, one label defined before the table is written and one after.
TEST(CoffWriter, LabelAddressesTakenInAnotherSegmentResolveToTheCode) {
  GEN_CreateObjectFile(nullptr);
  ISegment* rdata = GEN_CreateSegment(".rdata", 0x40000040, 0);
  ISegment* text = GEN_CreateSegment(".text", 0x60000020, 0);
  TReferedEntity* start = GEN_CreateNamedReferedEntity(u"_start");
  LocalLabel* before = GEN_CreateLocalLabel();
  LocalLabel* after = GEN_CreateLocalLabel();
  GEN_SetCurrentSegment(text);
  GEN_DefineReferedEntity(start);
  for (int i = 0; i < 4; ++i) text->emitByte(0x90);
  defineLocalLabel(*before); // .text + 4
  // The current segment changes between the steps because a label is defined, and its address
  // emitted, without naming a segment. The bytes of code are written through the segment pointer
  // itself.
  GEN_SetCurrentSegment(rdata);
  fixUpLabelAddress(*before);
  fixUpLabelAddress(*after);
  GEN_SetCurrentSegment(text);
  for (int i = 0; i < 5; ++i) text->emitByte(0x90);
  defineLocalLabel(*after); // .text + 9
  text->emitByte(0xC3);
  std::vector<uint8_t> file = writeToMemory(u"table.obj");
  testing::scratchDirectory scratch;
  testing::writeBinaryFile(scratch / "table.obj", file);
  std::string image = (scratch / "table.exe").string();
  testing::commandResult link = testing::runCommand("i686-w64-mingw32-ld -e _start --subsystem console -o " +
                                                    image + " " + (scratch / "table.obj").string());
  ASSERT_EQ(link.exitCode, 0) << link.errors;
  testing::commandResult dump = testing::runCommand(objdump + " -s -j .rdata " + image);
  ASSERT_EQ(dump.exitCode, 0) << dump.errors;
  // With .text linked at 0x401000, the labels at offsets 4 and 9 become 0x401004 and 0x401009,
  // printed byte by byte from the lowest.
  expectLines(dump.output, {" 402000 04104000 09104000"});
}

// 0xFFFF in the 16-bit count field is the mark of the overflow form, so this exact number of
// relocations already needs it; one fewer would still fit the plain form.
TEST(CoffWriter, SixtyFiveThousandFiveHundredThirtyFiveRelocationsUseTheOverflowForm) {
  GEN_CreateObjectFile(nullptr);
  ISegment* data = GEN_CreateSegment(".data", 0xC0000040, 0);
  GEN_SetCurrentSegment(data);
  TReferedEntity* target = GEN_CreateNamedReferedEntity(u"_x");
  // The addend is different for each word, but the addresses tell the relocations apart: number i
  // lies at offset 4 * i.
  for (int i = 0; i < 0xFFFF; ++i) GEN_FixUpDirectOffset(target, i);
  std::vector<uint8_t> file = writeToMemory(u"r.obj");
  EXPECT_EQ(little16(file, 20 + 32), 0xFFFF);
  // The section's own flags 0xC0000040 with the overflow bit 0x01000000 added.
  EXPECT_EQ(little32(file, 20 + 36), 0xC1000040u);
  size_t relocations = little32(file, 20 + 24);
  // The count record counts itself, as binutils and linkers read it; then the newest relocation.
  EXPECT_EQ(little32(file, relocations), 0x10000u);
  // Relocation records are 10 bytes long, so this is the first real one. The newest comes first:
  // number 0xFFFE, at address 4 * 0xFFFE.
  EXPECT_EQ(little32(file, relocations + 10), 4u * 0xFFFE);
  // The symbol table starts directly after 0x10000 records, the 0xFFFF relocations and the one
  // that holds the count.
  EXPECT_EQ(little32(file, 8), relocations + 10u * 0x10000);
  testing::scratchDirectory scratch;
  testing::commandResult result = readBack(scratch, file, "-r");
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  std::istringstream lines(result.output);
  size_t count = 0;
  std::string line, last;
  while (std::getline(lines, line))
    if (line.find("dir32") != std::string::npos) {
      ++count;
      last = line;
    }
  EXPECT_EQ(count, 0xFFFFu);
  // The oldest relocation is the last record and has address 0. If a reader took the count without
  // the extra record, this is the one that would be missing.
  EXPECT_EQ(last.substr(0, 8), "00000000"); // the oldest relocation is not lost
}

// 70,000 relocations: the header and the section symbol's auxiliary record hold 0xFFFF, the
// overflow record the real count; the linker resolves every one of them.
TEST(CoffWriter, SeventyThousandRelocationsLinkWithEveryWordResolved) {
  // Well past 16 bits: a count cut to its low half would read 70000 - 65536 = 4464.
  constexpr uint32_t count = 70000;
  GEN_CreateObjectFile(nullptr);
  ISegment* data = GEN_CreateSegment(".data", 0xC0000040, 0);
  ISegment* text = GEN_CreateSegment(".text", 0x60000020, 0);
  TReferedEntity* start = GEN_CreateNamedReferedEntity(u"_start");
  GEN_SetCurrentSegment(text);
  GEN_DefineReferedEntity(start);
  text->emitByte(0xC3);
  GEN_SetCurrentSegment(data);
  // Word i refers to _start + i, so each word in the linked image has a value of its own, and a
  // lost or shifted relocation changes it.
  for (uint32_t i = 0; i < count; ++i) GEN_FixUpDirectOffset(start, static_cast<int32_t>(i));
  std::vector<uint8_t> file = writeToMemory(u"many.obj");

  // The section header of .data among those that follow the 20-byte file header.
  size_t header = 20;
  while (std::string(reinterpret_cast<const char*>(&file[header]), 5) != ".data") header += 40;
  EXPECT_EQ(little16(file, header + 32), 0xFFFF);
  EXPECT_EQ(little32(file, header + 36) & 0x01000000u, 0x01000000u) << "relocation overflow flag";
  EXPECT_EQ(little32(file, little32(file, header + 24)), count + 1) << "the overflow record counts itself";
  const uint32_t symbols = little32(file, 8), symbolCount = little32(file, 12);
  bool found = false;
  // Byte 17 of a symbol is the number of auxiliary records after it. They have to be stepped over,
  // or their bytes would be read as symbols.
  for (uint32_t i = 0; i < symbolCount; i += 1 + file[symbols + 18 * i + 17]) {
    const size_t at = symbols + 18 * i;
    if (std::string(reinterpret_cast<const char*>(&file[at]), 5) != ".data" || file[at + 17] == 0) continue;
    // The auxiliary record of a section symbol starts with the 4-byte length; the 16-bit
    // relocation count follows it.
    EXPECT_EQ(little16(file, at + 18 + 4), 0xFFFF) << "auxiliary relocation count";
    found = true;
  }
  EXPECT_TRUE(found);

  testing::scratchDirectory scratch;
  testing::writeBinaryFile(scratch / "many.obj", file);
  std::string image = (scratch / "many.exe").string();
  testing::commandResult link = testing::runCommand("i686-w64-mingw32-ld -e _start --subsystem console -o " +
                                                    image + " " + (scratch / "many.obj").string());
  ASSERT_EQ(link.exitCode, 0) << link.errors;
  testing::commandResult headers = testing::runCommand(objdump + " -h " + image);
  ASSERT_EQ(headers.exitCode, 0) << headers.errors;
  // "  N .name  <size> <vma> <lma> <file offset>": .data's words in the image file; _start is the
  // first byte of .text.
  auto section = [&](const char* name, unsigned field) {
    std::smatch row;
    // The leading backslash escapes the dot that begins the section's name. The groups are size,
    // address and file offset; the load address between them is matched but not captured. A
    // section that is not found gives 0, which the assertions below reject.
    const std::regex pattern(std::string("\\") + name +
                             R"(\s+([0-9a-f]+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+))");
    if (!std::regex_search(headers.output, row, pattern)) return 0ul;
    return std::stoul(row[field], nullptr, 16);
  };
  // The linker may make the section longer than the object's data, so the size is a lower bound.
  ASSERT_GE(section(".data", 1), 4u * count);
  const size_t offset = section(".data", 3);
  const auto startAddress = static_cast<uint32_t>(section(".text", 2));
  ASSERT_NE(offset, 0u);
  ASSERT_NE(startAddress, 0u);
  std::vector<uint8_t> executable = testing::readBinaryFile(image);
  ASSERT_GE(executable.size(), offset + 4 * count);
  // Mismatches are counted and checked once, so a broken link gives one message instead of up to
  // 70,000.
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < count; ++i) wrong += little32(executable, offset + 4 * i) != startAddress + i;
  EXPECT_EQ(wrong, 0u) << "words not resolved to _start + their index";
}

// Checks with objdump that every .file's value is the index of the next .file (0 for the last)
// and every function's next function is the next one (0 for the last); returns how many .file
// symbols and functions there are.
std::pair<size_t, size_t> checkFileAndFunctionChains(const std::vector<uint8_t>& file) {
  testing::scratchDirectory scratch;
  testing::commandResult result = readBack(scratch, file, "-t");
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  // A .file line is known by section -2; its value and name follow. The name must contain no
  // blanks for the pattern to match.
  static const std::regex fileLine(R"(^\[\s*(\d+)\]\(sec -2\).* 0x([0-9a-f]+) (\S+)$)");
  static const std::regex functionLine(R"(^\[\s*(\d+)\]\(sec  1\)\(fl 0x00\)\(ty   20\).*$)");
  // The size 0x1 is part of the pattern, so the functions of the checked object must be one byte
  // long, and the pattern above it wants them in section 1. Others are passed over and missing
  // from the returned count.
  static const std::regex functionAux(R"(^AUX tagndx (\d+) ttlsiz 0x1 lnnos \d+ next (\d+)$)");
  std::vector<std::pair<unsigned, unsigned>> files;       // index, value
  std::vector<std::pair<unsigned, unsigned>> functionsAt; // index, next
  std::istringstream lines(result.output);
  std::string line;
  unsigned lastFunction = 0;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, match, fileLine))
      files.emplace_back(std::stoul(match[1]), std::stoul(match[2], nullptr, 16));
    else if (std::regex_match(line, match, functionLine))
      lastFunction = std::stoul(match[1]);
    else if (std::regex_match(line, match, functionAux)) {
      // The function's tag index points at its .bf symbol, two records on, after the function and
      // its auxiliary record. The auxiliary line carries no index of its own, so the one from the
      // preceding function line is kept for it.
      EXPECT_EQ(std::stoul(match[1]), lastFunction + 2);
      functionsAt.emplace_back(lastFunction, std::stoul(match[2]));
    }
  }
  // Written as i + 1 < size because size() - 1 would wrap around for an empty list.
  for (size_t i = 0; i + 1 < files.size(); ++i) EXPECT_EQ(files[i].second, files[i + 1].first) << i;
  if (!files.empty()) {
    EXPECT_EQ(files.back().second, 0u);
  }
  for (size_t i = 0; i + 1 < functionsAt.size(); ++i)
    EXPECT_EQ(functionsAt[i].second, functionsAt[i + 1].first) << i;
  if (!functionsAt.empty()) {
    EXPECT_EQ(functionsAt.back().second, 0u);
  }
  // An object without any .file or function passes the checks above, so callers compare these
  // counts with what they built.
  return {files.size(), functionsAt.size()};
}

// Objects far larger than the writer's and the stream's buffers, whose rewritten fields (.file
// values, next-function fields) lie far behind the records that rewrite them: written through
// the file stream to disk they are the same bytes as in memory, with intact chains.
TEST(CoffWriter, FileAndFunctionChainsOfALargeObject) {
  struct row {
    const char* title;
    int functions;
    int dataBetween;                  // data symbols listed between two functions
    const char16_t* (*source)(int i); // of function i
    size_t expectedFiles;             // .file symbols, the leading one included
  };
  // The expected number counts one .file per run of functions with the same source, plus the
  // leading one. In the second row functions 0 and 1, 2 to 4, and 5 form three runs, which makes
  // 4.
  const row rows[] = {
      {"every function starts a .file group", 1500, 0, [](int i) { return i % 2 ? u"odd.cvx" : u"even.cvx"; },
       1501},
      {"long runs of data between the functions of three sources", 6, 5000,
       [](int i) { return i < 2   ? u"a.cvx"
                          : i < 5 ? u"b.cvx"
                                  : u"c.cvx"; }, 4},
      {"one source, long runs of data between", 4, 5000, [](int) { return u"one.cvx"; }, 2},
  };
  for (const row& r : rows) {
    auto build = [&] {
      GEN_CreateObjectFile(nullptr);
      ISegment* data = GEN_CreateSegment(".data", 0xC0000040, 0);
      ISegment* code = GEN_CreateSegment(".text", 0x60000020, 0);
      // Entities are listed newest first: the last function made comes first.
      for (int i = r.functions - 1; i >= 0; --i) {
        GEN_SetCurrentSegment(data);
        // In the newest-first listing the data made for function i come after that function.
        // Function 0 has none, so functions 0 and 1 stay neighbours while the later ones are 5000
        // symbols apart.
        for (int k = 0; k < (i > 0 ? r.dataBetween : 0); ++k) {
          TReferedEntity* datum = GEN_CreateNamedReferedEntity(
              u"_datum_" + testing::utf16(std::to_string(i) + "_" + std::to_string(k)));
          GEN_DefineReferedEntity(datum);
          // Each datum is a word holding its own address, so it adds four bytes and a relocation
          // as well as a symbol. The largest row makes 25,000 of them, below the relocation
          // overflow.
          GEN_FixUpDirect(datum);
        }
        GEN_SetCurrentSegment(code);
        TReferedEntity* entry = GEN_CreateNamedReferedEntity(u"_f" + testing::utf16(std::to_string(i)));
        GEN_DefineReferedEntity(entry);
        addLineNumberEntry(*entry, code->getPosition(), 100 + i);
        codeN(intelCode::instruction::mk_ret);
        // The single ret makes the size 1, the value that the chain check looks for in the
        // auxiliary record.
        closeLineNumberRecord(*entry, r.source(i), 1);
      }
    };
    testing::scratchDirectory scratch;
    std::filesystem::path path = scratch / "big.obj";
    // The object's name is written into the leading .file symbol, so both writes use the same one;
    // otherwise the bytes would differ for that reason alone.
    std::u16string name = testing::utf16(path.string());
    build();
    std::vector<uint8_t> inMemory = writeToMemory(name);
    build();
    {
      auto stream = fastOutputStream_file::_create(name);
      EXPECT_EQ(GEN_WriteAndClose(name, name, stream.get()), writeOutcome::written) << r.title;
      // The stream is closed before the file is read back, so bytes still held in its buffer reach
      // the disk first.
      stream->close();
    }
    // Compared as one truth value, so a failure does not print the bytes of both objects.
    EXPECT_TRUE(testing::readBinaryFile(path) == inMemory) << r.title;
    auto [files, functions] = checkFileAndFunctionChains(inMemory);
    EXPECT_EQ(files, r.expectedFiles) << r.title;
    EXPECT_EQ(functions, size_t(r.functions)) << r.title;
  }
}

// Line numbers are written section by section, each section's functions in symbol-table order:
// functions made alternately in two code sections still find their own lines (the function's
// auxiliary record points at its first entry, which holds the function's symbol index) inside
// their own section's line-number range, and objdump lists each function's lines.
TEST(CoffWriter, LineNumbersOfFunctionsInSeveralSectionsLieInTheirOwnSection) {
  GEN_CreateObjectFile(nullptr);
  // Newest first again: .rdata becomes section 1, .code section 2 and .text section 3.
  ISegment* code[] = {GEN_CreateSegment(".text", 0x60000020, 0), GEN_CreateSegment(".code", 0x60000020, 0),
                      GEN_CreateSegment(".rdata", 0x40000040, 0)};
  GEN_SetCurrentSegment(code[2]);
  GEN_EmitByte(0);
  const int functionCount = 5;
  // Even functions go to .text and odd ones to .code, and function i has i + 1 one-byte
  // instructions, each with its entry. The differing lengths make a mixed-up range visible.
  for (int i = 0; i < functionCount; ++i) {
    GEN_SetCurrentSegment(code[i % 2]);
    TReferedEntity* entry = GEN_CreateNamedReferedEntity(u"_f" + testing::utf16(std::to_string(i)));
    GEN_DefineReferedEntity(entry);
    for (int line = 0; line <= i; ++line) {
      addLineNumberEntry(*entry, code[i % 2]->getPosition(), 10 * i + line);
      codeN(intelCode::instruction::mk_nop);
    }
    closeLineNumberRecord(*entry, u"a.cvx", i + 1);
  }
  std::vector<uint8_t> file = writeToMemory(u"lines.obj");
  const uint32_t symbolTable = little32(file, 8);
  const uint32_t symbolCount = little32(file, 12);
  struct range {
    uint32_t from, to;
  };
  std::map<int, range> lineRanges; // by section number, from 1
  for (int section = 1; section <= little16(file, 2); ++section) {
    const size_t header = 20 + 40 * (section - 1);
    // The header holds the file offset of the section's line numbers at 28 and their count at 34;
    // an entry is 6 bytes, so the range ends at offset + 6 * count.
    lineRanges[section] = {little32(file, header + 28),
                           little32(file, header + 28) + 6 * little16(file, header + 34)};
  }
  // .rdata (the newest segment, section 1) has no lines; .code holds 2 + 4 entries, .text 1 + 3 + 5.
  EXPECT_EQ(lineRanges[1].to - lineRanges[1].from, 0u);
  EXPECT_EQ(lineRanges[2].to - lineRanges[2].from, 6u * 6);
  EXPECT_EQ(lineRanges[3].to - lineRanges[3].from, 6u * 9);
  std::map<std::string, uint32_t> firstEntryOf;
  int functionsSeen = 0;
  for (uint32_t index = 0; index < symbolCount; index += 1 + file[symbolTable + 18 * index + 17]) {
    const size_t record = symbolTable + 18 * index;
    // Type 0x20 marks a function. The name is short enough to stand inline, so its third character
    // gives the number i back.
    if (little16(file, record + 14) != 0x20) continue;
    const std::string name(reinterpret_cast<const char*>(&file[record]), 3);
    const int section = static_cast<int16_t>(little16(file, record + 12));
    // The function's auxiliary record follows its symbol directly, and the file offset of its
    // first line entry is 8 bytes into it.
    const uint32_t lines = little32(file, record + 18 + 8);
    const int i = name[2] - '0';
    EXPECT_EQ(section, i % 2 ? 2 : 3) << name; // .code is section 2, .text section 3
    EXPECT_GE(lines, lineRanges[section].from) << name;
    EXPECT_LE(lines + 6 * (i + 1), lineRanges[section].to) << name;
    EXPECT_EQ(little32(file, lines), index) << name;
    EXPECT_EQ(little16(file, lines + 4), 0) << name;
    for (int line = 1; line <= i; ++line) EXPECT_EQ(little16(file, lines + 4 + 6 * line), line) << name;
    firstEntryOf[name] = lines;
    ++functionsSeen;
  }
  EXPECT_EQ(functionsSeen, functionCount);
  // Within a section in symbol-table order, which lists the newest first.
  EXPECT_LT(firstEntryOf["_f4"], firstEntryOf["_f2"]);
  EXPECT_LT(firstEntryOf["_f2"], firstEntryOf["_f0"]);
  EXPECT_LT(firstEntryOf["_f3"], firstEntryOf["_f1"]);
  testing::scratchDirectory scratch;
  testing::commandResult result = readBack(scratch, file, "-t -l");
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  expectLines(result.output, {"_f4 :\n   1 : 00000005\n   2 : 00000006\n   3 : 00000007\n   4 : 00000008\n",
                              "_f1 :\n   1 : 00000001\n"});
}

TEST(CoffWriter, MoreThan65535LineNumbersInASectionStopTheWriterAndAreReported) {
  std::vector<std::tuple<std::u16string, uint32_t, uint32_t>> reports;
  // The callback refers to the local list of reports, so it is cleared below before the list goes
  // out of scope; a later report would otherwise write into a dead object.
  currentUnitSettings().outOfLimitReport = [&](std::u16string_view what, uint32_t count, uint32_t limit) {
    reports.emplace_back(what, count, limit);
  };
  // One entry more than the 16-bit count of a section header can hold.
  testing::buildFunctionWithLineNumbers(65536);
  std::vector<uint8_t> file = writeToMemory(u"h.obj", writeOutcome::stoppedAtLimit);
  currentUnitSettings().outOfLimitReport = nullptr;
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(std::get<0>(reports[0]), u"line numbers");
  EXPECT_EQ(std::get<1>(reports[0]), 65536u);
  EXPECT_EQ(std::get<2>(reports[0]), 65535u);
  // Nothing after the leading .file group: no section symbol, no string table.
  EXPECT_EQ(file.size(), little32(file, 8) + 2u * 18);
}

// Options in which the COFF extension is the one setting that can vary.
struct coffExtensionOption final : compilerOptions_interface {
  bool on;
  explicit coffExtensionOption(bool value) : on(value) {}
  bool get_IsCheckCCCC() const override { return false; }
  bool get_IsDebugFull() const override { return false; }
  bool get_IsDebugLineNo() const override { return true; }
  bool get_IsOptimizeBackTracking() const override { return false; }
  bool get_IsOptimizeSize() const override { return false; }
  bool get_CoffExtension() const override { return on; }
};

TEST(LineNumbers, EntriesAreRelativeToTheFirstLineAndZeroOnlyWithTheCoffExtension) {
  for (bool extension : {false, true}) {
    coffExtensionOption options(extension);
    GEN_CreateObjectFile(&options);
    TReferedEntity* entry = GEN_CreateNamedReferedEntity(u"_f");
    addLineNumberEntry(*entry, 0, 70000);
    addLineNumberEntry(*entry, 4, 70003);
    addLineNumberEntry(*entry, 9, 70000);
    closeLineNumberRecord(*entry, std::u16string(19, u'x'), 12);
    const LineNumberRecord& record = *entry->lineNumbers;
    ASSERT_EQ(record.entries.size(), 3u);
    EXPECT_EQ(record.entries[0].addressOrSymbolIndex, 0u);
    EXPECT_EQ(record.entries[0].line, 0);
    EXPECT_EQ(record.entries[1].addressOrSymbolIndex, 4u);
    EXPECT_EQ(record.entries[1].line, 3);
    // Going back to the first line gives the relative number 0, which in COFF marks the start of a
    // function. The extension keeps the 0; without it the entry gets 1.
    EXPECT_EQ(record.entries[2].line, extension ? 0 : 1);
    EXPECT_EQ(record.firstLine, 70000u);
    // The last line is the one added last, not the highest: 70003 was reached in between.
    EXPECT_EQ(record.lastLine, 70000u);
    // An auxiliary record holds 18 characters of the name, so 19 need two.
    EXPECT_EQ(record.auxiliaryCount, 2u);
    EXPECT_EQ(record.codeSize, 12u);
    // Nothing writes this object, so it is dropped here instead of staying the current one.
    dropCurrentObjectFile();
  }
}

// A .file symbol counts its name's auxiliary records in one byte: a longer name (of the object
// or of a function's source) is cut to the 255 records that byte can count, and the symbol
// table stays readable.
TEST(CoffWriter, FileNamesLongerThanTheAuxiliaryRecordsCanCountAreCut) {
  struct row {
    size_t objectNameLength;
    size_t sourceNameLength;
  };
  // 255 records of 18 characters hold 4590, so the first row just fits and 4591 is the first
  // length to be cut. The last two rows do the same with the source name.
  for (const row& r : {row{4590, 18}, row{4591, 18}, row{5000, 18}, row{6, 4591}, row{6, 9000}}) {
    std::u16string objectName(r.objectNameLength, u'o');
    std::u16string sourceName(r.sourceNameLength, u's');
    GEN_CreateObjectFile(nullptr);
    GEN_SetCurrentSegment(GEN_CreateSegment(".text", 0x60000020, 0));
    TReferedEntity* function = GEN_CreateNamedReferedEntity(u"_f");
    GEN_DefineReferedEntity(function);
    addLineNumberEntry(*function, 0, 7);
    GEN_EmitByte(0xC3);
    closeLineNumberRecord(*function, sourceName, 1);
    std::vector<uint8_t> file = writeToMemory(objectName);
    testing::scratchDirectory scratch;
    testing::commandResult result = readBack(scratch, file, "-t");
    std::string title = std::to_string(r.objectNameLength) + "/" + std::to_string(r.sourceNameLength);
    EXPECT_EQ(result.exitCode, 0) << title << result.errors;
    EXPECT_EQ(result.errors, "") << title;
    auto fileSymbol = [](size_t length) {
      // Rounds up to whole records: 18 characters give 1, and 4591 give 256, which is then limited
      // to 255.
      size_t records = std::min<size_t>((length + 17) / 18, 255);
      return "(scl 103) (nx " + std::to_string(records) + ")";
    };
    size_t first = result.output.find(fileSymbol(r.objectNameLength));
    EXPECT_NE(first, std::string::npos) << title;
    // The search starts behind the first match, so the source's .file must come after the
    // object's. Had the first search failed, npos + 1 would wrap to 0 and the whole output would
    // be searched.
    EXPECT_NE(result.output.find(fileSymbol(r.sourceNameLength), first + 1), std::string::npos) << title;
    EXPECT_NE(result.output.find(" _f\n"), std::string::npos) << title;
    EXPECT_EQ(checkFileAndFunctionChains(file), (std::pair<size_t, size_t>{2, 1})) << title;
  }
}

// Symbols hold section numbers in 16 signed bits: beyond 32767 sections the writer stops before
// writing anything and reports the limit.
TEST(CoffWriter, MoreThan32767SectionsAreReportedAndNothingIsWritten) {
  struct row {
    uint32_t sections;
    writeOutcome outcome;
  };
  // 32767 is the highest positive number in 16 signed bits, so the two rows lie on either side of
  // the limit.
  for (const row& r : {row{32767, writeOutcome::written}, row{32768, writeOutcome::stoppedAtLimit}}) {
    std::vector<std::tuple<std::u16string, uint32_t, uint32_t>> reports;
    currentUnitSettings().outOfLimitReport = [&](std::u16string_view what, uint32_t count, uint32_t limit) {
      reports.emplace_back(what, count, limit);
    };
    GEN_CreateObjectFile(nullptr);
    // Sections may share a name; every call makes a new one, so the loop count is the number of
    // sections.
    for (uint32_t i = 0; i < r.sections; ++i) GEN_CreateSegment(".text", 0x60000020, 0);
    std::vector<uint8_t> file = writeToMemory(u"s.obj", r.outcome);
    currentUnitSettings().outOfLimitReport = nullptr;
    if (r.outcome == writeOutcome::written) {
      EXPECT_TRUE(reports.empty());
      EXPECT_EQ(little16(file, 2), r.sections);
      continue;
    }
    // Unlike the line-number limit, which is met after some records are out, this one leaves the
    // stream empty.
    EXPECT_TRUE(file.empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_tuple(std::u16string(u"sections"), r.sections, 32767u));
  }
}

TEST(CoffWriter, WithoutAnObjectFileNothingIsWritten) {
  // An earlier test may have left an object file current, so it is dropped first to reach the
  // state under test.
  dropCurrentObjectFile();
  testing::memoryOutputStream out;
  EXPECT_EQ(GEN_WriteAndClose(u"n.obj", u"n.obj", &out), writeOutcome::noObjectFile);
  EXPECT_TRUE(out.bytes.empty());
}

} // namespace
} // namespace cvx::cgen
