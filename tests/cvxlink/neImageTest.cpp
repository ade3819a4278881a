// NE images (-TN, -TND): a nasm program with a module-definition file whose entry table,
// segment-base chain and relocation record are worked out by hand, ordinal gaps, a DLL's stack
// fields, the non-resident names without a description, resources that wrestool lists, the map
// file's segmented forms, and what `file` says.
#include "linkerTestSupport.h"
#include "omfBuilder.h"

namespace cvx::link::test {
namespace {

using namespace omf;
using NeImageTest = LinkerTest;

// Three segment-base references to one data segment from the code segment, exported at 1, 2, 5.
const char* const segmentedProgram = "segment code class=CODE\n"
                                     "global f1, f2, f5\n"
                                     "..start:\n"
                                     "f1: mov ax, seg value\n"
                                     "f2: mov bx, seg value\n"
                                     "f5: mov cx, seg value\n"
                                     "  retf\n"
                                     "segment data class=DATA\n"
                                     "value: dw 1\n";

std::size_t header(const Bytes& image) {
  return u32At(image, 0x3C);
}

TEST_F(NeImageTest, EntryTableChainAndRelocationKnownAnswer) {
  assembleOmf("p.obj", segmentedProgram);
  writeFile("p.def", "NAME prog\nEXPORTS\n  f1 @1\n  f2 @2\n  f5 @5\n");
  LinkRun r = link({"-TN", "p.obj", "p.def", "-Op.exe", "-mp.map"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes image = readFile("p.exe");
  std::size_t ne = header(image);
  ASSERT_EQ(ne, 0x90u);
  EXPECT_EQ(u16At(image, ne), 0x454E);
  EXPECT_EQ(u16At(image, ne + 22), 1); // CS: the code segment, IP 0
  EXPECT_EQ(u16At(image, ne + 20), 0);
  EXPECT_EQ(u16At(image, ne + 28), 2); // two segments
  // Entries 1 and 2, an unused bundle of 2, entry 5, the two closing zeros.
  Bytes entries = bytes({1, 1, 1, 0, 0, 1, 1, 1, 3, 0, 2, 0, 1, 1, 1, 6, 0, 0, 0});
  std::size_t entryTable = ne + u16At(image, ne + 4);
  EXPECT_EQ(u16At(image, ne + 6), entries.size());
  EXPECT_EQ(Bytes(image.begin() + entryTable, image.begin() + entryTable + entries.size()), entries);
  // Resident names: the module, then the exports by name.
  std::size_t resident = ne + u16At(image, ne + 38);
  Bytes names = name("prog") + le16(0) + name("f1") + le16(1) + name("f2") + le16(2) + name("f5") + le16(5) +
                bytes({0});
  EXPECT_EQ(Bytes(image.begin() + resident, image.begin() + resident + names.size()), names);
  // No description: an empty name with ordinal 0, then the closing 0.
  std::size_t nonResident = u32At(image, ne + 44);
  EXPECT_EQ(u16At(image, ne + 32), 4);
  EXPECT_EQ(Bytes(image.begin() + nonResident, image.begin() + nonResident + 4), bytes({0, 0, 0, 0}));
  // The code segment: its chain of three locations (0xFFFF, 1, 4) and one record naming the last.
  std::size_t segmentTable = ne + u16At(image, ne + 34);
  std::size_t code = u16At(image, segmentTable) * 512u;
  EXPECT_EQ(u16At(image, segmentTable + 2), 10);
  EXPECT_EQ(u16At(image, segmentTable + 4), 0x0D00); // code flags with relocations present
  Bytes expected = bytes({0xB8, 0xFF, 0xFF, 0xBB, 0x01, 0x00, 0xB9, 0x04, 0x00, 0xCB}) + le16(1) +
                   bytes({2, 0}) + le16(7) + le16(2) + le16(0);
  EXPECT_EQ(Bytes(image.begin() + code, image.begin() + code + expected.size()), expected);
  EXPECT_NE(run("file p.exe").find("NE for MS Windows"), std::string::npos) << run("file p.exe");

  std::vector<std::uint8_t> map = readFile("p.map");
  std::string text(map.begin(), map.end());
  for (const char* line : {"01:0000 000A   code::CODE::<no group> F=0\r\n",
                           "02:0000 0002   data::DATA::<no group> F=0\r\n", "01:0003 f2 \r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(NeImageTest, OrdinalGapOfThreeHundred) {
  assembleOmf("p.obj", segmentedProgram);
  writeFile("p.def", "EXPORTS\n  f1 @1\n  f2 @302\n");
  ASSERT_EQ(link({"-TN", "p.obj", "p.def", "-Op.exe"}).exitCode, 0);
  Bytes image = readFile("p.exe");
  std::size_t entryTable = 0x90 + u16At(image, 0x90 + 4);
  Bytes expected = bytes({1, 1, 1, 0, 0, 127, 0, 127, 0, 46, 0, 1, 1, 1, 3, 0, 0, 0});
  EXPECT_EQ(Bytes(image.begin() + entryTable, image.begin() + entryTable + expected.size()), expected);
}

TEST_F(NeImageTest, DllHasNoStack) {
  File f;
  f.header("m").names({"DGROUP", "d", "DATA", "s", "STACK"}).segment(4, 2, 3).segment(16, 4, 5, 0x74);
  f.record(0x9A, index(1) + bytes({0xFF}) + index(1));
  f.record(0x90, bytes({0, 1}) + name("v") + le16(0) + bytes({0})).data(1, 0, bytes({1, 2, 3, 4})).end();
  writeFile("m.obj", f.text());
  writeFile("m.def", "LIBRARY m\nEXPORTS\n  v\n");
  LinkRun r = link({"-TND", "m.obj", "m.def", "-Om.dll"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes image = readFile("m.dll");
  EXPECT_EQ(u16At(image, 0x90 + 14), 1); // the automatic data segment
  EXPECT_EQ(u16At(image, 0x90 + 18), 0); // stack size
  EXPECT_EQ(u16At(image, 0x90 + 24), 0); // SP
  EXPECT_EQ(u16At(image, 0x90 + 26), 0); // SS
  EXPECT_EQ(u16At(image, 0x90 + 12) & 0x8000, 0x8000);
}

// A 1x1 icon: directory, one entry, a 40-byte bitmap header, one pixel and its mask row.
std::string tinyIcon() {
  Bytes icon = le16(0) + le16(1) + le16(1) + bytes({1, 1, 0, 0}) + le16(1) + le16(32) + le32(48) + le32(22);
  icon = icon + le32(40) + le32(1) + le32(2) + le16(1) + le16(32) + Bytes(24, 0) + le32(0x00FF0000) + le32(0);
  return std::string(icon.begin(), icon.end());
}

TEST_F(NeImageTest, ResourcesListedByWrestool) {
  assembleOmf("p.obj", segmentedProgram);
  writeFile("a.ico", tinyIcon());
  writeFile("r.rc", "1 ICON \"a.ico\"\n2 ICON \"a.ico\"\n");
  int status = 0;
  std::string output = run("i686-w64-mingw32-windres -O res r.rc r.res", &status);
  ASSERT_EQ(status, 0) << output;
  ASSERT_EQ(link({"-TN", "p.obj", "r.res", "-Op.exe"}).exitCode, 0);
  Bytes image = readFile("p.exe");
  std::size_t table = 0x90 + u16At(image, 0x90 + 36);
  EXPECT_EQ(u16At(image, table), 9);
  EXPECT_EQ(u16At(image, table + 2), 0x8003); // the icons
  EXPECT_EQ(u16At(image, table + 4), 2);
  std::size_t first = u16At(image, table + 10) * 512u;
  EXPECT_EQ(u32At(image, first), 40u); // the bitmap header of the first icon
  std::string listing = run(std::string(CVX_WRESTOOL) + " -l p.exe");
  EXPECT_NE(listing.find("--type=3 --name=1"), std::string::npos) << listing;
  EXPECT_NE(listing.find("--type=3 --name=2"), std::string::npos) << listing;
  EXPECT_NE(listing.find("--type=14 --name=1"), std::string::npos) << listing;
}

TEST_F(NeImageTest, ImportsAndFloatingPointFixups) {
  // A far call to Beep of SOUND.DLL imported by name, and an offset of the emulator's FIDRQQ.
  File f;
  f.header("m").names({"c", "CODE"}).segment(8, 1, 2);
  f.record(0x88, bytes({0, 0xA0, 1, 0}) + name("_beep") + name("SOUND.DLL") + name("Beep"));
  f.record(0x90, bytes({0, 0}) + le16(0) + name("FIDRQQ") + le16(0) + bytes({0}));
  f.record(0x8C, name("_beep") + bytes({0}) + name("FIDRQQ") + bytes({0}));
  f.data(1, 0, bytes({0x9A, 0, 0, 0, 0, 0x90, 0, 0}));
  f.record(0x9C, bytes({0xCC, 0x01, 0x56, 1, 0xC4, 0x06, 0x56, 2}));
  f.record(0x8A, bytes({0xC0, 0x00, 1, 1, 0, 0}));
  writeFile("m.obj", f.text());
  LinkRun r = link({"-TN", "m.obj", "-Om.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes image = readFile("m.exe");
  EXPECT_EQ(u16At(image, 0x90 + 30), 1); // one module reference
  std::size_t references = 0x90 + u16At(image, 0x90 + 40);
  EXPECT_EQ(u16At(image, references), 1);
  std::size_t imported = 0x90 + u16At(image, 0x90 + 42);
  Bytes names = bytes({0}) + name("SOUND") + name("Beep");
  EXPECT_EQ(Bytes(image.begin() + imported, image.begin() + imported + names.size()), names);
  std::size_t segmentTable = 0x90 + u16At(image, 0x90 + 34);
  std::size_t code = u16At(image, segmentTable) * 512u;
  Bytes expected = bytes({0x9A, 0xFF, 0xFF, 0, 0, 0x90, 0, 0}) + le16(2) + bytes({3, 2}) + le16(1) + le16(1) +
                   le16(7) + bytes({5, 7}) + le16(6) + le16(5) + le16(0);
  EXPECT_EQ(Bytes(image.begin() + code, image.begin() + code + expected.size()), expected);
}

TEST_F(NeImageTest, FarCallInsideOneSegmentBecomesNear) {
  // Far calls at 1 (to offset 0x10 of the segment itself) and at 0x0A (the location at offset 0
  // of its data record, so the opcode cannot be seen: it stays far, with a relocation).
  File f;
  f.header("m").names({"c", "CODE"}).segment(0x12, 1, 2);
  f.data(1, 0, bytes({0x90, 0x9A, 0, 0, 0, 0, 0xCB, 0x90, 0x90, 0x9A}));
  f.record(0x9C, bytes({0xCC, 0x02, 0x00, 1, 1}) + le16(0x10));
  f.data(1, 0x0A, bytes({0, 0, 0, 0, 0xCB, 0x90, 0xCB, 0x90}));
  f.record(0x9C, bytes({0xCC, 0x00, 0x00, 1, 1}) + le16(0x10));
  f.record(0x8A, bytes({0xC0, 0x00, 1, 1, 0, 0}));
  writeFile("m.obj", f.text());
  LinkRun r = link({"-TN", "m.obj", "-Om.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes image = readFile("m.exe");
  std::size_t segmentTable = 0x90 + u16At(image, 0x90 + 34);
  std::size_t code = u16At(image, segmentTable) * 512u;
  Bytes expected = bytes({0x90, 0x90, 0x0E, 0xE8, 0x0A, 0x00, 0xCB, 0x90, 0x90, 0x9A, 0x10, 0x00, 0xFF, 0xFF,
                          0xCB, 0x90, 0xCB, 0x90}) +
                   le16(1) + bytes({2, 0}) + le16(0x0C) + le16(1) + le16(0);
  EXPECT_EQ(Bytes(image.begin() + code, image.begin() + code + expected.size()), expected);
}

} // namespace
} // namespace cvx::link::test
