// OMF libraries: the import library that -L writes read back with -I into a PE import table
// that objdump lists, and hand-built libraries for the page size, the member offsets, the
// module names of old-style import libraries and the dictionary's refusals.
#include "linkerTestSupport.h"
#include "omfBuilder.h"

namespace cvx::link::test {
namespace {

using namespace omf;
using OmfLibraryTest = LinkerTest;

TEST_F(OmfLibraryTest, ImportLibraryReadBackWithOldStyleOption) {
  // Both labels sit on the same instruction, so the two exports share an address and only their
  // ordinals can show which one p.exe imports.
  assembleOmf("e.obj",
              "export f\nexport g\nglobal f, g\nsegment text use32 class=CODE\nf:\ng:\n  ret\ngroup FLAT\n");
  LinkRun dll = link({"-TPD", "e.obj", "-Oe.dll", "-Le.lib"});
  ASSERT_EQ(dll.exitCode, 0) << dll.out;
  assembleOmf(
      "p.obj",
      "extern g\nsegment text use32 class=CODE\nglobal _start\n_start:\n  call g\n  ret\ngroup FLAT\n");
  LinkRun r = link({"-TP", "-E_start", "p.obj", "-Ie.lib", "-Op.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string imports = run(std::string(CVX_MINGW_OBJDUMP) + " -p p.exe");
  EXPECT_NE(imports.find("DLL Name: e.dll"), std::string::npos) << imports;
  // g took the lowest free ordinal, 1, in the DLL and is imported by it; f is not used.
  std::string exports = run(std::string(CVX_MINGW_OBJDUMP) + " -p e.dll");
  // The bracketed number counts from the table's ordinal base: entry 0 with base 1 is ordinal 1.
  EXPECT_NE(exports.find("[   0] g"), std::string::npos) << exports;
  // In a 32-bit import table the high bit marks an import by ordinal and the low 16 bits hold it,
  // so 80000001 is ordinal 1 with no name stored.
  EXPECT_NE(imports.find("80000001\t    1  <none>"), std::string::npos) << imports;
  EXPECT_EQ(imports.find("80000002"), std::string::npos) << imports;
}

// A library of 512-byte pages whose one module (defining _start) lies on page 3, and whose
// dictionary block (at 2048) holds the given entries at byte 38 on.
std::string libraryOfPages(const Bytes& entries, std::uint32_t dictionaryAt = 2048) {
  // The page size is the whole header record: 3 bytes of type and length plus 509 makes 512. Pages
  // count from the start of the file, so page 3 begins at 3 * 512 = 1536, where the module is
  // appended.
  Bytes content = bytes({0xF0}) + le16(509) + le32(dictionaryAt) + le16(1);
  content.resize(1536, 0);
  File module;
  module.header("m").names({"code", "CODE"}).segment(1, 1, 2, 0x29);
  // The public name has group index 0 and segment index 1, at offset 0, where the data record puts
  // a single ret. The closing record carries no start address, so the entry point has to come from
  // -E.
  module.record(0x90, bytes({0, 1}) + name("_start") + le16(0) + bytes({0})).data(1, 0, bytes({0xC3})).end();
  content = content + module.content;
  // The block lands at 2048 whatever dictionaryAt says; that argument changes only the header
  // field.
  content.resize(2048, 0);
  Bytes block(512, 0);
  std::copy(entries.begin(), entries.end(), block.begin() + 38);
  // Buckets hold half the entry's byte offset: 19 * 2 = 38, the first byte after the 37 buckets
  // and the free-space byte. Bucket 0 is used without hashing the name.
  block[0] = 19;
  // The file is 2048 + 512 = 2560 bytes long, so a dictionary offset of 4096 or a member on page 9
  // (9 * 512 = 4608) points past its end.
  return std::string(content.begin(), content.end()) + std::string(block.begin(), block.end());
}

// No object file is given: the entry name from -E_start is the only reference that can pull the
// module in.
TEST_F(OmfLibraryTest, MemberOnPageThreeOfFiveHundredTwelve) {
  writeFile("l.lib", libraryOfPages(name("_start") + le16(3)));
  LinkRun r = link({"-TP", "-E_start", "l.lib", "-Ol.exe"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string code = run(std::string(CVX_MINGW_OBJDUMP) + " -d l.exe");
  EXPECT_NE(code.find("401000:\tc3"), std::string::npos) << code;
}

TEST_F(OmfLibraryTest, ModuleNamesOnlyInOldStyleImportLibraries) {
  // The module still defines plain _start; only its dictionary entry has the "!" suffix. Both
  // links read the same bytes, so the option alone decides the result.
  writeFile("l.lib", libraryOfPages(name("_start!") + le16(3)));
  EXPECT_EQ(link({"-TP", "-E_start", "l.lib"}).exitCode, 1);
  LinkRun r = link({"-TP", "-E_start", "-Il.lib"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
}

struct LibraryRefusal {
  const char* name;
  std::string content;
  std::string message;
};

class OmfLibraryRefusalTest : public LinkerTest, public ::testing::WithParamInterface<LibraryRefusal> {};

TEST_P(OmfLibraryRefusalTest, IsRefused) {
  writeFile("l.lib", GetParam().content);
  LinkRun r = link({"-TP", "-E_start", "l.lib"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
}

// Overwrites bucket 0 and leaves the entries alone. Bucket 5 then points at byte 10, inside the 38
// bytes that buckets and free-space byte occupy.
std::string withBucket(std::string library, int bucket) {
  library[2048] = static_cast<char>(bucket);
  return library;
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, OmfLibraryRefusalTest,
    ::testing::Values(LibraryRefusal{"PageSizeSeventeen",
                                     [] {
                                       // 14 + 3 gives a page size of 17, which is not a power of
                                       // two as the format requires.
                                       Bytes b = bytes({0xF0}) + le16(14) + le32(0) + le16(0);
                                       b.resize(32, 0);
                                       return std::string(b.begin(), b.end());
                                     }(),
                                     "Fatal error 2514: 'l.lib' - file format error\n"},
                      LibraryRefusal{"BucketInsideBucketArea",
                                     withBucket(libraryOfPages(name("_start") + le16(3)), 5),
                                     "Fatal error 2513: 'l.lib' - dictionary format error\n"},
                      LibraryRefusal{"EntryCrossingBlockEnd",
                                     [] {
                                       // Bucket 255 points at byte 510, leaving two bytes of the
                                       // block. A name of length 5 needs eight there: the length
                                       // byte, five characters and a two-byte page number.
                                       std::string l = withBucket(libraryOfPages({}), 255);
                                       l[2048 + 510] = 5;
                                       return l;
                                     }(),
                                     "Fatal error 2513: 'l.lib' - dictionary format error\n"},
                      LibraryRefusal{"DictionaryPastFile", libraryOfPages(name("_start") + le16(3), 4096),
                                     "Fatal error 2507: 'l.lib' - IO error\n"},
                      LibraryRefusal{"MemberPastFile", libraryOfPages(name("_start") + le16(9)),
                                     "Fatal error 2514: 'l.lib' - file format error\n"}),
    [](const ::testing::TestParamInfo<LibraryRefusal>& info) { return info.param.name; });

} // namespace
} // namespace cvx::link::test
