// The writer's bytes worked out by hand from the entry layout, and what an outside resource
// compiler makes of the files we write.
#include "cvxrtool/core/resFileWriter.h"
#include "cvxrtool/core/resGenerators.h"
#include "cvxrtool/core/resListing.h"
#include "cvxrtool/core/resMenuWriter.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace cvx::rtool {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins four bytes, lowest first. The top byte is widened to 32 bits before its shift, because as
// a plain int a value such as 0xFF would be pushed into the sign bit. Nothing checks the range, so
// at + 3 must lie inside the buffer.
std::uint32_t u32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The lead entry fills the first 32 bytes, so the first real entry starts here. With a 32-byte
// header its data begins at file offset 64, the number some tests use directly.
constexpr std::size_t firstEntry = 32;

TEST(ResWriter, OpensWithTheLeadEntry) {
  const Bytes lead = {0, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0,
                      0, 0, 0, 0, 0,  0, 0, 0, 0,    0,    0, 0, 0,    0,    0, 0};
  EXPECT_EQ(ResFileWriter().finish(), lead);
}

// A header is two size words, the type, the name, zero bytes up to a multiple of 4, and 16 fixed
// bytes. An ordinal takes 4 bytes, a name two per character plus its terminator. For "MENU" that
// is 8 + 4 + 10 = 22, padded to 24, plus 16 = 40. The flags stand 12 bytes before the header's
// end.
TEST(ResWriter, HeaderSizeFollowsTheNameFields) {
  struct HeaderCase {
    ResName type;
    ResName name;
    std::uint32_t headerSize;
    std::size_t flagsAt;
  };
  const HeaderCase cases[] = {
      {ResName::ordinal(5), ResName::ordinal(1), 32, 20},
      {ResName::ordinal(5), ResName::named(u"DLG"), 36, 24},     // 8 name bytes
      {ResName::ordinal(5), ResName::named(u"MENU"), 40, 28},    // 10 name bytes and a zero word
      {ResName::named(u"TYPELIB"), ResName::ordinal(1), 44, 32}, // 16 type bytes
  };
  for (const HeaderCase& c : cases) {
    ResFileWriter out;
    // Eight data bytes need no padding, and the value 0xAB shows exactly where the header stops
    // and the data starts.
    out.addEntry(c.type, c.name, moveableDiscardableFlags, Bytes(8, 0xAB));
    Bytes file = out.finish();
    EXPECT_EQ(u32(file, firstEntry), 8u);
    EXPECT_EQ(u32(file, firstEntry + 4), c.headerSize);
    EXPECT_EQ(u16(file, firstEntry + c.flagsAt), 0x1030);
    EXPECT_EQ(file[firstEntry + c.headerSize], 0xAB);
    EXPECT_EQ(file.size(), firstEntry + c.headerSize + 8);
  }
}

// The size field must give the text's own length, 6 and 5 here, while the next entry still starts
// on a multiple of 4. Both texts therefore occupy 8 bytes in the file.
TEST(ResWriter, ManifestIsPaddedOutsideItsDataSize) {
  ResFileWriter out;
  gen_manifestInfo(out, "<a b/>");
  gen_manifestInfo(out, "<a/>\n");
  Bytes file = out.finish();
  EXPECT_EQ(u32(file, firstEntry), 6u);
  EXPECT_EQ(u16(file, firstEntry + 20), 0x30);
  EXPECT_EQ(file[firstEntry + 32 + 6], 0);
  EXPECT_EQ(file[firstEntry + 32 + 7], 0);
  std::size_t second = firstEntry + 32 + 8;
  EXPECT_EQ(u32(file, second), 5u);
  EXPECT_EQ(u32(file, second + 4), 32u);
  EXPECT_EQ(file.size(), second + 32 + 8);
}

