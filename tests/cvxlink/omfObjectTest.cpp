// OMF objects: modules assembled by nasm linked into PE images that objdump reads (and cvxexec
// runs when the i386 tree has it), the record table's refusals with their exact texts, and the
// data and fix-up records read into the model from small hand-built modules.
#include "cvxlink/driver/linkMessages.h"
#include "cvxlink/readers/omfObjectReader.h"
#include "linkerTestSupport.h"
#include "omfBuilder.h"

namespace cvx::link::test {
namespace {

using namespace omf;
using OmfPeTest = LinkerTest;

// Exercises the linker at two levels. The first tests put object files in place, call link with
// command-line arguments and check the exit code, the printed text or what objdump shows of the
// image. The later ones build records in memory, pass them to readOmfObject through ModelRead and
// inspect the LinkContext it leaves behind. Hand-built modules grow from a short prefix
// (moduleStart, withPublicStart or dataModule) to which a test appends records, so expected file
// offsets and name, segment and external indexes depend on the order of those calls.
const char* const readsItsData = "segment text use32 class=CODE\n"
                                 "global _start\n"
                                 "_start:\n"
                                 "  mov eax, [value]\n"
                                 "  inc eax\n"
                                 "  ret\n"
                                 "segment data use32 class=DATA\n"
                                 "value: dd 41\n"
                                 "group FLAT\n";

TEST_F(OmfPeTest, NasmModuleReadingItsDataRuns) {
  assembleOmf("r.obj", readsItsData);
  LinkRun r = link({"-TP", "-SCUI", "-E_start", "r.obj", "-Or.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // These checks read the image statically, so they count even where the image cannot be run.
  std::string headers = run(std::string(CVX_MINGW_OBJDUMP) + " -h -d r.exe");
  EXPECT_NE(headers.find("file format pei-i386"), std::string::npos) << headers;
  EXPECT_NE(headers.find(".reloc"), std::string::npos) << headers;
  // The data segment is the section after the code: 0x402000 with the image base.
  EXPECT_NE(headers.find("a1 00 20 40 00"), std::string::npos) << headers;
  std::string skip;
  // The entry code returns the data word plus one, 41 + 1 = 42, so this status needs both a
  // correct data address and a correct entry point.
  int status = runImage("r.exe", skip);
  // A negative status means the image was not run, and skip then holds the reason. A failed
  // expectation above is still reported.
  if (status < 0) GTEST_SKIP() << skip;
  EXPECT_EQ(status, 42);
}

TEST_F(OmfPeTest, TwoModulesCallingEachOther) {
  // The entry loads 30 from its own data and _addB adds 12 from the other module's, so 42 comes
  // out only if the call and both data references resolve.
  assembleOmf("a.obj", "segment text use32 class=CODE\nglobal _start\nextern _addB\n"
                       "_start:\n  mov eax, [aValue]\n  call _addB\n  ret\n"
                       "segment data use32 class=DATA\naValue: dd 30\ngroup FLAT\n");
  assembleOmf("b.obj", "segment text use32 class=CODE\nglobal _addB\n"
                       "_addB:\n  add eax, [bValue]\n  ret\n"
                       "segment data use32 class=DATA\nbValue: dd 12\ngroup FLAT\n");
  LinkRun r = link({"-TP", "-E_start", "a.obj", "b.obj", "-Osum.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string code = run(std::string(CVX_MINGW_OBJDUMP) + " -d sum.exe");
  // a's 11 code bytes, then b's: the call reaches 0x40100B from 0x40100A; b's word follows a's.
  EXPECT_NE(code.find("401005:\te8 01 00 00 00"), std::string::npos) << code;
  // The operand is 0x402004: a's data starts at 0x402000 and its one dword takes 4 bytes, so
  // bValue comes next.
  EXPECT_NE(code.find("40100b:\t03 05 04 20 40 00"), std::string::npos) << code;
  std::string skip;
  int status = runImage("sum.exe", skip);
  if (status < 0) GTEST_SKIP() << skip;
  EXPECT_EQ(status, 42);
}

TEST_F(OmfPeTest, ImportAndExportComments) {
  // The import directive alone ties MessageBeep to user32.dll; no import library is on the command
  // line.
  assembleOmf("i.obj",
              "import MessageBeep user32.dll\nextern MessageBeep\n"
              "segment text use32 class=CODE\nglobal _start\n_start:\n  push 0\n  call MessageBeep\n  ret\n"
              "group FLAT\n");
  ASSERT_EQ(link({"-TP", "-E_start", "i.obj", "-Oi.exe"}).exitCode, 0);
  std::string imports = run(std::string(CVX_MINGW_OBJDUMP) + " -p i.exe");
  EXPECT_NE(imports.find("DLL Name: user32.dll"), std::string::npos) << imports;
  EXPECT_NE(imports.find("MessageBeep"), std::string::npos) << imports;

  // The export comes from the object itself: there is no definition file, and no entry symbol is
  // named for the DLL.
  assembleOmf("e.obj", "export f\nglobal f\nsegment text use32 class=CODE\nf:\n  ret\ngroup FLAT\n");
  LinkRun r = link({"-TPD", "e.obj", "-Oe.dll"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string exports = run(std::string(CVX_MINGW_OBJDUMP) + " -p e.dll");
  EXPECT_NE(exports.find("[   0] f"), std::string::npos) << exports;
}

// --- The record table: one refusal per row, exact text with the record's file offset.

struct RecordCase {
  const char* name;
  const char* target;
  // A function rather than a finished File, so a row's module is built when its test runs.
  std::function<File()> build;
  std::string message; // the text the output must hold
  // When false, the meaning of message turns round: it is text the output must not hold.
  bool refused = true;
  // Appended after the object file on the command line; the checksum rows use it for -c.
  std::vector<std::string> options = {};
};

// The header record takes 6 bytes (type, two length bytes, name length, 'x', checksum), so the
// next record starts at offset 6, the position many expected messages show.
File moduleStart() {
  File f;
  f.header("x");
  return f;
}

class OmfRecordTableTest : public LinkerTest, public ::testing::WithParamInterface<RecordCase> {};

// Writes the row's module as x.obj and links it for the row's target. A refused row needs exit
// code 1 and the exact message.
TEST_P(OmfRecordTableTest, ActsAsItsRowSays) {
  const RecordCase& c = GetParam();
  writeFile("x.obj", c.build().text());
  std::vector<std::string> arguments = {c.target, "-E_start", "x.obj"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  LinkRun r = link(arguments);
  if (c.refused) {
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  } else {
    // Only the absence of the message is checked here, not the exit code, so an accepted row says
    // nothing about other errors.
    EXPECT_EQ(r.out.find(c.message), std::string::npos) << r.out;
  }
}

// Gives a module that defines _start as a single ret (0xC3) in a 32-bit code segment. It has no
// module end yet: the caller appends further records and then calls end(). Names 1 and 2 and
// segment 1 are already taken.
File withPublicStart() {
  File f = moduleStart();
  f.names({"code", "CODE"})
      .segment(1, 1, 2, 0x29)
      .record(0x90, bytes({0, 1}) + name("_start") + le16(0) + bytes({0}));
  f.data(1, 0, bytes({0xC3}));
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OmfRecordTableTest,
    ::testing::Values(
        RecordCase{"UnknownType", "-TP",
                   [] {
                     File f = moduleStart();
                     f.names({"abcdefghijklmnopq"}); // 22 bytes: the next record is at 0x1C
                     return f.record(0x70, {});
                   },
                   "Fatal error 2518: 'x.obj', 1C - unknown OMF record type '70'\n"},
        RecordCase{"LocalCommunals", "-TP", [] { return moduleStart().record(0xB8, {}); },
                   "Fatal error 2520: 'x.obj', 6 - unsupported OMF record 'LCOMDEF'\n"},
        RecordCase{"ModuleEnd32ForMz", "-TD", [] { return moduleStart().record(0x8B, bytes({0})); },
                   "Fatal error 2519: 'x.obj', 6 - illegal OMF record 'MODEND32'\n"},
        RecordCase{"LocalExternalsForPe", "-TP",
                   [] { return moduleStart().record(0xB4, name("a") + bytes({0})); },
                   "Fatal error 2520: 'x.obj', 6 - unsupported OMF record 'LEXTDEF'\n"},
        RecordCase{"LocalPublicsSkippedForPe", "-TP",
                   [] {
                     return withPublicStart()
                         .record(0xB6, bytes({0, 0, 0, 0}) + name("z") + le16(0) + bytes({0}))
                         .end();
                   },
                   "OMF record", false},
        RecordCase{"Segment16TooLong", "-TP",
                   [] {
                     // One byte above the longest accepted 16-bit segment; the next row takes
                     // 0xFF00 and must pass.
                     return moduleStart().names({"code", "CODE"}).segment(0xFF01, 1, 2).end();
                   },
                   "Fatal error 2556: 16 bit Segment 'code' from 'x' overflow. Size= 0000FF01.\n"},
        RecordCase{"Segment16FullLength", "-TP",
                   [] {
                     File f = withPublicStart();
                     // The new names follow the two from withPublicStart, hence the indexes 3 and
                     // 4.
                     return f.names({"big", "FAR_DATA"}).segment(0xFF00, 3, 4, 0x68).end();
                   },
                   "2556", false},
        RecordCase{"AbsoluteSegment", "-TP",
                   [] {
                     // In 0x08 the top three bits, the alignment field A, are 0. The record is at
                     // 6 + 8 = 0xE, behind the header and the 8-byte name list.
                     return moduleStart().names({"s", "C"}).segment(1, 1, 2, 0x08).end();
                   },
                   "Fatal error 2531: 'x.obj', E - unsupported OMF segment attributes (A = 0)\n"},
        RecordCase{"WrongChecksum",
                   "-TP",
                   [] {
                     File f = moduleStart();
                     f.names({"n"});
                     // The last byte written so far is the checksum of the name list. Flipping a
                     // bit makes it wrong but not zero (0xF8 becomes 0xF9), which matters because
                     // a zero checksum is not checked.
                     f.content.back() ^= 1;
                     return f;
                   },
                   "Fatal error 2517: 'x.obj', 6 - invalid OMF record 'LNAMES' check sum\n",
                   true,
                   {"-c"}},
        RecordCase{"ZeroChecksumNotChecked",
                   "-TP",
                   [] {
                     File f = withPublicStart();
                     // This row depends on the record carrying a zero checksum, which must pass
                     // even with -c.
                     f.record(0x96, name("n"), false);
                     return f.end();
                   },
                   "2517",
                   false,
                   {"-c"}},
        RecordCase{"WrongChecksumWithoutOption", "-TP",
                   [] {
                     File f = withPublicStart();
                     f.record(0x96, name("n"));
                     // Must happen before end(), while the last byte is still the name list's
                     // checksum. Without -c the wrong value goes unreported.
                     f.content.back() ^= 1;
                     return f.end();
                   },
                   "2517", false},
        RecordCase{"FirstRecordNotHeader", "-TP", [] { return withPublicStart().end().names({"n"}); },
                   "Fatal error 2514: 'x.obj' - file format error\n"},
        RecordCase{"EndOfFileBeforeModuleEnd", "-TP", [] { return moduleStart().names({"n"}); },
                   "Fatal error 2514: 'x.obj' - file format error\n"},
        RecordCase{"LengthPastEnd", "-TP",
                   [] {
                     File f = moduleStart();
                     // The length field claims 0x20 bytes, but one byte follows it.
                     f.content.insert(f.content.end(), {0x96, 0x20, 0x00, 0x01});
                     return f;
                   },
                   "Fatal error 2514: 'x.obj' - file format error\n"},
        RecordCase{"SecondPublicGoesOn", "-TP",
                   [] {
                     File f = withPublicStart();
                     // A second module in the same file. Its name and segment indexes start again
                     // at 1.
                     f.end().header("m2").names({"code", "CODE"}).segment(1, 1, 2, 0x29);
                     f.record(0x90, bytes({0, 1}) + name("_start") + le16(0) + bytes({0}));
                     // The unknown record shows that reading went on after the redefinition: error
                     // 2528 is reported first, then this record stops the link. The first module
                     // takes 0x3B bytes and the second's four records 7 + 14 + 10 + 16 = 0x2F,
                     // which gives offset 0x6A.
                     return f.record(0x70, {});
                   },
                   "Error 2528: 'm2' - symbol '_start' redefinition (see 'x')\n"
                   "Fatal error 2518: 'x.obj', 6A - unknown OMF record type '70'\n"},
        RecordCase{"NameIndexPastList", "-TP",
                   [] { return moduleStart().names({"s"}).segment(1, 1, 2).end(); },
                   "Fatal error 2526: 'x.obj', C - OMF record 'SEGDEF' format error\n"},
        RecordCase{"StrayLibraryHeader", "-TP",
                   [] {
                     return moduleStart().record(0xF0, bytes({0, 0}));
                   },
                   "Fatal error 2519: 'x.obj', 6 - illegal OMF record 'library header'\n"},
        RecordCase{"UnknownExtension", "-TP",
                   [] {
                     return moduleStart().record(0x88, bytes({0, 0xA0, 7}));
                   },
                   "Fatal error 2530: 'x.obj', 6 - unsupported OMF extension subtype '7'\n"},
        RecordCase{"DataPastSegment", "-TP",
                   [] {
                     // Two bytes at offset 1 end at 3, past the segment's length of 2. The data
                     // record is at 6 + 8 + 10 = 0x18.
                     return moduleStart().names({"s", "C"}).segment(2, 1, 2).data(1, 1, bytes({1, 2})).end();
                   },
                   "Fatal error 2526: 'x.obj', 18 - OMF record 'LEDATA' format error\n"}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

// --- Reading into the model: fix-ups, back patches, iterated data, start addresses.

struct ModelRead {
  // Declared before cx because the console callbacks append to it. Both callbacks write here, so a
  // test finds messages in one string whichever channel they took.
  std::string out;
  // The callbacks capture this, so a ModelRead must stay where it was constructed; a copy would go
  // on writing into the original's out.
  LinkContext cx{
      LinkConsole{[this](std::string_view t) { out += t; }, [this](std::string_view t) { out += t; }}};
  bool stopped = false;

  // Sets the context fields by hand because these tests call the reader directly. The kind
  // matters: the same record can be read for one target and skipped for another.
  explicit ModelRead(int kind) {
    cx.settings.outputKind = kind;
    cx.currentInput = "x.obj";
    cx.quiet = true;
    cx.dataName = cx.intern("DATA");
  }
  ModelRead& read(const File& f) {
    InputBytes file(cx, f.content.data(), f.content.size());
    try {
      readOmfObject(cx, file);
    } catch (const LinkStop&) {
      // A fatal error arrives as a LinkStop exception. Recording it here lets a test still look at
      // the messages and at the context as it stood.
      stopped = true;
    }
    return *this;
  }
  // Finds the first segment of that name, whatever its class, or null. Tests that use the result
  // directly rely on the segment being there.
  Segment* segment(std::string_view name) {
    for (Segment* s : cx.segments)
      if (s->name->text == name) return s;
    return nullptr;
  }
};

// A module with a 16-byte segment "s" of class "C", externals e1 to e3 and one data record.
File dataModule(const Bytes& content = Bytes(16, 0)) {
  // With the default 16 bytes of content the records take 6, 8, 10, 16 and 23 bytes, so whatever
  // the caller appends first is at 0x3F. Shorter content moves that offset. The caller also has to
  // add the module end.
  File f = moduleStart();
  f.names({"s", "C"}).segment(16, 1, 2);
  f.record(0x8C, name("e1") + bytes({0}) + name("e2") + bytes({0}) + name("e3") + bytes({0}));
  f.data(1, 0, content);
  return f;
}

// A FIXUP subrecord: Offset16 (M = 1, location 1) at `offset`, frame F5, the target given.
Bytes offset16At(std::uint32_t offset, int fixData, const Bytes& target) {
  // The two top bits of the offset share the first byte with the flags, so offset must be below
  // 0x400. For example, offset 8 gives C4 08.
  return bytes({int(0xC4 | offset >> 8), int(offset & 0xFF), fixData}) + target;
}

TEST(OmfModelTest, FixupsAreOrderedByLocation) {
  File f = dataModule();
  // Written in the order 8, 4 so that the result shows sorting. Fix data 0x56 means frame F5 and
  // target T2 without a displacement.
  f.record(0x9C, offset16At(8, 0x56, index(1)) + offset16At(4, 0x56, index(2))).end();
  ModelRead m(kindMz);
  m.read(f);
  ASSERT_FALSE(m.stopped) << m.out;
  const auto& fixups = m.segment("s")->pieces.at(0)->fixups;
  ASSERT_EQ(fixups.size(), 2u);
  EXPECT_EQ(fixups[0].locationOffset, 4u);
  EXPECT_EQ(fixups[0].targetSymbol->name->text, "e2");
  EXPECT_EQ(fixups[1].locationOffset, 8u);
  EXPECT_EQ(fixups[1].locationKind, Offset16);
  EXPECT_EQ(fixups[1].frameMethod, FrameOfTarget);
}

TEST(OmfModelTest, ThreadsAndTheExternalIndexExtension) {
  // Target thread 1 = T2 external 2; frame thread 0 = F1 group 1. The first subrecord takes
  // both threads; the second names 0x4003 under method T0, which makes external 3 without a
  // displacement (a T0 would have read two more bytes).
  File f = dataModule();
  // "G" becomes name 3 after "s" and "C", and the group takes in segment 1.
  f.names({"G"}).record(0x9A, index(3) + bytes({0xFF}) + index(1));
  // Threads must be defined before the subrecords that use them. 0x09 is a target thread (method
  // 2, number 1); 0x44 is a frame thread (method 1, number 0).
  Bytes threads = bytes({0x09}) + index(2) + bytes({0x44}) + index(1);
  // Fix data 0x89 has both thread bits set: the frame comes from thread 0 and the target from
  // thread 1.
  Bytes fromThreads = bytes({0xC4, 0x02, 0x89}) + le16(0); // T2 reads a displacement
  // Index 0x4003 is external 3 with bit 0x4000 set. Had the method stayed T0, the reader would
  // have looked for a displacement past the end of the record.
  Bytes extended = bytes({0xC4, 0x06, 0x50}) + index(0x4003);
  f.record(0x9C, threads + fromThreads + extended).end();
  ModelRead m(kindMz);
  m.read(f);
  ASSERT_FALSE(m.stopped) << m.out;
  const auto& fixups = m.segment("s")->pieces.at(0)->fixups;
  ASSERT_EQ(fixups.size(), 2u);
  EXPECT_EQ(fixups[0].frameMethod, FrameOfGrp);
  EXPECT_EQ(fixups[0].frameGroup->name->text, "G");
  EXPECT_EQ(fixups[0].targetSymbol->name->text, "e2");
  EXPECT_EQ(fixups[1].targetMethod, TargetExternal);
  EXPECT_EQ(fixups[1].targetSymbol->name->text, "e3");
  EXPECT_EQ(fixups[1].displacement, 0);
}

struct FixupRefusal {
  const char* name;
  Bytes subrecords;
  std::string message;
};

class OmfFixupRefusalTest : public ::testing::TestWithParam<FixupRefusal> {};

// Appends the row's subrecords as a single fix-up record to a module with one 16-byte piece and
// three externals. Both the stop and the exact message are required.
TEST_P(OmfFixupRefusalTest, StopsTheLink) {
  File f = dataModule();
  f.record(0x9C, GetParam().subrecords).end();
  ModelRead m(kindMz);
  m.read(f);
  EXPECT_TRUE(m.stopped);
  EXPECT_NE(m.out.find(GetParam().message), std::string::npos) << m.out;
}

// In the first two rows the printed location type is the location number plus 16 for the
// segment-relative bit: C0 gives 16, C4 gives 17. The limits come from dataModule: external 4 is
// one past the list, and a word at offset 0x0F would need byte 16 of a 16-byte piece. 0x8A asks
// for frame thread 0 and target thread 2, neither of them defined.
INSTANTIATE_TEST_SUITE_P(
    Subrecords, OmfFixupRefusalTest,
    ::testing::Values(
        // The fix-up record is at 0x3F in every case.
        FixupRefusal{"SegmentRelativeLowByte", bytes({0xC0, 0x04, 0x56, 1}),
                     "Fatal error 2560: Unsupported OMF FixUp (Offset=000004) Location type = 16.\n"},
        FixupRefusal{"ExplicitFrameNumber", bytes({0xC4, 0x02, 0x36, 0x00, 0x10, 1}),
                     "Fatal error 2560: Unsupported OMF FixUp (Offset=000002) Location type = 17.\n"},
        FixupRefusal{"ReservedFrameMethod", bytes({0xC4, 0x02, 0x66, 1}),
                     "Fatal error 2526: 'x.obj', 3F - OMF record 'FIXUPP' format error\n"},
        FixupRefusal{"TargetMethodThree", bytes({0xC4, 0x02, 0x53, 1, 0, 0}),
                     "Fatal error 2526: 'x.obj', 3F - OMF record 'FIXUPP' format error\n"},
        FixupRefusal{"ThreadBeforeDefinition", bytes({0xC4, 0x02, 0x8A}),
                     "Fatal error 2526: 'x.obj', 3F - OMF record 'FIXUPP' format error\n"},
        FixupRefusal{"ExternalPastList", bytes({0xC4, 0x02, 0x56, 4}),
                     "Fatal error 2526: 'x.obj', 3F - OMF record 'FIXUPP' format error\n"},
        FixupRefusal{"LocationPastPiece", bytes({0xC4, 0x0F, 0x56, 1}),
                     "Fatal error 2526: 'x.obj', 3F - OMF record 'FIXUPP' format error\n"},
        FixupRefusal{"SubrecordCutShort", bytes({0xC4, 0x02, 0x56}),
                     "Fatal error 2526: 'x.obj', 3F - OMF record 'FIXUPP' format error\n"}),
    [](const ::testing::TestParamInfo<FixupRefusal>& info) { return info.param.name; });

TEST(OmfModelTest, FixupsWithoutDataRecordAreIgnored) {
  File f = moduleStart();
  // External 9 does not exist, so decoding this subrecord would stop the link. The test passes
  // only if the whole record is skipped when no data record came before it.
  f.names({"s", "C"}).segment(4, 1, 2).record(0x9C, bytes({0xC4, 0x00, 0x56, 9})).end();
  ModelRead m(kindMz);
  m.read(f);
  EXPECT_FALSE(m.stopped) << m.out;
}

TEST(OmfModelTest, BackPatchAddsToTheWord) {
  File f = dataModule(bytes({0, 0, 0xFF, 0xFF, 0x34, 0x12}));
  // The record names segment 1 and word-sized locations, followed by pairs of offset and value. At
  // 2, 0xFFFF + 1 wraps to 0; at 4, 0x1234 + 0x0101 gives 0x1335.
  f.record(0xB2, index(1) + bytes({1}) + le16(2) + le16(1) + le16(4) + le16(0x0101)).end();
  ModelRead m(kindMz);
  m.read(f);
  ASSERT_FALSE(m.stopped) << m.out;
  const std::uint8_t* data = m.segment("s")->pieces.at(0)->data;
  EXPECT_EQ(data[2], 0);
  EXPECT_EQ(data[3], 0);
  // 0x35 also shows that the wrap at offset 2 carried nothing into this word; a carry would have
  // made it 0x36.
  EXPECT_EQ(data[4], 0x35);
  EXPECT_EQ(data[5], 0x13);
}

TEST(OmfModelTest, BackPatchOutsideThePieces) {
  File f = dataModule(bytes({0, 0, 0xFF, 0xFF}));
  // A word at offset 3 needs bytes 3 and 4, but the piece has only four bytes. The segment is 16
  // long, so the bound is the piece and not the segment.
  f.record(0xB2, index(1) + bytes({1}) + le16(3) + le16(1)).end();
  ModelRead m(kindMz);
  m.read(f);
  EXPECT_TRUE(m.stopped);
  EXPECT_NE(m.out.find("OMF record 'BAKPAT' format error"), std::string::npos) << m.out;
}

TEST(OmfModelTest, IteratedDataIsExpanded) {
  // Offset 2: two repeats of {one repeat of "ab", three repeats of "c"}.
  Bytes inner = le16(1) + le16(0) + bytes({2, 'a', 'b'}) + le16(3) + le16(0) + bytes({1, 'c'});
  File f = moduleStart();
  // The outer block starts at offset 2, repeats twice and holds two inner blocks; an inner block
  // count of 0 marks plain bytes. The expansion is 2 * (2 + 3) = 10 bytes, which fills the 12-byte
  // segment exactly to its end.
  f.names({"s", "C"}).segment(12, 1, 2).record(0xA2, index(1) + le16(2) + le16(2) + le16(2) + inner).end();
  ModelRead m(kindMz);
  m.read(f);
  ASSERT_FALSE(m.stopped) << m.out;
  Piece* piece = m.segment("s")->pieces.at(0);
  EXPECT_EQ(piece->offset, 2u);
  // The string is built with the piece's size, since the data has no terminator.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(piece->data), piece->size), "abcccabccc");
}

TEST(OmfModelTest, IteratedDataOverrunningItsSegment) {
  File f = moduleStart();
  // Nine repeats of one byte would need 9 bytes in an 8-byte segment, although the record itself
  // is short.
  f.names({"s", "C"})
      .segment(8, 1, 2)
      .record(0xA2, index(1) + le16(0) + le16(9) + le16(0) + bytes({1, 'x'}))
      .end();
  ModelRead m(kindMz);
  m.read(f);
  EXPECT_TRUE(m.stopped);
  EXPECT_NE(m.out.find("OMF record 'LIDATA' format error"), std::string::npos) << m.out;
}

TEST(OmfModelTest, SecondStartAddressWins) {
  File f = dataModule();
  // The module end carries a start address: frame segment 1, target segment 1, displacement 2. It
  // closes the module, so no end() follows.
  f.record(0x8A, bytes({0xC0, 0x00, 1, 1, 2, 0}));
  // Segment index 1 now means "t", because indexes count within their own module.
  f.header("y").names({"t", "C"}).segment(8, 1, 2).record(0x8A, bytes({0xC0, 0x00, 1, 1, 6, 0}));
  ModelRead m(kindMz);
  m.read(f);
  ASSERT_FALSE(m.stopped) << m.out;
  EXPECT_NE(m.out.find("Warning 2547: 'y' - entry point redefinition\n"), std::string::npos) << m.out;
  ASSERT_TRUE(m.cx.entryFixup.set);
  EXPECT_EQ(m.cx.entryFixup.fixup.targetSegment->name->text, "t");
  EXPECT_EQ(m.cx.entryFixup.offset, 6u);
  // The start address is kept as a far-pointer fix-up to be resolved later, not as a number.
  EXPECT_EQ(m.cx.entryFixup.fixup.locationKind, Ptr16);

  ModelRead withOption(kindMz);
  Symbol entry;
  // With an entry symbol already set, start addresses in modules are passed over: nothing is
  // recorded and the redefinition warning does not appear. An empty Symbol is enough to show it.
  withOption.cx.settings.entrySymbol = &entry;
  withOption.read(f);
  EXPECT_FALSE(withOption.cx.entryFixup.set);
  EXPECT_EQ(withOption.out.find("2547"), std::string::npos);
}

TEST(OmfModelTest, LocalPublicsStayApart) {
  File f = moduleStart();
  // A local public is stored under the module name, a bar and its own name, so the two x symbols
  // here become "x|x" and "m2|x" and do not collide.
  f.names({"s", "C"}).segment(2, 1, 2).record(0xB6, bytes({0, 1}) + name("x") + le16(1) + bytes({0})).end();
  f.header("m2")
      .names({"s", "C"})
      .segment(2, 1, 2)
      .record(0xB6, bytes({0, 1}) + name("x") + le16(0) + bytes({0}))
      .end();
  ModelRead m(kindMz);
  m.read(f);
  ASSERT_FALSE(m.stopped) << m.out;
  EXPECT_EQ(m.out.find("2528"), std::string::npos) << m.out;
  const LinkName* first = m.cx.findName("x|x");
  const LinkName* second = m.cx.findName("m2|x");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(m.cx.findSymbol(first)->offset, 1u);
  EXPECT_EQ(m.cx.findSymbol(second)->offset, 2u); // m2's piece base in "s" is 2
}

TEST(OmfModelTest, TwoByteIndexes) {
  // 0x123 names: the segment's name is the last, reached through the index 0x81 0x23.
  File f = moduleStart();
  Bytes names;
  for (int i = 1; i <= 0x123; ++i) names = names + name("n" + std::to_string(i));
  f.record(0x96, names);
  // An index above 0x7F takes two bytes, with the high bit set in the first: 0x81 0x23 is 0x0123,
  // or 291. The bytes are written out by hand to fix that encoding in the test.
  f.record(0x98, bytes({0x28}) + le16(1) + bytes({0x81, 0x23}) + index(1) + bytes({1})).end();
  ModelRead m(kindMz);
  m.read(f);
  ASSERT_FALSE(m.stopped) << m.out;
  EXPECT_NE(m.segment("n291"), nullptr);
}

TEST(OmfModelTest, DebugSegmentsKeepTheirIndex) {
  File f = moduleStart();
  // Segments 1, 2 and 3 are "a", "sym" and "b". The DEBSYM one is left out of the model but must
  // still use up index 2.
  f.names({"a", "CODE", "sym", "DEBSYM", "b"}).segment(2, 1, 2).segment(4, 3, 4).segment(2, 5, 2);
  f.data(2, 0, bytes({9, 9})).record(0x9C, bytes({0xC4, 0x00, 0x56, 9})); // dropped, then ignored
  // Index 3 has to reach "b". If the dropped segment were not counted, this index would lie past
  // the list.
  f.data(3, 0, bytes({7, 7})).end();
  ModelRead m(kindMz);
  m.read(f);
  ASSERT_FALSE(m.stopped) << m.out;
  EXPECT_EQ(m.segment("sym"), nullptr);
  ASSERT_EQ(m.segment("b")->pieces.size(), 1u);
  EXPECT_EQ(m.segment("b")->pieces[0]->data[0], 7);
}

TEST(OmfModelTest, ImportByOrdinalForNe) {
  File f = moduleStart();
  // After the comment class 0xA0, the first 1 selects an import and the second says it is by
  // ordinal, so a 16-bit number follows the module name instead of an import name.
  f.record(0x88, bytes({0, 0xA0, 1, 1}) + name("_f") + name("USER.DLL") + le16(5)).end();
  ModelRead m(kindNe);
  m.read(f);
  ASSERT_FALSE(m.stopped) << m.out;
  Symbol* f1 = m.cx.findSymbol(m.cx.findName("_f"));
  ASSERT_TRUE(f1);
  EXPECT_EQ(f1->kind, SymbolKind::import);
  // The module is stored without its ".DLL" extension.
  EXPECT_EQ(f1->importModule->name->text, "USER");
  EXPECT_EQ(f1->importName->ordinal, 5u);
}

TEST(OmfModelTest, CommentsAreSkippedForMz) {
  File f = moduleStart();
  // The same import record as in the NE test above; only the target kind differs.
  f.record(0x88, bytes({0, 0xA0, 1, 1}) + name("_f") + name("USER.DLL") + le16(5)).end();
  ModelRead m(kindMz);
  m.read(f);
  ASSERT_FALSE(m.stopped) << m.out;
  // Not even the name was interned, so the record was passed over before its contents were read
  // into the model.
  EXPECT_EQ(m.cx.findName("_f"), nullptr);
}

} // namespace
} // namespace cvx::link::test
