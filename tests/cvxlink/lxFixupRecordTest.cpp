// LX fix-up records for selectors and far pointers: the exact record bytes for internal targets,
// imports by ordinal and by name, with and without an addend, and the record repeated in the next
// page only when the location's own bytes cross into it, and what nasm's selectors and far call
// become; all worked out by hand from small modules.
#include "linkerTestSupport.h"
#include "omfBuilder.h"

namespace cvx::link::test {
namespace {

using namespace omf;
using LxFixupRecordTest = LinkerTest;

constexpr std::size_t lx = 0x90;

// OMF location types in a fix-up subrecord.
enum : std::uint8_t { omfBase16 = 2, omfPtr16 = 3, omfOffset16 = 1, omfPtr32 = 11 };

// Segment-relative fix-up subrecord at `offset` of its data record.
Bytes locat(std::uint8_t omfType, std::uint16_t offset) {
  return bytes(
      {static_cast<std::uint8_t>(0xC0 | omfType << 2 | offset >> 8), static_cast<std::uint8_t>(offset)});
}
// Frame and target: segment 1 ("c") at offset 0x10.
Bytes internalTarget() {
  return bytes({0x00, 1, 1}) + le32(0x10);
}
// Frame of the target, target external 1, no displacement: the addend is in the location.
Bytes importTarget() {
  return bytes({0x56, 1});
}

// A 32-bit code segment "c" of `size` bytes with a public _start at 0, an external _f imported
// from USER.DLL (by ordinal 5 or by its own name), and the records given.
File linearModule(std::uint32_t size, bool byOrdinal, const std::function<void(File&)>& records) {
  File f;
  f.header("m")
      .names({"c", "CODE"})
      .record(0x99, bytes({0x29}) + le32(size) + index(1) + index(2) + bytes({1}));
  f.record(0x91, bytes({0, 1}) + name("_start") + le32(0) + bytes({0}));
  f.record(0x8C, name("_f") + index(0));
  if (byOrdinal)
    f.record(0x88, bytes({0, 0xA0, 1, 1}) + name("_f") + name("USER.DLL") + le16(5));
  else
    f.record(0x88, bytes({0, 0xA0, 1, 0}) + name("_f") + name("USER.DLL") + name(""));
  records(f);
  return f.record(0x8B, bytes({0}));
}

Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + at, b.begin() + at + n);
}

struct RecordCase {
  const char* what;
  std::uint8_t omfType;
  bool import, byOrdinal;
  Bytes location; // the bytes at offset 4 before the link
  Bytes record;   // the one fix-up record of the image
};

