// Hostile inputs: objects, archives, module-definition, resource and response files damaged in
// one field each, every one refused with its numbered message naming the file, exit code 1 and
// no image left; then a bounded mutation run over valid inputs that must never crash or hang.
#include "linkerTestSupport.h"

#include <cstring>
#include <functional>
#include <random>

namespace cvx::link::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores v in little-endian order, the byte order of COFF fields, whatever the host's order is.
// The checked at() turns a wrong offset into an exception that fails the test instead of a write
// outside the buffer.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
// The low byte goes first here too: 0x7FFF is stored as FF 7F.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// Where the fields of the sample object lie.
struct Layout {
  // These are file offsets in bytes, except symbolCount, which counts 18-byte records and so
  // includes the auxiliary ones. They hold for an intact object; a resized or rewritten one needs
  // them taken anew.
  std::size_t sectionTable, textHeader, relocations, symbols, strings;
  std::uint32_t symbolCount;
};
// Follows the COFF file header to the tables. The header takes 20 bytes, and its field at 16 gives
// the size of an optional header that would push the section table back. The u32At and u16At reads
// are checked, so an empty or cut buffer throws here.
Layout layoutOf(const Bytes& b) {
  Layout l{};
  l.sectionTable = 20 + u16At(b, 16);
  l.textHeader = l.sectionTable; // .text is the first section
  // Byte 24 of the 40-byte section header holds the file offset of the section's relocations. They
  // belong to .text, so a source damaged through this field needs at least one relocation in its
  // code.
  l.relocations = u32At(b, l.textHeader + 24);
  l.symbols = u32At(b, 8);
  l.symbolCount = u32At(b, 12);
  // The string table has no pointer of its own: it starts right behind the last 18-byte symbol
  // record, with its size in the first four bytes.
  l.strings = l.symbols + 18 * l.symbolCount;
  return l;
}

// The code is a five-byte movl, whose address field fills bytes 1 to 4, and a one-byte ret. The
// name of 19 characters doesn't fit the eight bytes of a symbol record, so it goes to the string
// table, which several cases below depend on.
const char* const sampleSource =
    "  .text\n  .globl _start\n_start:\n  movl $_a_rather_long_name, %eax\n  ret\n"
    "  .data\n  .globl _a_rather_long_name\n_a_rather_long_name: .long 1\n";

// An object whose code has two absolute addresses (relocations at 1 and 6) and a weak external
// whose default is _start.
const char* const twoRelocationSource =
    "  .text\n  .globl _start\n_start:\n  movl $_start, %eax\n  movl $_w, %ebx\n  ret\n"
    "  .weak _w\n  .set _w, _start\n";

// One damaged object and the refusal expected for it. The damage function changes the bytes in
// place and may resize them. A case that leaves out the source gets sampleSource; those that need
// a second relocation or a weak symbol name the other one.
struct ObjectCase {
  const char* name;
  std::function<void(Bytes&, const Layout&)> damage;
  std::string message;               // %F stands for the file name
  const char* source = sampleSource; // the object damaged
};

// The record index of the first symbol of a storage class.
std::uint32_t firstOfClass(const Bytes& b, const Layout& l, std::uint8_t storageClass) {
  // Byte 17 of a record counts the auxiliary records behind it, and the step jumps over them,
  // since their bytes have another meaning and could look like a storage class. A symbol at index
  // 0 with one auxiliary record is thus followed by the symbol at index 2.
  for (std::uint32_t i = 0; i < l.symbolCount; i += 1 + b[l.symbols + 18 * i + 17])
    if (b[l.symbols + 18 * i + 16] == storageClass) return i;
  // The failure is recorded and the function still returns an index, so a source that lacks the
  // class fails its test even if the linker then prints the expected message.
  ADD_FAILURE() << "no symbol of class " << int(storageClass);
  return 0;
}

// WithParamInterface adds just the parameter to the fixture; TestWithParam would bring in a second
// ::testing::Test base beside the one in LinkerTest. SetUp names the scratch directory after suite
// and case, so an image found there can't stem from another case.
class HostileObjectTest : public LinkerTest, public ::testing::WithParamInterface<ObjectCase> {};

