// MZ images (-TD): a nasm program whose whole file is worked out by hand (class order, paragraph
// layout, relocation table, SS:SP and CS:IP), a far pointer's relocation entry, the page counts
// of an image of exactly 1024 bytes, the map file's real-mode forms, and what `file` says.
#include "linkerTestSupport.h"
#include "omfBuilder.h"

namespace cvx::link::test {
namespace {

using namespace omf;
using MzImageTest = LinkerTest;

// Classes CODE, DATA, CODE, STACK in creation order.
const char* const dosProgram = "segment code class=CODE\n"
                               "..start:\n"
                               "  mov ax, seg value\n"
                               "  mov ds, ax\n"
                               "  mov ax, [value]\n"
                               "  call far far_target\n"
                               "  mov ah, 4Ch\n"
                               "  int 21h\n"
                               "segment data class=DATA\n"
                               "value: dw 7\n"
                               "  times 30 db 0\n"
                               "segment code2 class=CODE\n"
                               "global far_target\n"
                               "far_target:\n"
                               "  retf\n"
                               "segment stack class=STACK stack\n"
                               "  resb 64\n";

TEST_F(MzImageTest, WholeFileKnownAnswer) {
  assembleOmf("p.obj", dosProgram);
  LinkRun r = link({"-TD", "p.obj", "-Op.exe", "-mp.map"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // The code frame holds code (0x11 bytes) and code2 (1 byte), rounded to 0x20: the data frame
  // starts at paragraph 2 and the stack frame at paragraph 4. nasm writes the far call as an
  // offset and a segment base (at 0x0B): two relocation entries with the one of "seg value".
  Bytes expected = le16(0x5A4D) + le16(176) + le16(1) + le16(2) + le16(3) + le16(0) + le16(0xFFFF) + le16(4) +
                   le16(0x40) + le16(0) + le16(0) + le16(0) + le16(28) + le16(0);
  expected = expected + le16(1) + le16(0) + le16(0x0B) + le16(0);
  expected.resize(48, 0);
  expected = expected + bytes({0xB8, 0x02, 0x00, 0x8E, 0xD8, 0xA1, 0x00, 0x00, 0x9A, 0x11, 0x00, 0x00, 0x00,
                               0xB4, 0x4C, 0xCD, 0x21, 0xCB});
  expected.resize(48 + 0x20, 0);
  expected = expected + bytes({7, 0});
  expected.resize(48 + 0x80, 0);
  EXPECT_EQ(readFile("p.exe"), expected);
  EXPECT_NE(run("file p.exe").find("MS-DOS executable"), std::string::npos);

  std::vector<std::uint8_t> map = readFile("p.map");
  std::string text(map.begin(), map.end());
  for (const char* line :
       {"Frame 0000   Size 0020\r\n", "Frame 0002   Size 0020\r\n", "Frame 0004   Size 0040\r\n",
        "0000:0000 0011   code::CODE::<no group> F=0\r\n", "0000:0011 0001   code2::CODE::<no group> F=0\r\n",
        "0002:0000 0020   data::DATA::<no group> F=0\r\n", "0000:0011 far_target  (Idle)\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// One module: segment "c" of class CODE holding `code`, an optional STACK segment, entry at 0.
File dosModule(const Bytes& code, const Bytes& fixups = {}, bool stack = false) {
  File f;
  f.header("m").names({"c", "CODE", "s", "STACK"}).segment(static_cast<std::uint32_t>(code.size()), 1, 2);
  if (stack) f.segment(0x10, 3, 4, 0x74);
  f.data(1, 0, code);
  if (!fixups.empty()) f.record(0x9C, fixups);
  return f.record(0x8A, bytes({0xC0, 0x00, 1, 1, 0, 0}));
}

TEST_F(MzImageTest, FarPointerRelocationNamesItsParagraphWord) {
  // A 16:16 pointer (location 3) at offset 4 to offset 2 of the segment itself.
  Bytes code = bytes({0x90, 0x90, 0x90, 0x90, 0, 0, 0, 0});
  writeFile("m.obj", dosModule(code, bytes({0xCC, 0x04, 0x00, 1, 1, 2, 0}), true).text());
  LinkRun r = link({"-TD", "m.obj", "-Om.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes image = readFile("m.exe");
  EXPECT_EQ(u16At(image, 6), 1);      // one relocation
  EXPECT_EQ(u16At(image, 28), 6);     // at offset 4 + 2, the paragraph word
  EXPECT_EQ(u16At(image, 30), 0);     // of paragraph 0
  EXPECT_EQ(u16At(image, 32 + 4), 2); // the offset part
  EXPECT_EQ(u16At(image, 14), 1);     // SS: the stack frame follows the code frame (16 bytes)
  EXPECT_EQ(u16At(image, 16), 0x10);
}

TEST_F(MzImageTest, ImageOfExactlyTwoPagesWithoutStack) {
  // 32 bytes of header and 992 of code: 1024 bytes, two full pages.
  writeFile("m.obj", dosModule(Bytes(992, 0x90)).text());
  LinkRun r = link({"-TD", "m.obj", "-Om.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes image = readFile("m.exe");
  ASSERT_EQ(image.size(), 1024u);
  EXPECT_EQ(u16At(image, 2), 0);
  EXPECT_EQ(u16At(image, 4), 2);
  EXPECT_EQ(u16At(image, 8), 2);
  EXPECT_EQ(u16At(image, 14), 0); // no STACK class: SS = SP = 0
  EXPECT_EQ(u16At(image, 16), 0);
}

TEST_F(MzImageTest, SelfRelativeOffsetOutOfReach) {
  // An Offset16Self to an external public 40000 bytes away: counted error, the word unchanged.
  File f;
  f.header("m").names({"c", "CODE", "far", "FAR"}).segment(4, 1, 2).segment(40000, 3, 4);
  f.record(0x8C, name("x") + bytes({0}));
  f.record(0x90, bytes({0, 2}) + name("x") + le16(39990) + bytes({0}));
  f.data(1, 0, bytes({0xE8, 0, 0, 0xC3})).record(0x9C, bytes({0x84, 0x01, 0x56, 1})).end();
  writeFile("m.obj", f.text());
  LinkRun r = link({"-TD", "m.obj", "-Om.exe"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Fatal error 2539: 'Offset overflow' - FixUp error.\n"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists("m.exe"));
}

} // namespace
} // namespace cvx::link::test
