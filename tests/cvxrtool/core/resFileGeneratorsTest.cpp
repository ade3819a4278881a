// Icons, bitmaps, type libraries and other .res files copied into a resource file: the entries'
// bytes worked out by hand, damaged sources refused, and an outside compiler reading the icon.
#include "cvxrtool/core/resFileGenerators.h"

#include "cvxrtool/core/resGenerators.h"
#include "cvxrtool/core/resListing.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace cvx::rtool {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Values go out low byte first, and bits above the sixteenth are dropped, which lets callers pass
// a wider count directly.
void putU16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void putU32(Bytes& out, std::uint32_t value) {
  putU16(out, value & 0xFFFF);
  putU16(out, value >> 16);
}
std::uint32_t u32(const Bytes& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift, because shifting a byte of 0x80 or more
  // by 24 as a signed int would reach the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

struct IconImageSpec {
  // The width is written as the height too, so these test images are square.
  std::uint8_t width, colourCount;
  std::uint16_t bitCount;
  std::uint32_t size;
};

// An icon file whose images are `size` bytes of their index + 1, back to back after the directory.
Bytes iconFile(const std::vector<IconImageSpec>& images) {
  Bytes file;
  putU16(file, 0);
  putU16(file, 1);
  putU16(file, static_cast<std::uint32_t>(images.size()));
  // The data starts after a 6-byte header and 16 bytes per image, so at 38 for two images, and
  // each size then moves the offset on.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const IconImageSpec& image : images) {
    file.insert(file.end(), {image.width, image.width, image.colourCount, 0});
    // An image without a bit count also gets no plane count, so the generator has to supply both.
    putU16(file, image.bitCount == 0 ? 0 : 1);
    putU16(file, image.bitCount);
    putU32(file, image.size);
    putU32(file, offset);
    offset += image.size;
  }
  for (std::size_t i = 0; i < images.size(); ++i)
    file.insert(file.end(), images[i].size, static_cast<std::uint8_t>(i + 1));
  return file;
}

// A .res file opens with an empty 32-byte entry; real entries start here, and a file of just this
// size holds none.
constexpr std::size_t firstEntry = 32;

TEST(ResFileGenerators, IconImagesComeFirstAndGroupsEndTheFile) {
  ResFileWriter out;
  // 298 is not a multiple of 4 and 744 is, so the two images show the rounded and the unrounded
  // case.
  ASSERT_FALSE(gen_icon(out, iconFile({{16, 16, 4, 298}, {32, 16, 4, 744}}), 7, u""));
  gen_manifestInfo(out, "<a/>");
  // Image numbers run on across calls, so this one becomes 3 although it belongs to another icon.
  // Its group is written at the end of the file, behind the group of the first call.
  ASSERT_FALSE(gen_icon(out, iconFile({{48, 0, 32, 9}}), 0, u"APP"));
  Bytes file = out.finish();

  // Image 1: 298 bytes rounded to 300 with the first bytes of image 2 inside DataSize.
  EXPECT_EQ(u32(file, firstEntry), 300u);
  // With a numeric type and name, the type number is at offset 10 of the header and the name
  // number at offset 14.
  EXPECT_EQ(u16(file, firstEntry + 14), 1);
  EXPECT_EQ(file[firstEntry + 32 + 297], 1);
  EXPECT_EQ(file[firstEntry + 32 + 298], 2);
  std::size_t second = firstEntry + 32 + 300;
  EXPECT_EQ(u32(file, second), 744u);
  EXPECT_EQ(u16(file, second + 14), 2);
  std::size_t manifest = second + 32 + 744;
  EXPECT_EQ(u16(file, manifest + 10), 24);
  // Image 3: 9 bytes at the end of its file, rounded with zeros.
  std::size_t third = manifest + 32 + 4;
  EXPECT_EQ(u32(file, third), 12u);
  EXPECT_EQ(u16(file, third + 14), 3);
  EXPECT_EQ(file[third + 32 + 9], 0);

  std::size_t group = third + 32 + 12;
  // A group is 6 bytes and 14 per image, so 34 here. Unlike the images, its padding stays outside
  // DataSize: the two zero bytes at 66 belong to no entry, and the next one starts at 32 + 36.
  EXPECT_EQ(u32(file, group), 34u);
  EXPECT_EQ(u16(file, group + 10), 14);
  // The directory gives the true size 0x12A = 298, not the rounded 300 of the image entry. The
  // last two bytes of each 14-byte record are the image number, which replaces the file offset of
  // the icon file.
  const Bytes directory = {0, 0, 1, 0,  2,  0,  16, 16, 16, 0, 1, 0,    4, 0, 0x2A, 1, 0,
                           0, 1, 0, 32, 32, 16, 0,  1,  0,  4, 0, 0xE8, 2, 0, 0,    2, 0};
  EXPECT_EQ(Bytes(file.begin() + group + 32, file.begin() + group + 66), directory);
  EXPECT_EQ(u16(file, group + 66), 0);
  std::size_t namedGroup = group + 32 + 36;
  EXPECT_EQ(u32(file, namedGroup), 20u);
  EXPECT_EQ(u32(file, namedGroup + 4), 36u); // "APP" and its terminator: 8 bytes
  // A 32-bit image keeps its bit count; it is not made 8 bits for its colour count of 0.
  EXPECT_EQ(u16(file, namedGroup + 36 + 6 + 6), 32);
  EXPECT_EQ(u16(file, namedGroup + 36 + 6 + 12), 3);
  EXPECT_EQ(file.size(), namedGroup + 36 + 20);

  ResListing listing = listResFile(file);
  // The values come in pairs of type and number, counted from 101 within a type. The manifest
  // shows as 99, and the groups have no row of their own.
  EXPECT_EQ(listing.values, (std::vector<std::int32_t>{3, 101, 3, 102, 99, 101, 3, 103}));
  // Names are indexed like the values, so index 1 belongs to the first icon row; its name comes
  // from the group that lists the image.
  EXPECT_EQ(listing.names[1], u"7");
  // The search for image 3 starts at the first icon row and stops at the manifest's row.
  EXPECT_EQ(listing.names[7], u"");
}