// Assembles an intact object, damages a copy in memory and links that copy alone, so the refusal
// can't come from another input.
TEST_P(HostileObjectTest, IsRefusedWithItsMessage) {
  assemble("good.obj", GetParam().source);
  Bytes bytes = readFile("good.obj");
  // The layout is worked out before the damage function's body runs, so its offsets describe the
  // intact object even where the function overwrites the very fields they were read from.
  GetParam().damage(bytes, layoutOf(bytes));
  writeFile("bad.obj", std::string(bytes.begin(), bytes.end()));
  LinkRun r = link({"-TP", "-E_start", "bad.obj"});
  std::string message = GetParam().message;
  // Replaces each %F in turn and ends because the file name put in holds no %F itself. "'%F'
  // ('%F')" becomes "'bad.obj' ('bad.obj')" after two rounds.
  for (std::size_t at; (at = message.find("%F")) != std::string::npos;) message.replace(at, 2, "bad.obj");
  EXPECT_EQ(r.exitCode, 1);
  // Searches the output instead of comparing it whole, because other text may surround the message
  // and some cases give just its unchanging end or beginning, such as the part before a file
  // offset.
  EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  // No -O is passed, so the check relies on out.exe being the name the image would get. A change
  // of that default would make this check pass without testing anything.
  EXPECT_FALSE(std::filesystem::exists("out.exe"));
}

