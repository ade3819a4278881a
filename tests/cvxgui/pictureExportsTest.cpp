// Pictures through device contexts over the headless services (real pixels for memory bitmaps
// and windows): pictures opened and drawn into pixel by pixel, saved and read by `file`, the four
// slots, drawing with raster operations and source parts, capturing a window's area, device
// bitmaps, and pictures at a given size.
#include "cvxgui/guiExports.h"
#include "cvxgui/guiRecords.h"
#include "cvxgui/libraryState.h"
#include "exportCalls.h"
#include "libraryWindowTest.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessUi.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::gui::test {
namespace {

using namespace CVX_XGI;

// Widens char by char, which suits the ASCII paths used here.
std::u16string wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// Copies the bytes because the address may be unaligned, as with offset 2 of a bitmap file. The
// value is read in the machine's byte order, so the file checks rely on a little-endian one.
std::uint32_t word(const unsigned char* at) {
  std::uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

class PictureExports : public libraryWindowTest {
protected:
  // Only the rectangle's size shows in the finished picture. The result is a window handle to draw
  // into, not yet a picture.
  long open(rect_struct r) {
    return bound<long STDCALL(const rect_struct*)>("?pict_Open@CVX_XGI@@YGJPBUrect_struct@1@@Z")(&r);
  }
  // Trades the window handle for the picture: the address of a 40-byte bitmap header with the
  // pixels behind it, which colourAt and word read directly.
  long close(long target) { return bound<long STDCALL(long)>("?pict_Close@CVX_XGI@@YGJJ@Z")(target); }
  void pixel(long target, int x, int y, unsigned long colour) {
    const pnt_struct at{x, y};
    bound<void STDCALL(long, const pnt_struct*, unsigned long)>(
        "?draw_Pixel@CVX_XGI@@YGXJPBUpnt_struct@1@K@Z")(target, &at, colour);
  }
  unsigned long pixelOf(long target, int x, int y) {
    const pnt_struct at{x, y};
    return bound<unsigned long STDCALL(long, const pnt_struct*)>(
        "?win_GetPixel@CVX_XGI@@YGKJPBUpnt_struct@1@@Z")(target, &at);
  }
  // The last argument of the export, 0 here, leaves the picture's palette out of the drawing. Mode
  // 12 copies the picture and mode 6 inverts it, as the tests below show.
  void draw(long target, long picture, int x, int y, int mode) {
    const pnt_struct at{x, y};
    bound<void STDCALL(long, long, const pnt_struct*, int, int)>(
        "?pict_DrawEx_0@CVX_XGI@@YGXJJPBUpnt_struct@1@HH@Z")(target, picture, &at, mode, 0);
  }
  // The destination comes before the source. Both are rectangles, so swapping them would still
  // compile.
  void drawPart(long target, long picture, rect_struct destination, rect_struct source, int mode) {
    bound<void STDCALL(long, long, const rect_struct*, const rect_struct*, int, int)>(
        "?pict_DrawEx_1@CVX_XGI@@YGXJJPBUrect_struct@1@0HH@Z")(target, picture, &destination, &source, mode,
                                                               0);
  }
  // The right and bottom edges are left out: 5,7,8,9 gives a picture 3 wide and 2 high.
  long capture(long target, rect_struct area) {
    return bound<long STDCALL(long, const rect_struct*)>("?pict_GetFromWin@CVX_XGI@@YGJJPBUrect_struct@1@@Z")(
        target, &area);
  }
  void save(long picture, const std::string& name) {
    const std::u16string file = wide(name);
    bound<void STDCALL(long, const char16_t*)>("?pict_Save@CVX_XGI@@YGXJPBG@Z")(picture, file.c_str());
  }
  // The colour (red lowest) of a 24-bit picture's pixel, y from the top.
  static std::uint32_t colourAt(long picture, int x, int y) {
    const auto* data = reinterpret_cast<const unsigned char*>(picture);
    const std::int32_t width = static_cast<std::int32_t>(word(data + 4)),
                       height = static_cast<std::int32_t>(word(data + 8));
    // Rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and are stored in 12.
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // The bottom row is stored first. In a 3 x 2 picture the pixel 0,0 is at 40 + 12 * (2 - 1 - 0)
    // + 0 = 52. This holds for 24-bit pictures, which have no colour table between header and
    // pixels.
    const unsigned char* at =
        data + 40 + row * static_cast<std::size_t>(height - 1 - y) + 3 * static_cast<std::size_t>(x);
    // The bytes lie as blue, green, red; this turns them into the order of the drawing calls, so
    // that results compare directly with the colours given to pixel.
    return at[2] | at[1] << 8 | at[0] << 16;
  }
  // A 3 x 2 picture drawn pixel by pixel: red, green, blue over black, white and grey.
  long drawnPicture() {
    const long target = open({0, 0, 3, 2});
    // Indexed by row, then column. Six different colours make a flipped, mirrored or
    // channel-swapped picture show up.
    const unsigned long colours[2][3] = {{0x0000FF, 0x00FF00, 0xFF0000}, {0x000000, 0xFFFFFF, 0x808080}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) pixel(target, x, y, colours[y][x]);
    return close(target);
  }
  std::string path(const std::string& name) const { return folder.path(name); }

  temporaryFolder folder{"cvxgui-pictures"};
};

TEST_F(PictureExports, APictureDrawnPixelByPixelIsSavedAsAPcBitmap) {
  const long picture = drawnPicture();
  const auto* data = reinterpret_cast<const unsigned char*>(picture);
  EXPECT_EQ(word(data), 40u);
  EXPECT_EQ(word(data + 4), 3u);
  EXPECT_EQ(word(data + 8), 2u);
  // Offset 14 of the header holds the bits per pixel; the low byte is enough for 24.
  EXPECT_EQ(data[14], 24) << "the screen's depth";
  EXPECT_EQ(colourAt(picture, 0, 0), 0x0000FFu);
  EXPECT_EQ(colourAt(picture, 2, 0), 0xFF0000u);
  EXPECT_EQ(colourAt(picture, 2, 1), 0x808080u);
  save(picture, path("drawn.bmp"));
  FILE* pipe = popen(("file -b " + path("drawn.bmp")).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  // Closed before the assertion, which would leave the function on failure.
  pclose(pipe);
  ASSERT_TRUE(read);
  EXPECT_NE(std::string(line).find("PC bitmap"), std::string::npos) << line;
  EXPECT_NE(std::string(line).find("3 x 2 x 24"), std::string::npos) << line;
  std::ifstream file(path("drawn.bmp"), std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
  // A 14-byte file header, the 40-byte bitmap header and two padded rows of 12 bytes: 78 in all.
  ASSERT_EQ(bytes.size(), 14u + 40 + 2 * 12);
  // Offset 2 holds the file's size and offset 10 the start of the pixels, 14 + 40 = 54.
  EXPECT_EQ(word(&bytes[2]), bytes.size());
  EXPECT_EQ(word(&bytes[10]), 54u);
}

TEST_F(PictureExports, AFreshPictureIsWhiteInsideABlackOutline) {
  // The rectangle starts at 10,10, and the picture is 14 - 10 = 4 wide and 13 - 10 = 3 high. With
  // an outline one pixel thick, the inside is just the two pixels 1,1 and 2,1 checked below.
  const long picture = close(open({10, 10, 14, 13}));
  EXPECT_EQ(word(reinterpret_cast<const unsigned char*>(picture) + 4), 4u);
  EXPECT_EQ(colourAt(picture, 0, 0), 0x000000u);
  EXPECT_EQ(colourAt(picture, 3, 2), 0x000000u);
  EXPECT_EQ(colourAt(picture, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(colourAt(picture, 2, 1), 0xFFFFFFu);
}

// A line drawn into an open picture goes into its pixels with the pen the picture's context holds:
// from the first point up to the last, which is left out; a line that runs far outside is cut.
TEST_F(PictureExports, ALineIsDrawnIntoAnOpenPicture) {
  const long target = open({0, 0, 20, 10});
  const auto line = [&](pnt_struct from, pnt_struct to) {
    bound<void STDCALL(long, const pnt_struct*, const pnt_struct*)>(
        "?draw_Line@CVX_XGI@@YGXJPBUpnt_struct@1@0@Z")(target, &from, &to);
  };
  line({2, 5}, {12, 5});
  // A steep line, three across and six down: at row 6 it has reached column 3 + 4 / 2 = 5, so 5,6
  // is black and 6,6 stays white.
  line({3, 2}, {6, 8});
  // The ends lie 4,000,000,000 apart, more than a signed 32-bit number holds, so cutting the line
  // with plain int differences would overflow.
  line({-2000000000, 7}, {2000000000, 7});
  struct Pixel {
    int x, y;
    unsigned long colour;
  };
  // Holds for each line points on it, its left-out end where that lies inside, and neighbours that
  // must stay white.
  const Pixel pixels[] = {{2, 5, 0x000000}, {11, 5, 0x000000}, {12, 5, 0xFFFFFF},
                          {6, 6, 0xFFFFFF}, {3, 2, 0x000000},  {5, 6, 0x000000},
                          {6, 8, 0xFFFFFF}, {15, 7, 0x000000}, {15, 8, 0xFFFFFF}};
  for (const Pixel& p : pixels) EXPECT_EQ(pixelOf(target, p.x, p.y), p.colour) << p.x << "," << p.y;
  close(target);
}

TEST_F(PictureExports, FourOpenPicturesAtATime) {
  std::vector<long> open4;
  for (int i = 0; i < 4; ++i) open4.push_back(open({0, 0, 2, 2}));
  for (const long target : open4)
    EXPECT_EQ(bound<long STDCALL(long)>("?win_GetType@CVX_XGI@@YGJJ@Z")(target), 26);
  // The four slots are taken, so this open is refused although its rectangle is good.
  EXPECT_EQ(raisedBy([&] { open({0, 0, 2, 2}); }).code, 6104);
  close(open4[2]);
  EXPECT_EQ(raisedBy([&] { close(open4[2]); }).code, 6102) << "closed twice";
  EXPECT_EQ(raisedBy([&] { close(window); }).code, 6102);
  const long again = open({0, 0, 2, 2});
  // The pictures' window handles stand in the task data from word 20 on; the third slot is word
  // 22, the one freed above.
  EXPECT_EQ(state().taskData.words[20 + 2], static_cast<std::uint32_t>(again));
  // Closing all four first lets the context count below reach 0, and leaves free slots, so that
  // the last refusal comes from the empty rectangle.
  for (const long target : {open4[0], open4[1], open4[3], again}) close(target);
  EXPECT_EQ(graphics.liveContexts(), 0u);
  EXPECT_EQ(raisedBy([&] { open({0, 0, 0, 5}); }).code, 6002) << "an empty picture";
}

TEST_F(PictureExports, DrawnIntoAWindowAndCapturedBack) {
  const long picture = drawnPicture();
  draw(window, picture, 5, 7, 12);
  EXPECT_EQ(graphics.windowPixel(static_cast<platform::windowHandle>(window), 5, 7), 0x0000FFu);
  // Drawn at 5,7, the window's pixel 7,8 is the picture's 2,1, the grey one.
  EXPECT_EQ(graphics.windowPixel(static_cast<platform::windowHandle>(window), 7, 8), 0x808080u);
  const long captured = capture(window, {5, 7, 8, 9});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(colourAt(captured, x, y), colourAt(picture, x, y)) << x << "," << y;
  // Capturing a picture's own window is refused.
  const long target = open({0, 0, 2, 2});
  EXPECT_EQ(raisedBy([&] { capture(target, {0, 0, 1, 1}); }).code, 6001);
  close(target);
}

TEST_F(PictureExports, AnEightBitCaptureTakesTheSystemPalettesColours) {
  // Set before the capture, which takes its depth from the screen.
  graphics.screenBits = 8;
  // Red and white realised into the system palette after its fixed entries: indices 20 and 21.
  const std::vector<platform::paletteEntry> colours{{0xFF, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};
  const platform::gdiHandle palette = graphics.createPalette(colours);
  const auto target = static_cast<platform::windowHandle>(window);
  const platform::gdiHandle dc = graphics.windowDC(target);
  // The old palette is kept and selected back before the context is released, so that the new one
  // is no longer in use when it is deleted. Its two colours stay in the system palette, where the
  // capture finds them.
  const platform::gdiHandle stock = graphics.selectPalette(dc, palette, false);
  graphics.realizePalette(dc);
  graphics.selectPalette(dc, stock, false);
  graphics.releaseDC(target, dc);
  graphics.deleteObject(palette);
  // Makes the middle one of the three captured pixels red; the other two keep the window's white.
  pixel(window, 1, 0, 0x0000FF);
  // Counted after the preparation, so the comparison below sees the objects of the capture alone.
  const std::size_t objects = graphics.liveObjects();
  const auto* dib = reinterpret_cast<const unsigned char*>(capture(window, {0, 0, 3, 1}));
  EXPECT_EQ(graphics.liveObjects(), objects) << "bitmaps and the palette made for the capture are deleted";
  EXPECT_EQ(dib[14], 8);
  // Entries 20 and 21 (blue, green, red, 0), then one row of indices: white, red, white.
  EXPECT_EQ(std::vector<unsigned char>(dib + 40 + 4 * 20, dib + 40 + 4 * 22),
            (std::vector<unsigned char>{0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0}));
  // An 8-bit picture has 256 colour entries of 4 bytes, 1024 in all, between the 40-byte header
  // and the pixels. The fourth byte of the row is padding and is not compared.
  EXPECT_EQ(std::vector<unsigned char>(dib + 40 + 1024, dib + 40 + 1024 + 3),
            (std::vector<unsigned char>{21, 20, 21}));
}

TEST_F(PictureExports, RasterModesAndSourceParts) {
  const long picture = drawnPicture();
  const auto at = [&](int x, int y) {
    return graphics.windowPixel(static_cast<platform::windowHandle>(window), x, y);
  };
  // Red 0x0000FF turns into 0xFFFF00, and the black pixel below it into white.
  draw(window, picture, 0, 0, 6); // inverted
  EXPECT_EQ(at(0, 0), 0xFFFF00u);
  EXPECT_EQ(at(0, 1), 0xFFFFFFu);
  // The upper half of the picture, stretched over two rows.
  drawPart(window, picture, {20, 20, 23, 22}, {0, 0, 3, 1}, 12);
  EXPECT_EQ(at(20, 20), 0x0000FFu);
  EXPECT_EQ(at(20, 21), 0x0000FFu);
  EXPECT_EQ(at(22, 21), 0xFF0000u);
  // Without this the lines of the earlier drawings would be searched too.
  graphics.clearLog();
  draw(window, picture, 40, 40, 16);
  bool ropZero = false;
  for (const std::string& line : graphics.log()) ropZero = ropZero || line.ends_with("rop 0");
  EXPECT_TRUE(ropZero) << "mode 16 has no raster operation";
}

TEST_F(PictureExports, TheColoursOfAnIndexedPictureAreRealisedForItsDrawing) {
  // A 2 x 1 picture of 1 bit per pixel: black and a red entry.
  std::vector<unsigned char> binary(4 + 40 + 8 + 4, 0);
  // The buffer is 56 bytes: a 4-byte length, the 40-byte header, two colour entries of 4 bytes and
  // one padded row of 4.
  const std::uint32_t size = static_cast<std::uint32_t>(binary.size());
  std::memcpy(binary.data(), &size, 4);
  // The picture starts after the length word, and its handle is this address. The vector must
  // therefore stay alive and unresized while the picture is in use.
  unsigned char* dib = binary.data() + 4;
  // Header size, then width at 4, height at 8, planes at 12 and bits per pixel at 14. Writing the
  // low bytes is enough, as the buffer starts zeroed.
  dib[0] = 40;
  dib[4] = 2;
  dib[8] = 1;
  dib[12] = 1;
  dib[14] = 1;
  dib[44 + 2] = 0xFF; // entry 1: blue 0, green 0, red 0xFF
  dib[48] = 0x40;     // pixel 0 index 0, pixel 1 index 1
  const long picture = reinterpret_cast<long>(dib);
  // Draws once with the palette argument given and counts the log's palette lines; clearing the
  // log first keeps the two uses below apart.
  const auto drawWithPalette = [&](int palette) {
    graphics.clearLog();
    const pnt_struct at{0, 0};
    bound<void STDCALL(long, long, const pnt_struct*, int, int)>(
        "?pict_DrawEx_0@CVX_XGI@@YGXJJPBUpnt_struct@1@HH@Z")(window, picture, &at, 12, palette);
    int selected = 0, realised = 0;
    for (const std::string& line : graphics.log()) {
      selected += line.find("selectpalette") != std::string::npos;
      realised += line.find("realizepalette") != std::string::npos;
    }
    return std::pair{selected, realised};
  };
  const std::size_t objects = graphics.liveObjects();
  EXPECT_EQ(drawWithPalette(1), (std::pair{2, 1})) << "selected, realised, and the old one selected back";
  EXPECT_EQ(graphics.liveObjects(), objects) << "the palette is deleted";
  // With the argument 0 the palette is not touched, and the pixel still comes out red on this
  // screen.
  EXPECT_EQ(drawWithPalette(0), (std::pair{0, 0}));
  EXPECT_EQ(graphics.windowPixel(static_cast<platform::windowHandle>(window), 1, 0), 0x0000FFu);
}

TEST_F(PictureExports, DeviceBitmapsAndPicturesAtAGivenSize) {
  const long picture = drawnPicture();
  // The decorated name returns an HBITMAP, which is a 32-bit value here and is therefore taken as
  // an unsigned.
  const unsigned bitmap =
      bound<unsigned STDCALL(long)>("?pict_ToBmpHandle@CVX_XGI@@YGPAUHBITMAP__@@J@Z")(picture);
  const auto description = graphics.bitmapOf(bitmap);
  ASSERT_TRUE(description);
  EXPECT_EQ(description->width, 3);
  EXPECT_EQ(description->height, 2);
  // The bitmap made by the export is the caller's to delete.
  graphics.deleteObject(bitmap);

  save(picture, path("small.bmp"));
  const std::u16string file = wide(path("small.bmp"));
  // Asks for 6 by 4, twice the saved size, so each pixel becomes a 2 x 2 block: 1,1 comes from 0,0
  // and 5,3 from 2,1.
  const long doubled = bound<long STDCALL(const char16_t*, int, int, unsigned)>(
      "?pict_Load@CVX_XGI@@YGJPBGHHI@Z")(file.c_str(), 6, 4, 0);
  EXPECT_EQ(word(reinterpret_cast<const unsigned char*>(doubled) + 4), 6u);
  EXPECT_EQ(word(reinterpret_cast<const unsigned char*>(doubled) + 8), 4u);
  EXPECT_EQ(colourAt(doubled, 1, 1), 0x0000FFu);
  EXPECT_EQ(colourAt(doubled, 5, 3), 0x808080u);
  const std::u16string missing = wide(path("missing.bmp"));
  // A file that does not exist gives 6100, while the absent resource 77 below has a code of its
  // own, 6054.
  EXPECT_EQ(raisedBy([&] {
              bound<long STDCALL(const char16_t*, int, int, unsigned)>("?pict_Load@CVX_XGI@@YGJPBGHHI@Z")(
                  missing.c_str(), 0, 0, 0);
            }).code,
            6100);
  EXPECT_EQ(raisedBy([&] { bound<long STDCALL(unsigned)>("?pict_GetFromRes@CVX_XGI@@YGJI@Z")(77); }).code,
            6054);
}

} // namespace
} // namespace cvx::gui::test