// An id belongs to block id / 16 + 1 at slot id % 16, so 17 lands in block 2, slot 1. The ids are
// passed in descending order to show that the blocks and slots do not depend on the caller's
// order.
TEST(ResWriter, StringTablesFillBlocksOfSixteenIds) {
  ResFileWriter out;
  ASSERT_FALSE(gen_strings(out, {{17, u"q"}, {2, u"bc"}, {1, u"a"}}));
  Bytes file = out.finish();
  // Block 1: slot 0 empty, "a", "bc", 13 empty slots = 2 + 4 + 6 + 26 bytes.
  EXPECT_EQ(u32(file, firstEntry), 38u);
  // The name's ordinal sits at offset 14: two size words, 4 bytes of type, then the 0xFFFF mark.
  // For a string table it is the block number.
  EXPECT_EQ(u16(file, firstEntry + 14), 1);
  EXPECT_EQ(u16(file, firstEntry + 20), 0x1030);
  const Bytes block1Start = {0, 0, 1, 0, 'a', 0, 2, 0, 'b', 0, 'c', 0, 0, 0};
  EXPECT_EQ(Bytes(file.begin() + 64, file.begin() + 78), block1Start);
  // The 38 data bytes of block 1 are padded to 40, so block 2 starts at 32 + 32 + 40 = 104.
  std::size_t second = firstEntry + 32 + 40;
  EXPECT_EQ(u32(file, second), 2u + 4u + 28u);
  EXPECT_EQ(u16(file, second + 14), 2);
  EXPECT_EQ(u16(file, second + 32 + 2), 1);
  EXPECT_EQ(u16(file, second + 32 + 4), 'q');
  EXPECT_EQ(file.size(), second + 32 + 36);
}

// A refused list must leave the writer untouched, even when valid strings precede the bad one, as
// id 1 precedes 70000. The second case puts another id between the duplicates. A length is stored
// in 16 bits, so 0x10000 characters cannot be expressed.
TEST(ResWriter, RefusesStringTablesItCannotWriteWhole) {
  struct Refusal {
    std::vector<ResString> strings;
    const char* text;
  };
  const Refusal cases[] = {
      {{{5, u"a"}, {5, u"b"}}, "gen_strings: Duplicate string id 5"},
      {{{1, u"a"}, {9, u"b"}, {1, u"c"}}, "gen_strings: Duplicate string id 1"},
      {{{1, u"a"}, {70000, u"b"}}, "gen_strings: Resource id 70000 is out of range"},
      {{{-1, u"a"}}, "gen_strings: Resource id -1 is out of range"},
      {{{3, std::u16string(0x10000, u'x')}}, "gen_strings: String 3 is too long"},
  };
  for (const Refusal& c : cases) {
    ResFileWriter out;
    std::optional<ResGenError> error = gen_strings(out, c.strings);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 6005);
    EXPECT_EQ(error->text, c.text);
    EXPECT_EQ(out.finish().size(), firstEntry);
  }
  ResFileWriter empty;
  EXPECT_FALSE(gen_strings(empty, {}));
  EXPECT_EQ(empty.finish().size(), firstEntry);
}

// Each entry is four words: flags, key, command and a zero word. Bit 1 marks a virtual key and is
// set in all four; shift adds 4, control 8, alt 0x10. The last entry also carries 0x80 as the end
// mark, so shift with control becomes 0x8D.
TEST(ResWriter, AcceleratorEntriesCarryFlagsKeysAndCommands) {
  ResFileWriter out;
  ASSERT_FALSE(gen_accel(out, 3,
                         {{accelControl, 'B', 20},
                          {accelShift | accelAlt, 0x10070, 21},
                          {0, 301, 22},
                          {accelShift | accelControl, 'A', 23}}));
  Bytes file = out.finish();
  EXPECT_EQ(u32(file, firstEntry), 32u);
  EXPECT_EQ(u16(file, firstEntry + 20), 0x30);
  const Bytes entries = {0x09, 0, 66,   0, 20, 0, 0, 0, 0x15, 0, 0x70, 0, 21, 0, 0, 0,
                         0x01, 0, 0x26, 0, 22, 0, 0, 0, 0x8D, 0, 65,   0, 23, 0, 0, 0};
  EXPECT_EQ(Bytes(file.begin() + 64, file.end()), entries);
}