// Each case breaks one rule of the format and leaves the rest intact, so that its own check has to
// answer. Some values also aim at 32-bit arithmetic: 0xFFFFFFFF symbols of 18 bytes come to
// 0xFFFFFFEE when the product is cut to 32 bits. The case names become part of the test names, so
// they have to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Objects, HostileObjectTest,
                         ::testing::Values(ObjectCase{"TruncatedHeader",
                                                      [](Bytes& b, const Layout&) { b.resize(12); },
                                                      "Fatal error 2507: '%F' - IO error\n"},
                                           ObjectCase{"SectionCountPastEnd",
                                                      [](Bytes& b, const Layout&) { put16(b, 2, 0x7FFF); },
                                                      "Fatal error 2507: '%F' - IO error\n"},
                                           ObjectCase{
                                               "SymbolTablePastEnd",
                                               [](Bytes& b, const Layout&) { put32(b, 8, 0xFFFFFF00); },
                                               "Fatal error 2507: '%F' - IO error\n"},
                                           ObjectCase{
                                               "SymbolCountOverflows",
                                               [](Bytes& b, const Layout&) { put32(b, 12, 0xFFFFFFFF); },
                                               "Fatal error 2507: '%F' - IO error\n"},
                                           ObjectCase{"StringTableTooLarge",
                                                      [](Bytes& b, const Layout& l) {
                                                        // The first four bytes of the string table give its
                                                        // size, these four included. The value claims far
                                                        // more than the file holds.
                                                        put32(b, l.strings, 0x7FFFFFFF);
                                                      },
                                                      "Fatal error 2514: '%F' - file format error\n"},
                                           ObjectCase{"StringOffsetPastTable",
                                                      [](Bytes& b, const Layout& l) {
                                                        // A symbol whose first four name bytes are zero
                                                        // keeps its name in the string table, at the offset
                                                        // in the next four. Short names stand in the record
                                                        // itself and are left alone. 0x10000 lies well past
                                                        // the table.
                                                        for (std::uint32_t i = 0; i < l.symbolCount;
                                                             i += 1 + b[l.symbols + 18 * i + 17])
                                                          if (u32At(b, l.symbols + 18 * i) == 0)
                                                            put32(b, l.symbols + 18 * i + 4, 0x10000);
                                                      },
                                                      "Fatal error 2514: '%F' - file format error\n"},
                                           // The sample's one long name fills its string table, so a table
                                           // one byte shorter leaves the name's NUL outside it, and one byte
                                           // longer runs past the file.
                                           ObjectCase{"StringUnterminatedInsideTable",
                                                      [](Bytes& b, const Layout& l) {
                                                        // The table is four bytes of size and twenty of name
                                                        // with its NUL, 24 in all. A size of 23 ends it just
                                                        // before the NUL.
                                                        put32(b, l.strings, u32At(b, l.strings) - 1);
                                                      },
                                                      "Fatal error 2514: '%F' - file format error\n"},
                                           ObjectCase{"StringTableOneBytePastEnd",
                                                      [](Bytes& b, const Layout& l) {
                                                        put32(b, l.strings, u32At(b, l.strings) + 1);
                                                      },
                                                      "Fatal error 2514: '%F' - file format error\n"},
                                           ObjectCase{"StringOffsetInsideSizeField",
                                                      [](Bytes& b, const Layout& l) {
                                                        // Offsets count from the start of the table, so the
                                                        // first name can begin at 4. An offset of 3 is
                                                        // inside the table's bounds and still wrong, because
                                                        // it points into the size field.
                                                        for (std::uint32_t i = 0; i < l.symbolCount;
                                                             i += 1 + b[l.symbols + 18 * i + 17])
                                                          if (u32At(b, l.symbols + 18 * i) == 0)
                                                            put32(b, l.symbols + 18 * i + 4, 3);
                                                      },
                                                      "Fatal error 2514: '%F' - file format error\n"},
                                           ObjectCase{"LongSectionNameOutOfRange",
                                                      [](Bytes& b, const Layout& l) {
                                                        // A section name of a slash and decimal digits is an
                                                        // offset into the string table, and 9999 is far past
                                                        // the 24 bytes there. The copy fills the whole
                                                        // eight-byte name field, so nothing of ".text"
                                                        // remains behind the digits.
                                                        std::memcpy(&b[l.textHeader], "/9999\0\0\0", 8);
                                                      },
                                                      "Fatal error 2514: '%F' - file format error\n"},
                                           ObjectCase{"RawDataPastEnd",
                                                      [](Bytes& b, const Layout& l) {
                                                        // Byte 20 of the section header is the file offset
                                                        // of the raw data. The value stays below 0x80000000,
                                                        // so it is positive as a signed number too.
                                                        put32(b, l.textHeader + 20, 0x7FFFFFF0);
                                                      },
                                                      "Fatal error 2507: '%F' - IO error\n"},
                                           ObjectCase{"RelocationsPastEnd",
                                                      [](Bytes& b, const Layout& l) {
                                                        // Byte 32 is the 16-bit relocation count. 0xFFFE
                                                        // records of ten bytes need 655340 bytes, and the
                                                        // value stays one below 0xFFFF, which has a special
                                                        // meaning together with the overflow flag.
                                                        put16(b, l.textHeader + 32, 0xFFFE);
                                                      },
                                                      "Fatal error 2507: '%F' - IO error\n"},
                                           ObjectCase{"RelocationOutsideItsSection",
                                                      [](Bytes& b, const Layout& l) {
                                                        // The first field of a relocation is the address it
                                                        // patches. Four bytes from offset 5 would end at 9,
                                                        // behind the six bytes of code, although the start
                                                        // still lies inside the section.
                                                        put32(b, l.relocations, 0x5);
                                                      },
                                                      "Fatal error 2561: '%F' ('%F'), file offset: "},
                                           ObjectCase{"RelocationSymbolIndexPastTable",
                                                      [](Bytes& b, const Layout& l) {
                                                        // Bytes 4 to 7 of a relocation hold the index of its
                                                        // symbol record.
                                                        put32(b, l.relocations + 4, 0x7FFFFFFF);
                                                      },
                                                      "Symbol index out of range.\n"},
                                           ObjectCase{"RelocationSymbolIndexJustPastTable",
                                                      [](Bytes& b, const Layout& l) {
                                                        // Valid indices run from 0 to symbolCount - 1, so
                                                        // this is the smallest wrong one and catches a
                                                        // comparison that is off by one.
                                                        put32(b, l.relocations + 4, l.symbolCount);
                                                      },
                                                      "Symbol index out of range.\n"},
                                           ObjectCase{"RelocationsOverlap",
                                                      [](Bytes& b, const Layout& l) {
                                                        // Ten bytes on lies the second relocation, moved
                                                        // from address 6 to 4. The first one patches bytes 1
                                                        // to 4 and the second now 4 to 7, so they share byte
                                                        // 4.
                                                        put32(b, l.relocations + 10, 4);
                                                      },
                                                      "Overlapping relocations.\n", twoRelocationSource},
                                           // With the overflow flag and 0xFFFF records, the first record's
                                           // address field counts them all, itself included: 0 is no count at
                                           // all.
                                           ObjectCase{"RelocationOverflowCountZero",
                                                      [](Bytes& b, const Layout& l) {
                                                        // Byte 36 holds the section's flags. The overflow
                                                        // bit is added with an OR, so the flags that make
                                                        // this a code section stay as they were.
                                                        put32(b, l.textHeader + 36,
                                                              u32At(b, l.textHeader + 36) | 0x01000000);
                                                        // All three writes are needed: without 0xFFFF here
                                                        // or the flag above, the first record would be an
                                                        // ordinary relocation at address 0.
                                                        put16(b, l.textHeader + 32, 0xFFFF);
                                                        put32(b, l.relocations, 0);
                                                      },
                                                      "Fatal error 2514: '%F' - file format error\n"},
                                           ObjectCase{"RelocationTypeUnknown",
                                                      [](Bytes& b, const Layout& l) {
                                                        // The type is the last two bytes of the ten-byte
                                                        // record. Address and symbol stay valid, so nothing
                                                        // but the type can cause the refusal.
                                                        put16(b, l.relocations + 8, 7);
                                                      },
                                                      "Interior fatal error: COFF reloc\n"},
                                           ObjectCase{"SymbolSectionPastTable",
                                                      [](Bytes& b, const Layout& l) {
                                                        // Storage class 2 marks an external symbol, and
                                                        // bytes 12 and 13 of its record give the number of
                                                        // its section, counted from 1. The object has far
                                                        // fewer than 40 sections.
                                                        for (std::uint32_t i = 0; i < l.symbolCount;
                                                             i += 1 + b[l.symbols + 18 * i + 17])
                                                          if (b[l.symbols + 18 * i + 16] == 2)
                                                            put16(b, l.symbols + 18 * i + 12, 40);
                                                      },
                                                      "Fatal error 2514: '%F' - file format error\n"},
                                           ObjectCase{"AuxiliaryCountPastTable",
                                                      [](Bytes& b, const Layout& l) {
                                                        // The last record claims 200 auxiliary records
                                                        // behind it, where the table has none left.
                                                        b[l.symbols + 18 * (l.symbolCount - 1) + 17] = 200;
                                                      },
                                                      "Fatal error 2514: '%F' - file format error\n"},
                                           ObjectCase{"AuxiliaryRecordJustPastTable",
                                                      [](Bytes& b, const Layout& l) {
                                                        // The smallest overrun: one auxiliary record, which
                                                        // would lie exactly where the string table begins.
                                                        b[l.symbols + 18 * (l.symbolCount - 1) + 17] = 1;
                                                      },
                                                      "Fatal error 2514: '%F' - file format error\n"},
                                           ObjectCase{"WeakExternalDefaultPastTable",
                                                      [](Bytes& b, const Layout& l) {
                                                        // The record past the table lies in the string table;
                                                        // its class byte is made external, so only the index
                                                        // check refuses it.
                                                        std::uint32_t weak = firstOfClass(b, l, 105);
                                                        // Class 105 is a weak external. The auxiliary record
                                                        // right behind it begins with the index of the
                                                        // default symbol, here set to the first index past
                                                        // the table.
                                                        put32(b, l.symbols + 18 * (weak + 1), l.symbolCount);
                                                        // The record at index symbolCount would start at
                                                        // l.strings, so its class byte is 16 bytes into the
                                                        // string table. Class 2 makes it pass for an
                                                        // external symbol.
                                                        b.at(l.strings + 16) = 2;
                                                      },
                                                      "Interior fatal error: Coff alias\n",
                                                      twoRelocationSource},
                                           ObjectCase{"WeakExternalWithoutAuxiliary",
                                                      [](Bytes& b, const Layout& l) {
                                                        // The symbol keeps its class 105, but with a count
                                                        // of zero there is no auxiliary record to name its
                                                        // default.
                                                        b.at(l.symbols + 18 * firstOfClass(b, l, 105) + 17) =
                                                            0;
                                                      },
                                                      "Interior fatal error: Coff alias\n",
                                                      twoRelocationSource},
                                           ObjectCase{
                                               "WeakExternalDefaultNotExternal",
                                               [](Bytes& b, const Layout& l) {
                                                 std::uint32_t weak = firstOfClass(b, l, 105);
                                                 // Class 3 is a static symbol. Its index is within
                                                 // the table, so the range check passes and the class
                                                 // of the default has to be looked at.
                                                 put32(b, l.symbols + 18 * (weak + 1), firstOfClass(b, l, 3));
                                               },
                                               "Interior fatal error: Coff alias\n", twoRelocationSource}),
                         [](const ::testing::TestParamInfo<ObjectCase>& info) { return info.param.name; });