TEST(ResFileGenerators, DerivesBitCountFromColoursWhenTheFileGivesNone) {
  // The bit count is the smallest of 1, 4 and 8 that holds the colours. A colour count of 0 stands
  // for 256 or more and gives 8.
  const std::pair<std::uint8_t, std::uint16_t> cases[] = {{2, 1}, {8, 4}, {16, 4}, {0, 8}, {200, 8}};
  for (const auto& [colours, bits] : cases) {
    ResFileWriter out;
    ASSERT_FALSE(gen_icon(out, iconFile({{16, colours, 0, 8}}), 1, u""));
    Bytes file = out.finish();
    std::size_t group = firstEntry + 32 + 8;
    // The file says 0 planes for these images and the group must say 1.
    EXPECT_EQ(u16(file, group + 32 + 6 + 4), 1) << int(colours);
    EXPECT_EQ(u16(file, group + 32 + 6 + 6), bits) << int(colours);
  }
}

TEST(ResFileGenerators, RefusesDamagedSourcesWithoutWriting) {
  // This file is 6 + 16 + 40 = 62 bytes long, and each change below damages one field of a fresh
  // copy.
  Bytes good = iconFile({{16, 16, 4, 40}});
  auto changed = [&](auto change) {
    Bytes file = good;
    change(file);
    return file;
  };
  struct Refusal {
    const char* what;
    Bytes icon;
    const char* text;
  };
  // A size of 41 ends one byte past the file, at 22 + 41 = 63. Setting byte 15 of the record to
  // 0x80 puts the offset above 2 GB, so the bounds check has to hold for values that large. A
  // count of 65535 would need a directory of about a megabyte.
  const Refusal cases[] = {
      {"shorter than its header", Bytes{0, 0, 1, 0}, "gen_icon: Not an icon file"},
      {"no images", changed([](Bytes& f) { f[4] = 0; }), "gen_icon: Not an icon file"},
      {"count of 65535", changed([](Bytes& f) { f[4] = 0xFF, f[5] = 0xFF; }),
       "gen_icon: Icon directory is truncated"},
      {"image past the end", changed([](Bytes& f) { f[6 + 8] = 41; }),
       "gen_icon: Image 1 lies outside the icon file"},
      {"offset past the end", changed([](Bytes& f) { f[6 + 15] = 0x80; }),
       "gen_icon: Image 1 lies outside the icon file"},
      {"empty image", changed([](Bytes& f) { f[6 + 8] = 0; }),
       "gen_icon: Image 1 lies outside the icon file"},
  };
  for (const Refusal& c : cases) {
    ResFileWriter out;
    std::optional<ResGenError> error = gen_icon(out, c.icon, 1, u"");
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->text, c.text) << c.what;
    EXPECT_EQ(out.finish().size(), firstEntry) << c.what;
  }
  ResFileWriter out;
  // The first source has the right letters but is too short, and the next is long enough with the
  // wrong letters.
  EXPECT_EQ(gen_bitmap(out, Bytes{'B', 'M', 0, 0}, 1, u"")->text, "gen_bitmap: Not a bitmap file");
  EXPECT_EQ(gen_bitmap(out, Bytes(40, 'x'), 1, u"")->text, "gen_bitmap: Not a bitmap file");
  EXPECT_EQ(add_ResFile(out, Bytes(40, 0))->text, "add_ResFile: Not a resource file");
  // The file starts as a valid one, then gains a complete 32-byte header that announces 64 bytes
  // of data where none follow.
  Bytes lying = ResFileWriter().finish();
  putU32(lying, 64);
  putU32(lying, 32);
  lying.resize(lying.size() + 24, 0xFF);
  EXPECT_EQ(add_ResFile(out, lying)->text, "add_ResFile: Resource file is damaged");
  EXPECT_EQ(out.finish().size(), firstEntry);
}