TEST_F(LxFixupRecordTest, SelectorAndFarPointerRecords) {
  // Source type, target flags, source offset 4, then object 1 and the offset in it, or import
  // module 1 and the ordinal 5 or the name at 1 of the procedure table, then the additive.
  const RecordCase cases[] = {
      {"selector of an object", omfBase16, false, true, le16(0), bytes({0x02, 0x10}) + le16(4) + bytes({1})},
      {"16:16 pointer into an object, offset part 2", omfPtr16, false, true, le16(2) + le16(0),
       bytes({0x13, 0x10}) + le16(4) + bytes({1}) + le32(0x12)},
      {"16:32 pointer into an object, offset part 3", omfPtr32, false, true, le32(3) + le16(0),
       bytes({0x06, 0x10}) + le16(4) + bytes({1}) + le32(0x13)},
      {"selector of an import by ordinal", omfBase16, true, true, le16(0),
       bytes({0x02, 0x01}) + le16(4) + bytes({1}) + le16(5)},
      {"16:16 pointer to an import by ordinal, additive 2", omfPtr16, true, true, le16(2) + le16(0),
       bytes({0x13, 0x25}) + le16(4) + bytes({1}) + le16(5) + le32(2)},
      {"16:32 pointer to an import by ordinal", omfPtr32, true, true, le32(0) + le16(0),
       bytes({0x06, 0x01}) + le16(4) + bytes({1}) + le16(5)},
      {"16:32 pointer to an import by name, additive 3", omfPtr32, true, false, le32(3) + le16(0),
       bytes({0x06, 0x26}) + le16(4) + bytes({1}) + le16(1) + le32(3)},
      {"selector of an import by name", omfBase16, true, false, le16(0),
       bytes({0x02, 0x02}) + le16(4) + bytes({1}) + le16(1)},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    File f = linearModule(0x20, c.byOrdinal, [&](File& m) {
      m.record(0xA1, index(1) + le32(0) + Bytes(4, 0xC3) + c.location + Bytes(8, 0));
      m.record(0x9D, locat(c.omfType, 4) + (c.import ? importTarget() : internalTarget()));
    });
    writeFile("m.obj", f.text());
    LinkRun r = link({"-TL", "-E_start", "m.obj", "-Om.exe"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    Bytes image = readFile("m.exe");
    std::size_t table = lx + u32At(image, lx + 104);
    EXPECT_EQ(slice(image, table, 8), le32(0) + le32(static_cast<std::uint32_t>(c.record.size())));
    std::size_t records = lx + u32At(image, lx + 108);
    EXPECT_EQ(slice(image, records, c.record.size()), c.record);
  }
}

struct CrossingCase {
  const char* what;
  std::uint8_t omfType;
  std::uint16_t inPage; // location offset in the first page
  Bytes record;         // its record in the first page
  bool repeated;        // written again in the second page, 4096 lower
};

TEST_F(LxFixupRecordTest, RecordRepeatedOnlyWhenTheLocationCrossesAPage) {
  Bytes object1 = bytes({1}) + le32(0x10);
  const CrossingCase cases[] = {
      {"selector ending at the page end", omfBase16, 0xFFE, bytes({0x02, 0x10}) + le16(0xFFE) + bytes({1}),
       false},
      {"16:16 pointer ending at the page end", omfPtr16, 0xFFC, bytes({0x13, 0x10}) + le16(0xFFC) + object1,
       false},
      {"16:32 pointer two bytes into the next page", omfPtr32, 0xFFC,
       bytes({0x06, 0x10}) + le16(0xFFC) + object1, true},
  };
  for (const CrossingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The data record starts at 0xC00, so the location is 0x400 less inside it.
    File f = linearModule(0x1010, true, [&](File& m) {
      m.record(0xA1, index(1) + le32(0xC00) + Bytes(0x408, 0));
      m.record(0x9D, locat(c.omfType, static_cast<std::uint16_t>(c.inPage - 0xC00)) + internalTarget());
    });
    writeFile("m.obj", f.text());
    LinkRun r = link({"-TL", "-E_start", "m.obj", "-Om.exe"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    Bytes image = readFile("m.exe");
    Bytes all = c.record;
    if (c.repeated) {
      Bytes second = c.record;
      second[2] = static_cast<std::uint8_t>(c.inPage - 0x1000);
      second[3] = static_cast<std::uint8_t>((c.inPage - 0x1000) >> 8);
      all = all + second;
    }
    auto first = static_cast<std::uint32_t>(c.record.size());
    std::size_t table = lx + u32At(image, lx + 104);
    EXPECT_EQ(slice(image, table, 12), le32(0) + le32(first) + le32(static_cast<std::uint32_t>(all.size())));
    std::size_t records = lx + u32At(image, lx + 108);
    EXPECT_EQ(slice(image, records, all.size()), all);
  }
}

TEST_F(LxFixupRecordTest, NasmSelectorsAndFarCall) {
  // 0: 66 B8 (seg target); 4: 9A, offset at 5 and selector at 9 (nasm writes a far call as a
  // 32-bit offset and a selector); 11: 66 B8 (seg Beep); 15: ret; 16: target.
  assembleOmf("n.obj", "import Beep USER.DLL\nextern Beep\nsegment c use32 class=CODE\nglobal _start\n"
                       "_start:\n  mov ax, seg target\n  call far target\n  mov ax, seg Beep\n  ret\n"
                       "target:\n  ret\n");
  LinkRun r = link({"-TL", "-E_start", "n.obj", "-On.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes image = readFile("n.exe");
  Bytes expected = bytes({0x02, 0x10}) + le16(2) + bytes({1}) + bytes({0x07, 0x10}) + le16(5) + bytes({1}) +
                   le32(0x10) + bytes({0x02, 0x10}) + le16(9) + bytes({1}) + bytes({0x02, 0x02}) + le16(13) +
                   bytes({1}) + le16(1);
  std::size_t table = lx + u32At(image, lx + 104);
  EXPECT_EQ(slice(image, table, 8), le32(0) + le32(static_cast<std::uint32_t>(expected.size())));
  std::size_t records = lx + u32At(image, lx + 108);
  // The import module table and the import procedure table follow the records.
  EXPECT_EQ(slice(image, records, expected.size() + 11), expected + name("USER") + bytes({0}) + name("Beep"));
}

TEST_F(LxFixupRecordTest, SixteenBitOffsetIsRefused) {
  // The LX format has no agreed record for a 16-bit offset: the link stops, naming the kind.
  File f = linearModule(0x20, true, [](File& m) {
    m.record(0xA1, index(1) + le32(0) + Bytes(8, 0));
    m.record(0x9D, locat(omfOffset16, 4) + internalTarget());
  });
  writeFile("m.obj", f.text());
  LinkRun r = link({"-TL", "-E_start", "m.obj", "-Om.exe"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.out.find("Invalid LX reloc LocType"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists("m.exe"));
}

} // namespace
} // namespace cvx::link::test
