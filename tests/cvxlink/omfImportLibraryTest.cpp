// The OMF import library (-L, and the definition-file mode without -l): known-answer bytes of a
// two-export library worked out by hand, the dictionary's block breaks, the library end at a
// block boundary, names too long for the format, and which links write one at all.
#include "linkerTestSupport.h"

namespace cvx::link::test {
namespace {

using OmfImportLibraryTest = LinkerTest;
using Bytes = std::vector<std::uint8_t>;

void append(Bytes& b, std::initializer_list<int> values) {
  for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
}
void appendText(Bytes& b, std::string_view text) {
  b.insert(b.end(), text.begin(), text.end());
}

TEST_F(OmfImportLibraryTest, TwoExportsKnownAnswer) {
  // Go gets the lowest free ordinal, 1; Beep keeps 3; modules follow in ordinal order.
  writeFile("k.def", "EXPORTS\n  Beep @3\n  Go\n");
  LinkRun r = link({"-TP", "-DefToImportLib:k.dll", "-Lk.lib", "k.def"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Bytes expected;
  append(expected, {0xF0, 13, 0, 0x00, 0x02, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}); // dictionary 512, 1 block
  // Page 1: Go.
  append(expected, {0x80, 4, 0, 2});
  appendText(expected, "Go");
  append(expected, {0, 0x88, 16, 0, 0x00, 0xA0, 0x01, 0x01, 2});
  appendText(expected, "Go");
  append(expected, {5});
  appendText(expected, "k.dll");
  append(expected, {1, 0, 0, 0x8A, 2, 0, 0, 0x74, 0});
  ASSERT_EQ(expected.size(), 48u);
  // Page 3: Beep, ordinal 3.
  append(expected, {0x80, 6, 0, 4});
  appendText(expected, "Beep");
  append(expected, {0, 0x88, 18, 0, 0x00, 0xA0, 0x01, 0x01, 4});
  appendText(expected, "Beep");
  append(expected, {5});
  appendText(expected, "k.dll");
  append(expected, {3, 0, 0, 0x8A, 2, 0, 0, 0x74});
  expected.resize(96, 0);
  // Library end up to 512: 512 - 96 - 3 = 413 zero bytes.
  append(expected, {0xF1, 0x9D, 0x01});
  expected.resize(512, 0);
  // Dictionary block: buckets 19 (offset 38) and 22 (offset 44), first free word 26.
  Bytes block(512, 0);
  block[0] = 19;
  block[1] = 22;
  block[37] = 26;
  const std::uint8_t entries[] = {2, 'G', 'o', 1, 0, 0, 4, 'B', 'e', 'e', 'p', 3, 0, 0};
  std::copy(std::begin(entries), std::end(entries), block.begin() + 38);
  expected.insert(expected.end(), block.begin(), block.end());
  EXPECT_EQ(readFile("k.lib"), expected);
}

TEST_F(OmfImportLibraryTest, DictionaryBlocksAndLibraryEnd) {
  // 38 short names: 37 in the first block, one in the second. Each module of "Fnn" with module
  // name "m.dll" takes 3 + 5 + 3 + 17 + 5 = 33 bytes, so 48 on its page. Ordinals go to the
  // newest export first, so F47 has 1 and F10 comes last.
  std::string def = "EXPORTS\n";
  for (int i = 10; i < 48; ++i) def += "  F" + std::to_string(i) + "\n";
  writeFile("m.def", def);
  ASSERT_EQ(link({"-TP", "-DefToImportLib:m.dll", "-Lm.lib", "m.def"}).exitCode, 0);
  Bytes lib = readFile("m.lib");
  std::uint32_t modulesEnd = 16 + 38 * 48; // 1840
  std::uint32_t dictionary = 2048;
  EXPECT_EQ(u32At(lib, 3), dictionary);
  EXPECT_EQ(u16At(lib, 7), 2);
  EXPECT_EQ(lib[modulesEnd], 0xF1);
  EXPECT_EQ(u16At(lib, modulesEnd + 1), dictionary - modulesEnd - 3);
  ASSERT_EQ(lib.size(), dictionary + 1024u);
  // Entries take 6 bytes each: bucket 36 at 38 + 36 * 6 = 254; the 38th name opens block 2.
  EXPECT_EQ(lib[dictionary + 36], 254 / 2);
  EXPECT_EQ(lib[dictionary + 37], (38 + 37 * 6) / 2);
  EXPECT_EQ(lib[dictionary + 512], 19);
  EXPECT_EQ(lib[dictionary + 512 + 1], 0);
  EXPECT_EQ(std::string(lib.begin() + dictionary + 512 + 39, lib.begin() + dictionary + 512 + 42), "F10");
  // Page of the 38th module: (16 + 37 * 48) / 16.
  EXPECT_EQ(u16At(lib, dictionary + 512 + 42), (16 + 37 * 48) / 16);

  // Modules ending on a block boundary: the library end still takes a whole block (509 zeros).
  // One module of a 232-character name: (232 + 5) + (232 + 5 + 12) + 5 = 491 bytes, on 496.
  std::string name(232, 'N');
  writeFile("b.def", "EXPORTS\n  " + name + "\n");
  ASSERT_EQ(link({"-TP", "-DefToImportLib:b.dll", "-Lb.lib", "b.def"}).exitCode, 0);
  Bytes edge = readFile("b.lib");
  EXPECT_EQ(edge[512], 0xF1);
  EXPECT_EQ(u16At(edge, 513), 509);
  EXPECT_EQ(u32At(edge, 3), 1024u);

  // A name that does not fit in the rest of a block starts the next one: 474 - (214 + 3) leaves
  // 257 bytes, 256 from an even offset; a 253-character name needs 257.
  writeFile("f.def", "EXPORTS\n  " + std::string(214, 'a') + " @1\n  " + std::string(253, 'b') + " @2\n");
  ASSERT_EQ(link({"-TP", "-DefToImportLib:f.dll", "-Lf.lib", "f.def"}).exitCode, 0);
  Bytes full = readFile("f.lib");
  std::uint32_t at = u32At(full, 3);
  EXPECT_EQ(u16At(full, 7), 2);
  EXPECT_EQ(full[at + 1], 0);
  EXPECT_EQ(full[at + 37], 128); // (38 + 218) / 2
  EXPECT_EQ(full[at + 512], 19);
  EXPECT_EQ(full[at + 512 + 38], 253);
}

TEST_F(OmfImportLibraryTest, WhichLinksWriteOne) {
  assemble("a.obj", "  .text\n  .globl _start\n_start: ret\n  .globl _Hello\n_Hello: ret\n");
  writeFile("x.def", "EXPORTS\n  Hello=_Hello\n");
  // A DLL with -L gets the OMF form, named after the DLL's module.
  ASSERT_EQ(link({"-TPD", "-Ox.dll", "-Lx.lib", "x.def", "a.obj"}).exitCode, 0);
  Bytes lib = readFile("x.lib");
  ASSERT_GT(lib.size(), 40u);
  EXPECT_EQ(lib[0], 0xF0);
  EXPECT_EQ(std::string(lib.begin() + 16 + 4, lib.begin() + 16 + 9), "Hello");
  EXPECT_EQ(std::string(lib.begin() + 16 + 24, lib.begin() + 16 + 29), "x.dll");
  // An executable gets none; the definition-file mode without -l gives the OMF form.
  ASSERT_EQ(link({"-TP", "-E_start", "-Ly.lib", "a.obj"}).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists("y.lib"));
  writeFile("z.def", "EXPORTS\n  Z\n");
  ASSERT_EQ(link({"-TP", "-DefToImportLib:z.dll", "z.def"}).exitCode, 0);
  EXPECT_EQ(readFile("out.lib")[0], 0xF0);
}

TEST_F(OmfImportLibraryTest, NamesTooLongForTheFormatAreRefused) {
  // A length byte holds 255 at most; a longer name would be written with a wrong length.
  writeFile("ok.def", "EXPORTS\n  " + std::string(255, 'a') + "\n");
  EXPECT_EQ(link({"-TP", "-DefToImportLib:ok.dll", "-Lok.lib", "ok.def"}).exitCode, 0);
  writeFile("long.def", "EXPORTS\n  " + std::string(256, 'a') + "\n");
  LinkRun r = link({"-TP", "-DefToImportLib:long.dll", "-Llong.lib", "long.def"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Can't create import library"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists("long.lib"));
}

} // namespace
} // namespace cvx::link::test