// A cursor file of one 32 x 32 monochrome image: 40-byte header, 2 colours, 128 + 128 bytes.
Bytes cursorFile(std::uint16_t hotX, std::uint16_t hotY) {
  Bytes file;
  putU16(file, 0);
  putU16(file, 2);
  putU16(file, 1);
  file.insert(file.end(), {32, 32, 2, 0});
  // A cursor directory holds the hot spot where an icon directory holds planes and bit count.
  putU16(file, hotX);
  putU16(file, hotY);
  putU32(file, 304);
  // The single image starts right after the 6-byte header and one 16-byte record.
  putU32(file, 22);
  putU32(file, 40);
  putU32(file, 32);
  // The height in the bitmap header is doubled because it covers both the colour and the mask
  // rows.
  putU32(file, 64);
  putU16(file, 1);
  putU16(file, 1);
  // This fills the rest of the bitmap header as well as colours and pixels, so a byte that is
  // moved or lost can be noticed.
  file.resize(22 + 304, 0x5A);
  return file;
}

TEST(ResFileGenerators, CursorsKeepTheirHotSpotAndPixels) {
  ResFileWriter out;
  ASSERT_FALSE(gen_cursor(out, cursorFile(5, 9), 3, u""));
  ASSERT_FALSE(gen_cursor(out, cursorFile(0, 0), 0, u"ARROW"));
  Bytes file = out.finish();
  // The entry holds the 304 image bytes behind a 4-byte hot spot, so the bitmap header is found at
  // offset 4 of the data.
  EXPECT_EQ(u32(file, firstEntry), 308u);
  EXPECT_EQ(u16(file, firstEntry + 10), 1);
  EXPECT_EQ(u16(file, firstEntry + 14), 1);
  EXPECT_EQ(u16(file, firstEntry + 20), 0x1010);
  EXPECT_EQ(u16(file, firstEntry + 32), 5);
  EXPECT_EQ(u16(file, firstEntry + 34), 9);
  EXPECT_EQ(u32(file, firstEntry + 36), 40u);
  EXPECT_EQ(file[firstEntry + 32 + 307], 0x5A);
  // A cursor's group directly follows its image, whereas icon groups wait for the end of the file.
  std::size_t group = firstEntry + 32 + 308;
  EXPECT_EQ(u32(file, group), 20u);
  EXPECT_EQ(u16(file, group + 10), 12);
  // Width and height take two bytes each here, and the height stays at the doubled 64. The size
  // 0x134 = 308 includes the hot spot, and the final 1 is the image number.
  const Bytes directory = {0, 0, 2, 0, 1, 0, 32, 0, 64, 0, 1, 0, 1, 0, 0x34, 1, 0, 0, 1, 0};
  EXPECT_EQ(Bytes(file.begin() + group + 32, file.begin() + group + 52), directory);
  std::size_t second = group + 52;
  EXPECT_EQ(u16(file, second + 14), 2);
  EXPECT_EQ(listResFile(file).values, (std::vector<std::int32_t>{1, 101, 1, 102}));
  EXPECT_EQ(listResFile(file).names[3], u"ARROW");

  Bytes cut = cursorFile(1, 1);
  // The directory still promises data up to byte 326, so cutting the file at 300 leaves the image
  // incomplete.
  cut.resize(300);
  ResFileWriter refused;
  EXPECT_EQ(gen_cursor(refused, cut, 1, u"")->text, "gen_cursor: Image lies outside the cursor file");
  EXPECT_EQ(gen_cursor(refused, Bytes(10, 0), 1, u"")->text, "gen_cursor: Not a cursor file");
  EXPECT_EQ(refused.finish().size(), firstEntry);
}

