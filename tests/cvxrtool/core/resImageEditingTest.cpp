// The image editor: buffers and pixels, inversion, flood fill and palette look-ups against hand
// results; .ico, .cur and .bmp files with their bytes worked out by hand, read back, listed by
// outside readers (icotool, file), and refused when damaged.
#include "cvxrtool/core/resImageEditing.h"

#include "resTestSupport.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace cvx::rtool {
namespace {

using namespace testSupport;

using Bytes = std::vector<std::uint8_t>;
// With this kind edicon_NewImage puts a mask of one bit per pixel behind the pixel bytes; a bitmap
// has the pixel bytes alone.
constexpr std::int32_t iconKind = 0;

TEST(ResImageBuffer, NewImagesAndPixelAddresses) {
  Bytes palette;
  std::optional<Bytes> icon = edicon_NewImage(16, iconKind, 32, 32, palette);
  ASSERT_TRUE(icon);
  // One byte per pixel gives 32 * 32 = 1024, and one mask bit per pixel gives 1024 / 8 = 128.
  ASSERT_EQ(icon->size(), 1024u + 128u);
  EXPECT_EQ(std::count(icon->begin(), icon->begin() + 1024, 0), 1024);
  // A set mask bit means transparent, so a new icon starts fully transparent with index 0
  // everywhere.
  EXPECT_EQ(std::count(icon->begin() + 1024, icon->end(), 0xFF), 128);
  ASSERT_EQ(palette.size(), 64u);
  EXPECT_EQ(edicon_ByteColor(8, palette), 0xC0C0C0u);
  EXPECT_EQ(edicon_ByteColor(9, palette), 0x0000FFu); // red in the low byte
  EXPECT_EQ(edicon_ByteColor(12, palette), 0xFF0000u);
  // The 64 palette bytes are 16 entries of four bytes, so index 15 is the last one with a colour.
  EXPECT_FALSE(edicon_ByteColor(16, palette));

  std::optional<Bytes> bitmap = edicon_NewImage(256, bitmapKind, 16, 16, palette);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(*bitmap, Bytes(256, 255));
  // Each successful call replaces the caller's palette: its size goes from 64 to 1024 bytes here
  // and to 8 for the two-colour image below.
  EXPECT_EQ(palette, Bytes(1024, 0));
  ASSERT_TRUE(edicon_NewImage(2, bitmapKind, 3, 3, palette));
  EXPECT_EQ(palette, (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
  EXPECT_FALSE(edicon_NewImage(16, iconKind, 0, 32, palette));
  // The side limit lies between 4096, which the flood fill test creates, and 5000.
  EXPECT_FALSE(edicon_NewImage(16, iconKind, 5000, 32, palette));

  // Pixel (1, 1) is byte (h - 1) * w, pixel (w, h) byte w - 1; the mask follows the same order.
  Bytes image = *edicon_NewImage(16, iconKind, 4, 3, palette);
  // The 12 mask bits are rounded up to two whole bytes, with no padding per row.
  ASSERT_EQ(image.size(), 12u + 2u);
  ASSERT_TRUE(edicon_SetNumColor(image, iconKind, 1, 1, 4, 3, false, 7));
  ASSERT_TRUE(edicon_SetNumColor(image, iconKind, 4, 3, 4, 3, true, 9));
  // Rows are stored bottom up, so pixel (x, y) is byte (h - y) * w + x - 1: (1, 1) gives 2 * 4 + 0
  // = 8 and (4, 3) gives 0 * 4 + 3 = 3.
  EXPECT_EQ(image[8], 7);
  EXPECT_EQ(image[3], 9);
  // Pixel 3 was set as transparent, so its mask bit stays 1 and the whole byte is unchanged.
  EXPECT_EQ(image[12], 0xFF);
  EXPECT_EQ(image[13], 0x7F); // pixel 8's bit cleared; the bits past the 12 pixels stay set
  // Starts as the opposite of the expected answer, so the check fails if the call leaves it
  // unwritten.
  bool transparent = true;
  EXPECT_EQ(edicon_GetNumColor(image, iconKind, 1, 1, 4, 3, transparent), 7);
  EXPECT_FALSE(transparent);
  EXPECT_EQ(edicon_GetNumColor(image, iconKind, 4, 3, 4, 3, transparent), 9);
  EXPECT_TRUE(transparent);
  // Coordinates count from 1. The four pairs step just outside the 4 x 3 image on each side, and
  // both calls must refuse them.
  for (auto [x, y] : {std::pair{0u, 1u}, {5u, 1u}, {1u, 0u}, {1u, 4u}}) {
    EXPECT_FALSE(edicon_GetNumColor(image, iconKind, x, y, 4, 3, transparent));
    EXPECT_FALSE(edicon_SetNumColor(image, iconKind, x, y, 4, 3, false, 1));
  }
  // A 5 x 3 icon needs 15 pixel bytes and 2 mask bytes, while this buffer holds 14.
  EXPECT_FALSE(edicon_SetNumColor(image, iconKind, 1, 1, 5, 3, false, 1)); // the buffer does not fit
}

TEST(ResImageBuffer, InversionAndPaletteLookUp) {
  struct InverseCase {
    std::uint32_t colours;
    std::uint8_t from, to;
  };
  // With 16, 2 and 256 colours the result is the highest index minus the old one, so 3 of 16 gives
  // 12. With 8 colours 0 and 15 change places, and the other two cases follow 23 - index: 9 gives
  // 14 and 3 gives 20.
  const InverseCase cases[] = {{16, 0, 15}, {16, 3, 12}, {8, 15, 0}, {8, 9, 14},   {8, 0, 15},
                               {8, 3, 20},  {2, 0, 1},   {2, 1, 0},  {256, 0, 255}};
  for (const InverseCase& c : cases) {
    // The inversion is not told an image kind, so one pixel byte without a mask is a complete
    // image for it.
    Bytes image{c.from};
    ASSERT_TRUE(edicon_InverseImage(image, 1, 1, c.colours));
    EXPECT_EQ(image[0], c.to) << c.colours << " " << int(c.from);
  }
  Bytes palette;
  ASSERT_TRUE(edicon_NewImage(16, iconKind, 1, 1, palette));
  EXPECT_EQ(edicon_ColorByte(palette, 0xC0C0C0), 8u);
  EXPECT_EQ(edicon_ColorByte(palette, 0xC0C0C5), 8u); // red differs in its 3 low bits
  EXPECT_EQ(edicon_ColorByte(palette, 0x0000FF), 9u);
  // A colour with no entry close enough gives an empty result, not the nearest index.
  EXPECT_FALSE(edicon_ColorByte(palette, 0x404040));
  // An exact entry wins over an earlier near one.
  Bytes near{7, 0, 0, 0, 0, 0, 0, 0};
  // Entry 0 differs from the wanted colour by 7, which is within the three low bits and would pass
  // as near; entry 1 is equal and must be returned.
  EXPECT_EQ(edicon_ColorByte(near, 0), 1u);
}

TEST(ResImageBuffer, FloodFillPaintsTheConnectedRegion) {
  Bytes palette;
  Bytes icon = *edicon_NewImage(16, iconKind, 32, 32, palette);
  // A new icon is one region of index 0, so the fill reaches every pixel. Passing false for
  // transparency also clears the whole mask.
  ASSERT_TRUE(edicon_FloodFill(icon, iconKind, 1, 1, 32, 32, 4, false));
  EXPECT_EQ(std::count(icon.begin(), icon.begin() + 1024, 4), 1024);
  EXPECT_EQ(std::count(icon.begin() + 1024, icon.end(), 0), 128);
  Bytes again = icon;
  // Filling a region with the colour it already has must still end and must change nothing. A fill
  // that tells visited pixels only by their new colour would go wrong here.
  ASSERT_TRUE(edicon_FloodFill(again, iconKind, 5, 5, 32, 32, 4, false));
  EXPECT_EQ(again, icon);

  // A 5 x 4 bitmap (rows top to bottom) with a wall of 1s: only the 4-connected 0s around (1, 1)
  // are painted; the diagonal neighbour at the bottom right is not.
  const char* rows[] = {"00100", "00100", "11100", "00011"};
  const char* painted[] = {"77100", "77100", "11100", "00011"};
  // Turns the readable rows into the buffer's bottom-up order: the top row, y = 1, lands at bytes
  // 15 to 19 and the last row at bytes 0 to 4.
  auto bitmap = [](const char* const* r) {
    Bytes b(20);
    for (std::uint32_t y = 1; y <= 4; ++y)
      for (std::uint32_t x = 1; x <= 5; ++x)
        b[(4 - y) * 5 + x - 1] = static_cast<std::uint8_t>(r[y - 1][x - 1] - '0');
    return b;
  };
  Bytes b = bitmap(rows);
  ASSERT_TRUE(edicon_FloodFill(b, bitmapKind, 1, 1, 5, 4, 7, false));
  // The four 0s at x 1-2, y 1-2 become 7. The 1s in column 3 and in row 3 cut them off from the
  // other 0s.
  EXPECT_EQ(b, bitmap(painted));
  EXPECT_FALSE(edicon_FloodFill(b, bitmapKind, 6, 1, 5, 4, 7, false));

  // A large buffer is filled in time linear in its size.
  Bytes large = *edicon_NewImage(2, bitmapKind, 4096, 4096, palette);
  ASSERT_TRUE(edicon_FloodFill(large, bitmapKind, 2048, 2048, 4096, 4096, 0, false));
  // The first byte is the bottom left corner, so the fill has spread there from its start near the
  // middle.
  EXPECT_EQ(large.front(), 0);
}

// A 32 x 32 16-colour icon with a pattern of indices and a transparent corner.
EdImageFile patternedIcon() {
  // The index (x + y) % 16 differs between neighbours in both directions, so swapped nibbles or a
  // shifted row change the data. The 3 x 3 pixels at the top left are transparent and all others
  // opaque.
  EdImageFile image;
  image.width = image.height = 32;
  image.colourCount = 16;
  image.image = *edicon_NewImage(16, iconKind, 32, 32, image.palette);
  for (std::uint32_t y = 1; y <= 32; ++y)
    for (std::uint32_t x = 1; x <= 32; ++x)
      edicon_SetNumColor(image.image, iconKind, x, y, 32, 32, x < 4 && y < 4,
                         static_cast<std::uint8_t>((x + y) % 16));
  return image;
}

// Collects the standard output of a shell command. If the command cannot be started the result is
// empty, so a search in it finds nothing and the calling test fails.
std::string runTool(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

// Writes the bytes into the test directory, replacing an older file of that name, and returns the
// path. The stream is closed when the function returns, so the data is on disk before a tool opens
// it.
std::string written(const Bytes& bytes, const std::string& name) {
  std::string path = std::string(CVX_TEST_DIR) + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(ResImageFiles, IconFileHasItsLayoutAndReadsBack) {
  EdImageFile image = patternedIcon();
  std::optional<Bytes> file = edicon_SetIconToFile(image);
  ASSERT_TRUE(file);
  // The parts are the file header with its one entry, the bitmap header, 16 palette entries of 4
  // bytes, 32 rows of 16 bytes and 32 mask rows of 4 bytes.
  ASSERT_EQ(file->size(), 766u); // 22 + 40 + 64 + 512 + 128
  const Bytes header = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 0, 0, 0xE8, 2, 0, 0, 22, 0, 0, 0};
  EXPECT_EQ(Bytes(file->begin(), file->begin() + 22), header); // 744 bytes in resource at 22
  EXPECT_EQ(u32At(*file, 22), 40u);
  // The height in an icon's bitmap header counts the colour rows and the mask rows together.
  EXPECT_EQ(u32At(*file, 30), 64u); // twice the height
  EXPECT_EQ(u16At(*file, 36), 4);
  // The image size covers both parts: 512 colour bytes and 128 mask bytes.
  EXPECT_EQ(u32At(*file, 42), 640u);
  // The bottom row (y = 32): x = 1, 2 give indices 1, 2 in one byte, first pixel high.
  EXPECT_EQ((*file)[126], 0x12);
  // The mask's top row (the last of the file): pixels 1-3 transparent.
  EXPECT_EQ((*file)[766 - 4], 0xE0);

  std::optional<EdImageFile> back = edicon_GetIconFromFile(*file);
  ASSERT_TRUE(back);
  // The buffer includes the mask, so this compares transparency as well as the indices.
  EXPECT_EQ(back->image, image.image);
  EXPECT_EQ(back->palette, image.palette);
  EXPECT_EQ(back->colourCount, 16u);
  EXPECT_EQ(back->width, 32u);
  EXPECT_EQ(back->height, 32u);
#ifdef CVX_ICOTOOL
  EXPECT_NE(runTool(std::string(CVX_ICOTOOL) + " -l " + written(*file, "patterned.ico"))
                .find("--index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16"),
            std::string::npos);
#endif
}

TEST(ResImageFiles, SmallMonochromeIconRowsArePadded) {
  EdImageFile image;
  image.width = image.height = 16;
  image.colourCount = 2;
  image.image = *edicon_NewImage(2, iconKind, 16, 16, image.palette);
  edicon_SetNumColor(image.image, iconKind, 16, 16, 16, 16, false, 1);
  std::optional<Bytes> file = edicon_SetIconToFile(image);
  ASSERT_TRUE(file);
  // A row of 16 one-bit pixels fills 2 bytes and is padded to 4, in the colour rows and in the
  // mask rows alike.
  ASSERT_EQ(file->size(), 22u + 40 + 8 + 16 * 4 + 16 * 4);
  EXPECT_EQ(u32At(*file, 14), 40u + 8 + 128);
  // Offset 70 is 22 + 40 + 8. Pixel (16, 16) is the 16th bit of the bottom row, the lowest bit of
  // its second byte.
  EXPECT_EQ(Bytes(file->begin() + 70, file->begin() + 74), (Bytes{0, 1, 0, 0})); // bottom row, padded
  std::optional<EdImageFile> back = edicon_GetIconFromFile(*file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->image, image.image);
#ifdef CVX_ICOTOOL
  EXPECT_NE(
      runTool(std::string(CVX_ICOTOOL) + " -l " + written(*file, "mono.ico")).find("--width=16 --height=16"),
      std::string::npos);
#endif
}

TEST(ResImageFiles, CursorFileKeepsPixelsAndHotSpot) {
  EdImageFile image;
  image.width = image.height = 32;
  image.colourCount = 2;
  image.hotSpotX = 5, image.hotSpotY = 4;
  image.image = *edicon_NewImage(2, iconKind, 32, 32, image.palette);
  for (std::uint32_t i = 1; i <= 32; ++i) edicon_SetNumColor(image.image, iconKind, i, i, 32, 32, false, 1);
  std::optional<Bytes> file = edicon_SetCursorToFile(image);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), 22u + 40 + 8 + 128 + 128);
  // Type 2 marks a cursor file, and the entry's two words at 10 and 12 hold the hot spot.
  EXPECT_EQ(u16At(*file, 2), 2);
  EXPECT_EQ(u16At(*file, 10), 5);
  EXPECT_EQ(u16At(*file, 12), 4);
  // The bottom row is stored first and the diagonal touches it only at x = 32, the lowest bit of
  // its fourth byte.
  EXPECT_EQ((*file)[70], 0x00);
  EXPECT_EQ((*file)[73], 0x01); // the bottom row's last pixel is set
  std::optional<EdImageFile> back = edicon_GetCursorFromFile(*file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->image, image.image);
  EXPECT_EQ(back->hotSpotX, 5);
  EXPECT_EQ(back->hotSpotY, 4);
  EXPECT_EQ(back->colourCount, 2u);
}

TEST(ResImageFiles, BitmapFileRowsArePaddedAndReadBack) {
  EdImageFile mono;
  mono.width = mono.height = 10;
  mono.colourCount = 2;
  mono.image = *edicon_NewImage(2, bitmapKind, 10, 10, mono.palette);
  // Clears both ends of the bottom row and the top right pixel; the rest keep the new image's
  // index 1.
  mono.image[0] = 0, mono.image[9] = 0, mono.image[99] = 0;
  std::optional<Bytes> file = edicon_SetBitMapToFile(mono);
  ASSERT_TRUE(file);
  // The headers and two palette entries take 14 + 40 + 8 = 62 bytes. Ten pixels need 2 bytes,
  // padded to 4, for each of 10 rows.
  ASSERT_EQ(file->size(), 62u + 40);
  EXPECT_EQ(u32At(*file, 2), 102u);
  EXPECT_EQ(u32At(*file, 10), 62u);
  EXPECT_EQ(u32At(*file, 34), 40u); // image size: 10 rows of 4 bytes
  // The row 0, eight 1s, 0 packs to 0x7F, 0x80. The next row consists of 1s, so packing on without
  // a break would make the second byte 0xBF.
  EXPECT_EQ(Bytes(file->begin() + 62, file->begin() + 66),
            (Bytes{0x7F, 0x80, 0, 0})); // no bits of the next row
  std::optional<EdImageFile> back = edicon_GetBitMapFromFile(*file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->image, mono.image);
  EXPECT_EQ(back->palette, mono.palette);
#ifdef CVX_FILE_TOOL
  EXPECT_NE(runTool(std::string(CVX_FILE_TOOL) + " -b " + written(*file, "mono.bmp")).find("PC bitmap"),
            std::string::npos);
  EXPECT_NE(runTool(std::string(CVX_FILE_TOOL) + " -b " + written(*file, "mono.bmp")).find("10 x 10 x 1"),
            std::string::npos);
#endif

  EdImageFile colour;
  colour.width = 5, colour.height = 1, colour.colourCount = 16;
  colour.image = {1, 2, 3, 4, 5};
  colour.palette.assign(64, 9);
  file = edicon_SetBitMapToFile(colour);
  ASSERT_TRUE(file);
  EXPECT_EQ(u32At(*file, 10), 14u + 40 + 64);
  // Five 4-bit pixels need three bytes: the odd last one sits in the high half of 0x50, and a zero
  // byte pads the row to four.
  EXPECT_EQ(Bytes(file->begin() + 118, file->end()), (Bytes{0x12, 0x34, 0x50, 0}));
  ASSERT_TRUE(edicon_GetBitMapFromFile(*file));
  EXPECT_EQ(edicon_GetBitMapFromFile(*file)->image, colour.image);
}

TEST(ResImageFiles, RefusesFilesItCannotRead) {
  Bytes icon = *edicon_SetIconToFile(patternedIcon());
  EdImageFile mono;
  mono.width = mono.height = 8, mono.colourCount = 2;
  mono.image = *edicon_NewImage(2, bitmapKind, 8, 8, mono.palette);
  Bytes bitmap = *edicon_SetBitMapToFile(mono);
  // One way to spoil a valid file: change edits a fresh copy, and bitmapFile picks the reader that
  // must then refuse it.
  struct Damage {
    const char* what;
    const Bytes* file;
    std::function<void(Bytes&)> change;
    bool bitmapFile;
  };
  // The icon's image offset is at 18 and its bit count at 22 + 14 = 36. In the bitmap, width is at
  // 18, height at 22, bit count at 28 and compression at 30. Setting byte 25, the top byte of the
  // height, makes it negative. At 65 pixels a row takes 12 bytes, so 8 rows need 96 where 32 are
  // present.
  const Damage damages[] = {
      {"icon of type 2", &icon, [](Bytes& f) { f[2] = 2; }, false},
      {"icon with 2 images", &icon, [](Bytes& f) { f[4] = 2; }, false},
      {"bitmap header past the end", &icon, [](Bytes& f) { f[18] = 0xF0, f[19] = 0xFF; }, false},
      {"24 bits per pixel", &icon, [](Bytes& f) { f[36] = 24; }, false},
      {"icon cut in its mask", &icon, [](Bytes& f) { f.resize(f.size() - 1); }, false},
      {"no BM", &bitmap, [](Bytes& f) { f[0] = 'X'; }, true},
      {"bitmap 65 wide", &bitmap, [](Bytes& f) { f[18] = 65; }, true},
      {"bitmap top-down", &bitmap, [](Bytes& f) { f[25] = 0xFF; }, true},
      {"bitmap of 16 bits", &bitmap, [](Bytes& f) { f[28] = 16; }, true},
      {"run-length compressed", &bitmap, [](Bytes& f) { f[30] = 1; }, true},
      {"rows past the end", &bitmap, [](Bytes& f) { f.resize(f.size() - 1); }, true},
      {"palette past the end", &bitmap, [](Bytes& f) { f.resize(60); }, true},
  };
  for (const Damage& d : damages) {
    Bytes file = *d.file;
    d.change(file);
    EXPECT_FALSE(d.bitmapFile ? edicon_GetBitMapFromFile(file) : edicon_GetIconFromFile(file)) << d.what;
  }
  // The icon itself is valid, but its type is 1 and the cursor reader accepts only type 2.
  EXPECT_FALSE(edicon_GetCursorFromFile(icon));
  // Colours used above the bitmap's colour count read the whole table and no more.
  Bytes many = bitmap;
  // Byte 46 is the low byte of the colours used field, at 14 + 32. A one-bit image has two
  // colours, so 8 palette bytes are read whatever this field claims.
  many[46] = 200;
  ASSERT_TRUE(edicon_GetBitMapFromFile(many));
  EXPECT_EQ(edicon_GetBitMapFromFile(many)->palette.size(), 8u);
  EdImageFile odd = patternedIcon();
  // The palette still has 16 entries, and the writer refuses the image with a colour count of 4.
  odd.colourCount = 4;
  EXPECT_FALSE(edicon_SetIconToFile(odd));
}

} // namespace
} // namespace cvx::rtool
