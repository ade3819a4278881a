// LX images (-TL): the object page table with a zero page, an address crossing a page boundary
// written as two fix-up records, an entry table that opens with an unused bundle, a gap too
// large for the page writer, and what `file` says; all worked out by hand from small modules.
#include "linkerTestSupport.h"
#include "omfBuilder.h"

namespace cvx::link::test {
namespace {

using namespace omf;
using LxImageTest = LinkerTest;

constexpr std::size_t lx = 0x90;

// A 32-bit code segment "c" of `size` bytes with a public _start at 0 and the data records given.
File linearModule(std::uint32_t size, const std::function<void(File&)>& records) {
  File f;
  f.header("m")
      .names({"c", "CODE"})
      .record(0x99, bytes({0x29}) + le32(size) + index(1) + index(2) + bytes({1}));
  f.record(0x91, bytes({0, 1}) + name("_start") + le32(0) + bytes({0}));
  records(f);
  return f.record(0x8B, bytes({0}));
}

Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + at, b.begin() + at + n);
}

TEST_F(LxImageTest, ZeroPageAndTheFullFirstPage) {
  File f = linearModule(0x2800, [](File& m) {
    m.record(0xA1, index(1) + le32(0) + Bytes(4096, 0x90));
    m.record(0xA1, index(1) + le32(0x2000) + Bytes(16, 0xC3));
  });
  writeFile("m.obj", f.text());
  LinkRun r = link({"-TL", "-E_start", "m.obj", "-Om.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes image = readFile("m.exe");
  EXPECT_EQ(u16At(image, lx), 0x584C);
  EXPECT_EQ(u32At(image, lx + 20), 3u); // pages
  std::size_t pages = lx + u32At(image, lx + 72);
  EXPECT_EQ(slice(image, pages, 24),
            le32(0) + le16(4096) + le16(0) + le32(0) + le16(0) + le16(3) + le32(4096) + le16(16) + le16(0));
  std::size_t objects = lx + u32At(image, lx + 64);
  EXPECT_EQ(slice(image, objects, 24),
            le32(0x2800) + le32(0x1000) + le32(0x2005) + le32(1) + le32(3) + le32(0));
  std::size_t data = u32At(image, lx + 128);
  EXPECT_EQ(image.at(data + 4096), 0xC3);
  EXPECT_EQ(u32At(image, lx + 24), 1u); // EIP object
  EXPECT_NE(run("file m.exe").find("LX for OS/2"), std::string::npos) << run("file m.exe");
}

TEST_F(LxImageTest, AddressCrossingAPageGivesTwoRecords) {
  // A 32-bit address at 0xFFE (data record at 0xC00, location 0x3FE) to offset 0x10 of "c".
  File f = linearModule(0x1010, [](File& m) {
    m.record(0xA1, index(1) + le32(0xC00) + Bytes(0x408, 0));
    m.record(0x9D, bytes({0xE7, 0xFE, 0x00, 1, 1}) + le32(0x10));
  });
  writeFile("m.obj", f.text());
  LinkRun r = link({"-TL", "-E_start", "m.obj", "-Om.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes image = readFile("m.exe");
  Bytes record = bytes({0x07, 0x10}) + le16(0x0FFE) + bytes({1}) + le32(0x10);
  Bytes second = bytes({0x07, 0x10}) + le16(0xFFFE) + bytes({1}) + le32(0x10);
  std::size_t table = lx + u32At(image, lx + 104);
  EXPECT_EQ(slice(image, table, 12), le32(0) + le32(9) + le32(18));
  std::size_t records = lx + u32At(image, lx + 108);
  EXPECT_EQ(slice(image, records, 18), record + second);
  // The address itself: the object's base 0x1000 + 0x10.
  std::size_t data = u32At(image, lx + 128);
  EXPECT_EQ(u32At(image, data + 0xFFE), 0x1010u);
}

TEST_F(LxImageTest, EntryTableOpensWithAnUnusedBundle) {
  File f = linearModule(8, [](File& m) {
    m.record(0x91, bytes({0, 1}) + name("g") + le32(2) + bytes({0}) + name("h") + le32(4) + bytes({0}));
    m.record(0xA1, index(1) + le32(0) + Bytes(8, 0xC3));
  });
  writeFile("m.obj", f.text());
  writeFile("m.def", "EXPORTS\n  g @2\n  h @3\n");
  LinkRun r = link({"-TL", "-E_start", "m.obj", "m.def", "-Om.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes image = readFile("m.exe");
  std::size_t entries = lx + u32At(image, lx + 92);
  Bytes expected = bytes({1, 0}) + bytes({1, 3}) + le16(1) + bytes({1}) + le32(2) + bytes({1, 3}) + le16(1) +
                   bytes({1}) + le32(4) + bytes({0, 0});
  EXPECT_EQ(slice(image, entries, expected.size()), expected);
}

TEST_F(LxImageTest, GapOfSixteenMegabytesStops) {
  File f = linearModule(0x1000010, [](File& m) {
    m.record(0xA1, index(1) + le32(0) + Bytes(4, 0x90));
    m.record(0xA1, index(1) + le32(0x1000008) + Bytes(4, 0x90));
  });
  writeFile("m.obj", f.text());
  LinkRun r = link({"-TL", "-E_start", "m.obj", "-Om.exe"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Fatal error 2546: Internal flush error\n"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists("m.exe"));
}

TEST_F(LxImageTest, ResourcesBecomeObjects) {
  // Two resources of 40000 bytes do not share an object; three of 20000 would.
  writeFile("a.bin", std::string(40000, 'a'));
  writeFile("r.rc", "1 RCDATA \"a.bin\"\n2 RCDATA \"a.bin\"\n");
  int status = 0;
  std::string output = run("i686-w64-mingw32-windres -O res r.rc r.res", &status);
  ASSERT_EQ(status, 0) << output;
  File f = linearModule(8, [](File& m) { m.record(0xA1, index(1) + le32(0) + Bytes(8, 0xC3)); });
  writeFile("m.obj", f.text());
  LinkRun r = link({"-TL", "-E_start", "m.obj", "r.res", "-Om.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes image = readFile("m.exe");
  EXPECT_EQ(u32At(image, lx + 68), 3u);      // the code object and two resource objects
  EXPECT_EQ(u32At(image, lx + 20), 1u + 20); // pages: 1 of code, 10 per resource object
  EXPECT_EQ(u32At(image, lx + 84), 2u);
  std::size_t table = lx + u32At(image, lx + 80);
  EXPECT_EQ(slice(image, table, 28), le16(10) + le16(1) + le32(40000) + le16(2) + le32(0) + le16(10) +
                                         le16(2) + le32(40000) + le16(3) + le32(0));
  std::size_t objects = lx + u32At(image, lx + 64);
  EXPECT_EQ(slice(image, objects + 24, 24),
            le32(40000) + le32(0) + le32(0x2039) + le32(2) + le32(10) + le32(0));
  // The second resource object's last page: 40000 - 9 * 4096 bytes, right after its full pages;
  // the resources follow the 8 bytes of the code page.
  std::size_t pages = lx + u32At(image, lx + 72);
  EXPECT_EQ(slice(image, pages + 8 * 20, 8), le32(8 + 40000 + 9 * 4096) + le16(3136) + le16(0));
  std::size_t data = u32At(image, lx + 128);
  EXPECT_EQ(image.at(data + 8 + 40000), 'a');
  EXPECT_EQ(image.at(data + 7), 0xC3);
}

} // namespace
} // namespace cvx::link::test
