// cvxdbgtool over PE images laid out by hand: the lines of a module (units from its CVXDBG
// records, files and lines from its NB09 data) with the records that end or are skipped, images
// without "CVXMAP" or with too few sections; disassembly of given bytes and of an image with a
// symbol map; values of hand-laid domains; and the refusals of bad arguments.
#include "cvxdebug/tool/debugTool.h"

#include "../core/typeFixture.h"
#include "peFileBuilder.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace cvx::debug {
namespace {

using namespace testing;

struct toolRun {
  int exitCode;
  std::string out, err;
};

toolRun run(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  int code = runDebugTool(arguments, out, err);
  return {code, out.str(), err.str()};
}

// An image file of one test in the temporary folder, named after this process (the cases of a
// case server and the test programs of other trees run beside it) and removed when the test ends.
class imageFile {
public:
  imageFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
      : path_(::testing::TempDir() + "cvxdbgtool-" + std::to_string(getpid()) + "-" + name) {
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~imageFile() { std::remove(path_.c_str()); }
  imageFile(const imageFile&) = delete;
  imageFile& operator=(const imageFile&) = delete;
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

struct unitRecord {
  std::int16_t size, version;
  std::uint32_t first, length, name;
};

constexpr std::uint32_t code = 0x00401000, names = 0x00402000;
constexpr std::uint32_t longName = names, plainName = names + 48;

std::vector<std::uint8_t> namesSection() {
  byteWriter w;
  w.wide(u"C:\\src\\dir\\shapes.cvx");
  w.bytes.resize(48);
  w.wide(u"plain");
  return w.bytes;
}

// NB09 data: one source module with the file "a.cvx" and one line table of two lines: code
// offset 0 line 3, code offset 0x10 line 7. Preceded by the 28-byte debug directory entry.
std::vector<std::uint8_t> lineSection() {
  byteWriter w;
  w.bytes.resize(28);
  w.raw("NB09").u32(8);
  w.u16(16).u16(12).u32(1).u32(0).u32(0); // directory at 8
  w.u16(0x127).u16(1).u32(36).u32(0);     // 24: the source module at 36
  w.u16(1).u16(1).u32(8);                 // 36: one file at module + 8
  w.u16(1).u16(0).u32(32).u32(0).u32(0);  // 44: one table at module + 32
  w.bytes.push_back(5);
  w.raw("a.cvx").pad4();
  w.u16(1).u16(2).u32(0).u32(0x10).u16(3).u16(7); // 68: the line table
  return w.bytes;
}

std::vector<std::uint8_t> symbolMap() {
  byteWriter w;
  w.u32(1)
      .u32(11)
      .u32(16)
      .u32(24)
      .u32(code + 0x20 - testImageBase)
      .u32(0)
      .raw("shapes_draw")
      .raw(std::string(1, '\0'));
  return w.bytes;
}

std::vector<std::uint8_t> imageWith(const std::vector<unitRecord>& units, bool withMap = true) {
  byteWriter records;
  for (const unitRecord& u : units)
    records.u16(static_cast<std::uint16_t>(u.size))
        .u16(static_cast<std::uint16_t>(u.version))
        .u32(u.first)
        .u32(u.length)
        .u32(u.name);
  std::vector<std::uint8_t> text(0x40, 0x90);
  text[0x30] = 0xE8; // call 00401020
  text[0x31] = 0xEB, text[0x32] = 0xFF, text[0x33] = 0xFF, text[0x34] = 0xFF;
  return buildPeFile({{".text", text, codeFlags},
                      {".data", namesSection()},
                      {"cvxdbg", records.bytes},
                      {withMap ? "CVXMAP" : ".rdata", symbolMap()},
                      {".ZBLDEB ", lineSection()}});
}

const std::vector<unitRecord> twoUnits = {{16, 7000, code, 0x20, longName},
                                          {16, 7001, code + 0x20, 0x20, plainName}};
const std::string twoUnitLines = "unit shapes 00401000 0040101F\n"
                                 "unit plain 00401020 0040103F\n";
const std::string theLines = "file a.cvx\n"
                             "line a.cvx 0 3 00401000\n"
                             "line a.cvx 10 7 00401010\n";

TEST(debugToolLines, unitsFilesAndLinesOfAModule) {
  struct linesCase {
    const char* what;
    std::vector<unitRecord> units;
    bool withMap;
    std::string expected;
  } cases[] = {
      {"two units and their lines", twoUnits, true, twoUnitLines + theLines},
      {"version 6999 first ends the units", {{16, 6999, code, 0x20, longName}, twoUnits[1]}, true, ""},
      {"a zero length is skipped",
       {{16, 7000, code, 0, longName}, twoUnits[1]},
       true,
       "unit plain 00401020 0040103F\n"},
      {"record size 20 ends the units",
       {twoUnits[0], {20, 7000, code + 0x20, 0x20, plainName}},
       true,
       "unit shapes 00401000 0040101F\n" + theLines},
      {"no CVXMAP, no NB09 lines", twoUnits, false, twoUnitLines},
      {"lines outside every unit are not delivered",
       {{16, 7000, code + 0x20, 0x20, plainName}},
       true,
       "unit plain 00401020 0040103F\n"},
  };
  for (const linesCase& c : cases) {
    const imageFile image("lines.exe", imageWith(c.units, c.withMap));
    const std::string& path = image.path();
    toolRun r = run({"lines", path});
    EXPECT_EQ(r.exitCode, 0) << c.what;
    EXPECT_EQ(r.out, c.expected) << c.what;
  }
}

TEST(debugToolLines, aCodeStartGivenMovesTheLines) {
  const imageFile image("moved.exe", imageWith(twoUnits));
  const std::string& path = image.path();
  EXPECT_EQ(run({"lines", path, "--code-start", "401020"}).out,
            twoUnitLines + "file a.cvx\nline a.cvx 0 3 00401020\nline a.cvx 10 7 00401030\n");
}

TEST(debugToolLines, anImageOfTwoSectionsHasNoUnits) {
  byteWriter records;
  records.u16(16).u16(7000).u32(code).u32(0x20).u32(longName);
  const imageFile image("two.exe", buildPeFile({{".text", {0x90}, codeFlags}, {"CVXDBG", records.bytes}}));
  const std::string& path = image.path();
  toolRun r = run({"lines", path});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
}

TEST(debugToolDisasm, givenBytes) {
  struct disasmCase {
    std::vector<std::string> arguments;
    std::string expected;
  } cases[] = {
      {{"disasm", "401000", "8B", "45", "F8"}, "mov          eax, dword ptr [ebp-08]\tnext=00401003\n"},
      {{"disasm", "--count", "2", "401000", "74", "0E", "EB", "FE"},
       "jz           00401010 +\tnext=00401002\njmp          00401002 $\tnext=00401004\n"},
      {{"disasm", "--flags", "6", "401000", "55"},
       "00401000     55                       push         ebp\tnext=00401001\n"},
      // The rest of the page reads as zeros; the next page is unreadable, and 30 bytes are read.
      {{"disasm", "--count", "2", "401FE2", "90"},
       "nop          \tnext=00401FE3\n00401FE3 Sorry, this memory can't be read.\tnext=00401FF0\n"},
  };
  for (const disasmCase& c : cases) {
    toolRun r = run(c.arguments);
    EXPECT_EQ(r.exitCode, 0) << c.arguments.back();
    EXPECT_EQ(r.out, c.expected) << c.arguments.back();
  }
}

TEST(debugToolDisasm, anImageNamesItsCallTargetsFromItsSymbolMap) {
  const imageFile image("map.exe", imageWith(twoUnits));
  const std::string& path = image.path();
  toolRun r = run({"disasm", "--image", path, "401030"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("shapes_draw"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("next=00401035"), std::string::npos) << r.out;
}

// The hand-laid module of the type tests, as the data section of an image.
TEST(debugToolValue, valuesOfTheDomainsOfAnImage) {
  typeFixture f;
  std::uint32_t point = f.b.words({1, 3, 0xFFFFFFFFu});
  std::uint32_t at = f.b.words({point});
  std::uint32_t small = f.b.words({15});
  std::uint32_t end = f.b.allocate(4);
  std::vector<std::uint8_t> data(end - 0x00500000);
  f.b.memory.rawRead(0x00500000, data.data(), data.size());
  const imageFile image(
      "types.exe",
      buildPeFile({{".text", {0x90}, codeFlags}, {".data", data, 0x40000040, 0x00100000}, {".rdata", {0}}}));
  const std::string& path = image.path();
  auto valueOf = [&](const char* type, std::uint32_t address, const char* radix) {
    char dict[16], where[16];
    std::snprintf(dict, sizeof dict, "%X", f.dictionary);
    std::snprintf(where, sizeof where, "%X", address);
    return run({"value", "--image", path, "--dict", dict, "--type", type, "--at", where, "--radix", radix});
  };
  EXPECT_EQ(valueOf("shapes::shape", at, "10").out, "point(3,-1)\n");
  EXPECT_EQ(valueOf("shapes::small", small, "16").out, "0xF out of range [1 : 10] !\n");
  toolRun missing = valueOf("Nowhere::thing", at, "10");
  EXPECT_EQ(missing.exitCode, 0);
  EXPECT_EQ(missing.out, "D001 scope 'Nowhere' not found!\nD011 domain descr not found: Nowhere::thing\n");
  EXPECT_EQ(valueOf("shapes::shape", 0x00300000, "10").out, " D021 Inaccessible memory \n");
}

TEST(debugToolArguments, badArgumentsAndUnreadableFilesExitWith2) {
  const imageFile bad("bad.exe", {'M', 'Z', 0});
  const std::string& notAnImage = bad.path();
  std::vector<std::vector<std::string>> refused = {
      {},
      {"nothing"},
      {"disasm"},
      {"disasm", "401000"},
      {"disasm", "40100G", "90"},
      {"disasm", "401000", "100"},
      {"disasm", "--count", "-1", "401000", "90"},
      {"disasm", "--flags", "70000", "401000", "90"},
      {"disasm", "--bogus", "1", "401000", "90"},
      {"disasm", "FFFFFFFF", "90", "90"},
      {"lines"},
      {"lines", "/nonexistent/file.exe"},
      {"lines", notAnImage},
      {"value", "--image", notAnImage, "--dict", "0", "--type", "a::b", "--at", "0"},
      {"value", "--dict", "0", "--type", "a::b", "--at", "0"},
      {"value", "--image", notAnImage, "--dict", "0", "--type", "ab", "--at", "0"},
      {"value", "--image", notAnImage, "--dict", "0", "--type", "a::b", "--at", "0", "--radix", "1"},
  };
  for (const auto& arguments : refused) {
    toolRun r = run(arguments);
    EXPECT_EQ(r.exitCode, 2) << (arguments.empty() ? "" : arguments[0]) << " " << arguments.size();
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
}

} // namespace
} // namespace cvx::debug