// The content is written unchanged under fileName, whose extension also decides how the test calls
// the linker. Messages are spelled out with the file name here; %F isn't replaced.
struct FileCase {
  const char* name;
  std::string fileName;
  std::string content;
  std::string message;
};

// A suite of its own, because its parameters are whole file contents rather than changes to an
// assembled object.
class HostileFileTest : public LinkerTest, public ::testing::WithParamInterface<FileCase> {};

// Links the file beside an intact object that defines _start, so that the refusal has to come from
// the file under test.
TEST_P(HostileFileTest, IsRefusedWithItsMessage) {
  assemble("good.obj", sampleSource);
  writeFile(GetParam().fileName, GetParam().content);
  // A name still undefined makes the library pass load the member the index names.
  LinkRun r = hasExtension(".lib", GetParam().fileName)
                  ? link({"-TP", "-E_start", "-u_missing", "good.obj", GetParam().fileName})
                  : link({"-TP", "-E_start", "good.obj", GetParam().fileName});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists("out.exe"));
}

// Builds the 60-byte header of an archive member: 16 bytes of name, 32 of date, owner, group and
// mode, 10 of size and the two closing characters. Fields are padded with spaces, and a name over
// 16 characters would be cut. The size is whatever the caller claims, not checked against the
// content.
std::string header(std::string name, std::size_t size) {
  name.resize(16, ' ');
  std::string sizeText = std::to_string(size);
  sizeText.resize(10, ' ');
  return name + "0           0     0     0       " + sizeText + "`\n";
}