// Keys 301 to 318 translate by table, except 311, which passes through like an ordinary character.
// A key of 0x10000 plus a code yields the code, so 0x10070 gives 0x70. Keys outside these ranges,
// such as 0x20000 or -1, have no code.
TEST(ResWriter, MapsKeysToVirtualKeys) {
  const std::pair<std::int64_t, std::optional<std::uint16_t>> keys[] = {
      {301, 0x26},       {302, 0x28},     {303, 0x27},
      {304, 0x25},       {305, 0x21},     {306, 0x22},
      {307, 0x24},       {308, 0x23},     {309, 0x24},
      {310, 0x23},       {312, 0x2D},     {313, 0x25},
      {314, 0x27},       {315, 0x08},     {316, 0x2F},
      {317, 0x0C},       {318, 0x2E},     {311, 311},
      {'x', 'x'},        {0x10070, 0x70}, {0x20000, std::nullopt},
      {-1, std::nullopt}};
  for (const auto& [key, code] : keys) EXPECT_EQ(acceleratorKeyCode(key), code) << key;

  ResFileWriter out;
  std::optional<ResGenError> error = gen_accel(out, 1, {{0, 'A', 1}, {0, 0x30000, 2}});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text, "gen_accel: Key 196608 has no key code");
  // Commands and table ids are 16-bit fields, so 70000 is refused in either place. The writer is
  // shared by the three refusals, and the size check at the end covers them all.
  EXPECT_TRUE(gen_accel(out, 1, {{0, 'A', 70000}}));
  EXPECT_TRUE(gen_accel(out, 70000, {{0, 'A', 1}}));
  EXPECT_EQ(out.finish().size(), firstEntry);
}

#ifdef CVX_WINDRES
std::string decompiled(const Bytes& file, const std::string& name) {
  std::string resPath = std::string(CVX_TEST_DIR) + "/" + name + ".res";
  std::string rcPath = std::string(CVX_TEST_DIR) + "/" + name + ".rc";
  {
    // The inner block closes the stream, which flushes the bytes to disk before the outside tool
    // opens the file.
    std::ofstream res(resPath, std::ios::binary | std::ios::trunc);
    res.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  std::string command = std::string(CVX_WINDRES) + " -J res -O rc " + resPath + " " + rcPath;
  // A failed run gives an empty text, in which none of the expected lines can be found, so the
  // calling test fails.
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream rc(rcPath);
  std::stringstream text;
  text << rc.rdbuf();
  return text.str();
}

// The expected lines show the stored values, not the inputs: key 301 appears as 38 and 0x10070 as
// 112. The manifest appears as little-endian words, "<ass" being 0x7373613c. The bar in "|Grey"
// leaves the text and becomes MENUBARBREAK, and an item with children becomes a POPUP.
TEST(ResWriter, OutsideCompilerDecompilesWhatWeWrite) {
  ResFileWriter out;
  ASSERT_FALSE(gen_strings(out, {{1, u"one"}, {2, u"two"}, {17, u"seven\u00e9teen"}}));
  ASSERT_FALSE(
      gen_accel(out, 5, {{accelControl, 'B', 20}, {accelShift | accelAlt, 0x10070, 21}, {0, 301, 22}}));
  gen_manifestInfo(out, "<assembly/>");
  ResMenuItem open{false, 100, u"&Open", true, 0, {}};
  ResMenuItem separator{true, 0, u"", true, 0, {}};
  ResMenuItem grey{false, 101, u"|Grey", false, menuItemChecked, {}};
  ResMenuItem file{false, 0, u"&File", true, 0, {open, separator, grey}};
  ResMenuItem help{false, 200, u"&Help", true, menuItemHelp, {}};
  ASSERT_FALSE(gen_menu(out, 0, u"MAINMENU", {file, help}));
  ASSERT_FALSE(gen_menu(out, 9, u"", {ResMenuItem{false, 300, u"Go", true, 0, {}}, file}));
  std::string rc = decompiled(out.finish(), "written");
  for (const char* expected :
       {"  1, \"one\"\n", "  2, \"two\"\n", "  17, L\"seven\\351teen\"\n", "5 ACCELERATORS",
        "  66, 20, VIRTKEY, CONTROL\n", "  112, 21, VIRTKEY, SHIFT, ALT\n", "  38, 22, VIRTKEY\n",
        "1 24 /* RT_MANIFEST */", "0x7373613cL, 0x6c626d65L", "\"MAINMENU\" MENU", "  POPUP \"&File\"\n",
        "    MENUITEM \"&Open\", 100\n", "    MENUITEM SEPARATOR\n",
        "    MENUITEM \"Grey\", 101, CHECKED, GRAYED, INACTIVE, MENUBARBREAK\n",
        "  MENUITEM \"&Help\", 200, HELP\n", "9 MENU", "  MENUITEM \"Go\", 300\n"})
    EXPECT_NE(rc.find(expected), std::string::npos) << expected << "\n" << rc;
  EXPECT_EQ(rc.find("MENUEX"), std::string::npos) << rc;
}
#endif

} // namespace
} // namespace cvx::rtool