TEST(ResFileGenerators, BitmapsAndTypeLibrariesArePaddedInsideDataSize) {
  Bytes bitmap = {'B', 'M'};
  // The 14-byte file header is dropped on the way into the resource, so 41 bytes remain and are
  // rounded up to 44.
  bitmap.resize(14 + 41, 7);
  ResFileWriter out;
  ASSERT_FALSE(gen_bitmap(out, bitmap, 0, u"PIC"));
  gen_typelibinfo(out, Bytes(5, 9));
  Bytes file = out.finish();
  EXPECT_EQ(u32(file, firstEntry), 44u);
  EXPECT_EQ(u16(file, firstEntry + 10), 2);
  EXPECT_EQ(u16(file, firstEntry + 24), 0x30);
  // Data starts at 36 because the text name PIC makes the header 4 bytes longer than one with a
  // number.
  EXPECT_EQ(file[firstEntry + 36], 7);
  EXPECT_EQ(file[firstEntry + 36 + 41], 0);
  std::size_t typeLibrary = firstEntry + 36 + 44;
  EXPECT_EQ(u32(file, typeLibrary), 8u);
  // The type library header is 12 bytes longer than one whose type and name are both numbers, so
  // its data starts at 44.
  EXPECT_EQ(u32(file, typeLibrary + 4), 44u);
  EXPECT_EQ(file.size(), typeLibrary + 44 + 8);
  EXPECT_EQ(listResFile(file).values, (std::vector<std::int32_t>{2, 101, 99, 101}));
}

TEST(ResFileGenerators, AddsTheEntriesOfAnotherResourceFile) {
  ResFileWriter other;
  // Five bytes are not a multiple of 4, so the copy has to find the aligned start of the next
  // entry.
  gen_manifestInfo(other, "<a/>\n");
  ASSERT_FALSE(gen_icon(other, iconFile({{16, 16, 4, 8}}), 4, u""));
  ResFileWriter out;
  ASSERT_FALSE(gen_strings(out, {{1, u"a"}}));
  ASSERT_FALSE(add_ResFile(out, other.finish()));
  // Copied entries follow the string table in the order they had in their own file.
  EXPECT_EQ(listResFile(out.finish()).values, (std::vector<std::int32_t>{6, 101, 99, 101, 3, 101}));
}

#ifdef CVX_WINDRES
TEST(ResFileGenerators, OutsideCompilerReadsIconAndCursorGroups) {
  ResFileWriter out;
  // The first image is 296 bytes, already a multiple of 4, so its entry takes in no bytes of the
  // second image.
  ASSERT_FALSE(gen_icon(out, iconFile({{16, 16, 4, 296}, {32, 16, 4, 744}}), 7, u""));
  ASSERT_FALSE(gen_cursor(out, cursorFile(5, 9), 3, u""));
  Bytes file = out.finish();
  std::string resPath = std::string(CVX_TEST_DIR) + "/icon.res";
  std::string rcPath = std::string(CVX_TEST_DIR) + "/icon.rc";
  {
    // The enclosing block closes the stream, so the file is complete on disk before the outside
    // program opens it.
    std::ofstream res(resPath, std::ios::binary | std::ios::trunc);
    res.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  ASSERT_EQ(std::system((std::string(CVX_WINDRES) + " -J res -O rc " + resPath + " " + rcPath).c_str()), 0);
  std::ifstream in(rcPath);
  std::stringstream rc;
  rc << in.rdbuf();
  // The reader prints sizes in octal and byte counts in hex: \020 is 16, \040 is 32, 0x128 is 296,
  // 0x2e8 is 744 and 0x134 is 308.
  for (const char* expected :
       {"7 14 /* RT_GROUP_ICON */", "Has 2 elements", "\"\\020\\020\\020\\000\", 1, 4, 0x128L, 1",
        "\"\\040\\040\\020\\000\", 1, 4, 0x2e8L, 2", "2 3 /* RT_ICON */", "3 12 /* RT_GROUP_CURSOR */",
        "    32, 64, 1, 1, 0x134L, 1 /* Element 1. */", "1 1 /* RT_CURSOR */"})
    EXPECT_NE(rc.str().find(expected), std::string::npos) << expected << "\n" << rc.str();
}
#endif

} // namespace
} // namespace cvx::rtool