// The archive index keeps its member count and offsets with the high byte first, unlike the COFF
// structures inside the members.
std::string bigEndian(std::uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}

// Gives the lowest `bytes` bytes of v, low byte first: littleEndian(12, 2) is 0C 00.
std::string littleEndian(std::uint32_t v, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += static_cast<char>(v >> (8 * i));
  return text;
}

// An archive whose index names _missing in member "x.dll", a short import object of name type 3
// for _Beep@8 whose header gives `memberSize` and `dataSize`; the names follow in the file
// whatever the member's size.
std::string shortImportArchive(std::uint32_t memberSize, std::uint32_t dataSize) {
  // The index is 4 bytes of count, 4 of offset and 9 of name, 17 in all. With 8 bytes of
  // signature, 60 of header and one of padding before the next member, that member starts at 86,
  // the offset given here.
  std::string index = bigEndian(1) + bigEndian(86) + std::string("_missing\0", 9);
  // The fixed part of a short import is 20 bytes, and the two names with their NULs take 11. A
  // memberSize of 19 therefore cuts the fixed part, and 30 is one short of the 31 needed. The name
  // type sits above the two lowest bits of the last field, hence 3 << 2.
  std::string member = std::string("\0\0\xff\xff\0\0\x4c\x01", 8) + littleEndian(0, 4) +
                       littleEndian(dataSize, 4) + littleEndian(0, 2) + littleEndian(3 << 2, 2) +
                       std::string("Beep\0x.dll\0", 11);
  // The newline after the index is padding: members start at even offsets, and 17 is odd.
  return "!<arch>\n" + header("/", index.size()) + index + "\n" + header("x.dll/", memberSize) + member;
}

// The empty entry of 32 bytes that opens a 32-bit resource file: no data, a header size of 0x20,
// and type and name both given as the number 0 behind an FFFF mark. The cases put their damaged
// entry after it. The explicit lengths keep the NULs, at which a plain literal would end.
std::string resourceHeader() {
  return std::string("\0\0\0\0\x20\0\0\0\xff\xff\0\0\xff\xff\0\0", 16) + std::string(16, '\0');
}

// Index contents begin at 68, behind the signature and one header. A count of 5 needs 24 bytes
// where the index has 8, and 0x40000000 offsets of four bytes come to 0 in 32 bits. In
// ArchiveNameEndsPastIndex the size 9 covers count, offset and the "x", so the NUL is in the file
// but outside the member.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileFileTest,
    ::testing::Values(
        FileCase{"ArchiveWithoutIndex", "a.lib", "!<arch>\n" + header("x.obj/", 0),
                 "Fatal error 2514: 'a.lib' - file format error\n"},
        FileCase{"ArchiveIndexTruncated", "a.lib", "!<arch>\n" + header("/", 100) + bigEndian(1),
                 "Fatal error 2507: 'a.lib' - IO error\n"},
        FileCase{"ArchiveCountTooLarge", "a.lib",
                 "!<arch>\n" + header("/", 8) + bigEndian(0x40000000) + "xxxx",
                 "Fatal error 2521: 'a.lib' - dictionary size too long\n"},
        FileCase{"ArchiveCountPastMember", "a.lib", "!<arch>\n" + header("/", 8) + bigEndian(5) + "xxxx",
                 "Fatal error 2514: 'a.lib' - file format error\n"},
        FileCase{"ArchiveNameUnterminated", "a.lib",
                 "!<arch>\n" + header("/", 10) + bigEndian(1) + bigEndian(68) + "ab",
                 "Fatal error 2514: 'a.lib' - file format error\n"},
        FileCase{"ArchiveEmptyName", "a.lib",
                 "!<arch>\n" + header("/", 10) + bigEndian(1) + bigEndian(68) + std::string("\0\0", 2),
                 "Fatal error 2514: 'a.lib' - file format error\n"},
        FileCase{"ArchiveMemberPastEnd", "a.lib",
                 "!<arch>\n" + header("/", 17) + bigEndian(1) + bigEndian(0x7FFFFF00) +
                     std::string("_missing\0", 9),
                 "Fatal error 2507: 'a.lib' - IO error\n"},
        FileCase{"ArchiveMemberSizeNotANumber", "a.lib",
                 "!<arch>\n" + header("/", 16) + bigEndian(1) + bigEndian(84) + std::string("_missing", 8) +
                     "x.obj/          0           0     0     0       12z4567890`\n",
                 "Fatal error 2514: 'a.lib' - file format error\n"},
        FileCase{"ArchiveCountPastIndex", "a.lib", "!<arch>\n" + header("/", 2) + bigEndian(0),
                 "Fatal error 2514: 'a.lib' - file format error\n"},
        FileCase{"ArchiveNameEndsPastIndex", "a.lib",
                 "!<arch>\n" + header("/", 9) + bigEndian(1) + bigEndian(68) + std::string("x\0", 2),
                 "Fatal error 2514: 'a.lib' - file format error\n"},
        FileCase{"ShortImportTooSmall", "a.lib", shortImportArchive(19, 11),
                 "Fatal error 2514: 'a.lib' - file format error\n"},
        FileCase{"ShortImportNamesPastMember", "a.lib", shortImportArchive(30, 11),
                 "Fatal error 2514: 'a.lib' - file format error\n"},
        FileCase{"DefinitionGarbage", "m.def", "EXPORTS\n  f ^\n",
                 "Error 2537: 'm.def' - Incorrect definition file syntax of token '^' at line 2.\n"},
        FileCase{"ResourceTruncated", "r.res", resourceHeader() + std::string("\x10\0\0\0\x20\0", 6),
                 "Fatal error 2507: 'r.res' - IO error\n"},
        FileCase{"ResourceDataPastEnd", "r.res",
                 resourceHeader() + std::string("\xff\0\0\0\x20\0\0\0\xff\xff\x0a\0\xff\xff\x01\0", 16) +
                     std::string(16, '\0'),
                 "Fatal error 2507: 'r.res' - IO error\n"},
        FileCase{"ResourceWithoutData", "r.res",
                 resourceHeader() + std::string("\0\0\0\0\x20\0\0\0\xff\xff\x0a\0\xff\xff\x01\0", 16) +
                     std::string(16, '\0'),
                 "Fatal error 2538: 'r.res' - resources error: Dummy resource?.\n"},
        FileCase{
            "ResourceNameTooLong", "r.res",
            resourceHeader() + std::string("\x04\0\0\0\x20\0\0\0\xff\xff\x0a\0", 12) +
                [] {
                  // Each character is two bytes, as names in resource files are UTF-16, so the
                  // length 2 is needed to keep the zero byte. The 120 characters have no
                  // terminator.
                  std::string name;
                  for (int i = 0; i < 120; ++i) name += std::string("A\0", 2);
                  return name;
                }(),
            "Fatal error 2538: 'r.res' - resources error:  Too long resource identifier or type name..\n"}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// Valid inputs with bytes changed or cut at random places: every link ends with a message or an
// image, never a crash or an endless loop. The seed is fixed, so a failure repeats.
TEST_F(LinkerTest, MutatedInputsNeverCrash) {
  // Needed twice: it is damaged itself in the first pass and stands beside the damaged file in
  // most later ones.
  assemble("good.obj", sampleSource);
  writeFile("m.def", "NAME prog\nEXPORTS\n  f=_start @2\nIMPORTS\n  _x=kernel.X\n");
  // This link produces k.lib for the list below. The preparations use ASSERT because a missing
  // input would be read as empty, and the modulo by its size would divide by zero.
  ASSERT_EQ(link({"-TP", "-DefToImportLib:k.dll", "-lk.lib", "m.def"}).exitCode, 0);
  writeFile("r.rc", "1 RCDATA { \"one\" }\nNAME 5 { \"x\" }\n");
  int status = 0;
  run("i686-w64-mingw32-windres -O res r.rc r.res", &status);
  ASSERT_EQ(status, 0);
  assembleOmf("omf.obj", "extern _x\nexport f\nglobal _start, f\nsegment text use32 class=CODE\n_start:\nf:\n"
                         "  mov eax, [value]\n  call _x\n  ret\nsegment data use32 class=DATA\nvalue: dd 1\n"
                         "group FLAT\n");
  // Links the OMF object into a DLL for the sake of its import library, omf.lib, which is another
  // of the inputs to damage.
  ASSERT_EQ(link({"-TPD", "omf.obj", "-Ox.dll", "-Lomf.lib", "-u_start"}).exitCode, 0);
  // The generator's sequence is laid down by the C++ standard, and the plain modulo below keeps
  // the draws equal across libraries, which a distribution class wouldn't. All files share one
  // sequence, so a new name or another number of rounds changes the damage of what follows.
  std::mt19937 random(2126);
  for (const char* name : {"good.obj", "k.lib", "m.def", "r.res", "omf.obj", "omf.lib"}) {
    Bytes original = readFile(name);
    for (int round = 0; round < 150; ++round) {
      // Starts from the intact bytes again, so damage doesn't add up from round to round.
      Bytes bytes = original;
      if (round % 3 == 0) {
        // The new size lies between 0 and one less than the old, so at least one byte goes and an
        // empty file is possible.
        bytes.resize(random() % bytes.size());
      } else {
        // One to four bytes are overwritten. Two may hit the same place, or a byte may get its old
        // value, so a round can leave the file valid.
        int flips = 1 + random() % 4;
        for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      }
      // The prefix keeps the extension and leaves the intact good.obj in place for the other
      // passes.
      std::string damaged = std::string("x_") + name;
      writeFile(damaged, std::string(bytes.begin(), bytes.end()));
      std::vector<std::string> arguments = {"-TP", "-E_start", "good.obj", damaged};
      // The damaged object takes the place of the intact one; together they would both define
      // _start. The OMF object defines it too and is linked alone for the same reason.
      if (std::string(name) == "good.obj") arguments = {"-TP", "-E_start", damaged};
      if (std::string(name) == "omf.obj") arguments = {"-TP", "-E_start", "-u_start", damaged};
      // The link runs inside the test program, so a crash ends the whole program and an endless
      // loop hangs it here.
      LinkRun r = link(arguments);
      // Both codes are fine, since damage may hit a byte that doesn't matter. The round is printed
      // because the next one overwrites the damaged file.
      EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << name << " round " << round;
    }
  }
}

} // namespace
} // namespace cvx::link::test
