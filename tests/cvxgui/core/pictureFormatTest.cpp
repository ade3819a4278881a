// Pictures: packed bitmaps and BMP images checked against bytes worked out by hand and by the
// outside tools `file` and `icotool`, the icon path, RLE expansion and quarter turns.
#include "cvxgui/core/dibFormat.h"
#include "cvxgui/core/pictureRotation.h"
#include "cvxgui/core/rleExpansion.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace cvx::gui {
namespace {

using bytes = std::vector<std::uint8_t>;

std::string runTool(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

// A file of one test in the temporary folder, named after this process (the cases of a case server
// and the test programs of other trees run beside it) and removed when the test ends.
class scratchFile {
public:
  explicit scratchFile(const std::string& name)
      : path_(::testing::TempDir() + "cvxgui-" + std::to_string(getpid()) + "-" + name) {}
  ~scratchFile() { std::remove(path_.c_str()); }
  scratchFile(const scratchFile&) = delete;
  scratchFile& operator=(const scratchFile&) = delete;
  const std::string& path() const { return path_; }
  // Writes the bytes as the file's contents; returns its path.
  const std::string& write(const bytes& data) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return path_;
  }

private:
  std::string path_;
};

// A picture of the given depth whose pixel (x, y) (y from the top) is value(x, y): an index for
// 1, 4 and 8 bits (with a grey colour table), blue-green-red for 24 bits.
template <typename valueOf>
bytes makePicture(std::int32_t width, std::int32_t height, std::int32_t bits, valueOf value) {
  const auto header = dibInitHeader(width, height, bits);
  bytes dib(header.begin(), header.end());
  const std::size_t colors = bits == 24 ? 0 : std::size_t{1} << bits;
  for (std::size_t i = 0; i < colors; ++i) {
    const auto grey = static_cast<std::uint8_t>(i * 255 / (colors - 1));
    dib.insert(dib.end(), {grey, static_cast<std::uint8_t>(grey ^ 0x55), static_cast<std::uint8_t>(i), 0});
  }
  const std::size_t rowBytes = dibRowBytes(width, static_cast<std::uint32_t>(bits));
  const std::size_t rowsAt = dib.size();
  dib.resize(rowsAt + rowBytes * static_cast<std::size_t>(height), 0);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = &dib[rowsAt + rowBytes * static_cast<std::size_t>(height - 1 - y)];
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t v = value(x, y);
      const auto ux = static_cast<std::size_t>(x);
      if (bits == 1)
        row[ux / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - ux % 8));
      else if (bits == 4)
        row[ux / 2] |= static_cast<std::uint8_t>(ux % 2 == 0 ? (v & 0xF) << 4 : v & 0xF);
      else if (bits == 8)
        row[ux] = static_cast<std::uint8_t>(v);
      else
        for (int k = 0; k < 3; ++k)
          row[3 * ux + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
    }
  }
  return dib;
}

// The colour of every pixel, top row first, as blue | green << 8 | red << 16.
std::vector<std::uint32_t> colors(const bytes& dib) {
  const auto layout = readDibLayout(dib);
  EXPECT_TRUE(layout);
  std::vector<std::uint32_t> out;
  if (!layout) return out;
  for (std::int32_t y = 0; y < layout->height; ++y)
    for (std::int32_t x = 0; x < layout->width; ++x) {
      const std::uint32_t pixel = dibReadPixel(*layout, dib.data() + layout->bitsOffset, x, y);
      if (layout->bitsPerPixel == 24) {
        out.push_back(pixel);
      } else {
        const bgr c = dibTableColor(*layout, dib, pixel);
        out.push_back(c.blue | c.green << 8 | c.red << 16);
      }
    }
  return out;
}

TEST(PictureFormat, TwentyFourBitBmpKnownBytesAndFile) {
  const bytes dib =
      makePicture(3, 2, 24, [](std::int32_t x, std::int32_t y) { return 0x010203u * (x + 3 * y + 1); });
  const auto image = writeBmpImage(dib);
  ASSERT_TRUE(image);
  const bytes expectedHead = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header
                              40,  0,   0,  0, 3, 0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0};
  ASSERT_EQ(image->size(), 78u);
  EXPECT_EQ(bytes(image->begin(), image->begin() + static_cast<std::ptrdiff_t>(expectedHead.size())),
            expectedHead);
  // The first stored row is the bottom row: pixels 4, 5, 6 as blue 3n, green 2n, red n, then padding.
  const bytes bottomRow = {12, 8, 4, 15, 10, 5, 18, 12, 6, 0, 0, 0};
  EXPECT_EQ(bytes(image->begin() + 54, image->begin() + 66), bottomRow);
  const scratchFile file("threeByTwo.bmp");
  const std::string described = runTool("file -b " + file.write(*image));
  if (described.empty()) GTEST_SKIP() << "file is not installed";
  EXPECT_NE(described.find("PC bitmap"), std::string::npos) << described;
  EXPECT_NE(described.find("3 x 2 x 24"), std::string::npos) << described;
}

TEST(PictureFormat, PixelOffsetCountsTheColourTable) {
  const struct {
    std::int32_t bits;
    std::uint32_t offset;
  } rows[] = {{1, 14 + 40 + 8}, {4, 14 + 40 + 64}, {8, 14 + 40 + 1024}, {24, 54}};
  for (const auto& r : rows) {
    const auto image =
        writeBmpImage(makePicture(5, 3, r.bits, [](std::int32_t, std::int32_t) { return 1u; }));
    ASSERT_TRUE(image);
    EXPECT_EQ(loadU32(&(*image)[10]), r.offset) << r.bits;
    const parsedPicture back = readPictureImage(*image);
    EXPECT_FALSE(back.error);
    EXPECT_EQ(back.dib, bytes(image->begin() + 14, image->end()));
  }
}

TEST(PictureFormat, LyingOrTruncatedDataIsRefused) {
  const bytes good =
      makePicture(4, 4, 8, [](std::int32_t x, std::int32_t) { return static_cast<std::uint32_t>(x); });
  const auto patched = [&](std::size_t at, std::uint32_t value) {
    bytes copy = good;
    storeU32(&copy[at], value);
    return copy;
  };
  const auto patched16 = [&](std::size_t at, std::uint16_t value) {
    bytes copy = good;
    storeU16(&copy[at], value);
    return copy;
  };
  const bytes refusals[] = {
      bytes(good.begin(), good.end() - 1), // last row cut short
      bytes(good.begin(), good.begin() + 30),
      patched(0, 41 - 1 + 5000), // header size past the data
      patched(0, 20),            // neither header form
      patched(4, 0x7FFFFFFF),    // width far beyond the data
      patched(8, 0xFFFFFFFF),    // negative height
      patched(8, 0x40000000),    // height far beyond the data
      patched16(14, 7),          // no such depth
      patched(16, 2),            // RLE4 on an 8-bit picture
      patched(16, 3),            // bit fields
      patched(32, 0xFFFF),       // colour table past the data
      bytes{},
  };
  for (const bytes& bad : refusals) EXPECT_FALSE(readDibLayout(bad)) << bad.size();
  EXPECT_TRUE(readDibLayout(good));
}

TEST(PictureFormat, ImagesThatAreNeitherBmpNorIcon) {
  const auto image = *writeBmpImage(makePicture(2, 2, 24, [](std::int32_t, std::int32_t) { return 7u; }));
  bytes lyingSize = image;
  storeU32(&lyingSize[14 + 8], 900); // height beyond the rows
  const bytes refusals[] = {bytes(image.begin(), image.begin() + 13), bytes(14, 0),
                            bytes{'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, lyingSize,
                            bytes(image.begin(), image.begin() + 20)};
  for (const bytes& bad : refusals) EXPECT_EQ(readPictureImage(bad).error.code, 6101) << bad.size();
}

// An icon file of one entry: directory {0, 1, 1}, the entry, then the image (colour rows and mask,
// the stored height counting both).
bytes iconFile(std::uint32_t entryOffset, std::uint32_t entrySize) {
  const bytes colour =
      makePicture(2, 4, 24, [](std::int32_t x, std::int32_t y) { return 0x10u * (x + 2 * y + 1); });
  bytes file = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 24, 0};
  appendU32(file, entrySize);
  appendU32(file, entryOffset);
  file.insert(file.end(), colour.begin(), colour.end());
  return file;
}

TEST(PictureFormat, IconImageUsesItsDirectoryEntry) {
  const bytes colour =
      makePicture(2, 4, 24, [](std::int32_t x, std::int32_t y) { return 0x10u * (x + 2 * y + 1); });
  const parsedPicture icon = readPictureImage(iconFile(22, static_cast<std::uint32_t>(colour.size())));
  ASSERT_FALSE(icon.error);
  EXPECT_EQ(readDibLayout(icon.dib)->height, 2); // the entry's height: the mask is not seen
  const std::uint32_t size = static_cast<std::uint32_t>(colour.size());
  for (const bytes& bad :
       {iconFile(22, size + 1), iconFile(0xFFFFFFF0u, size), iconFile(23, size), iconFile(22, 12)})
    EXPECT_EQ(readPictureImage(bad).error.code, 6101);
}

TEST(PictureFormat, IconMadeByIcotoolLoadsWithoutItsMask) {
  const scratchFile pngFile("square.png"), icoFile("square.ico");
  const std::string &png = pngFile.path(), &ico = icoFile.path();
  // A 32 x 32 PNG written by a Python script, then turned into a bitmap icon.
  const std::string makePng = "python3 " CVX_GUI_CORE_FIXTURES "/squarePng.py " + png + " && icotool -c -o " +
                              ico + " " + png + " && echo made";
  if (runTool(makePng).find("made") == std::string::npos)
    GTEST_SKIP() << "python3 or icotool is not available";
  std::ifstream in(ico, std::ios::binary);
  const bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const parsedPicture icon = readPictureImage(file);
  ASSERT_FALSE(icon.error);
  const auto layout = readDibLayout(icon.dib);
  EXPECT_EQ(layout->width, 32);
  EXPECT_EQ(layout->height, 32);
  // One colour: icotool stores it with a two-entry colour table.
  const std::uint32_t pixel = dibReadPixel(*layout, icon.dib.data() + layout->bitsOffset, 5, 5);
  EXPECT_EQ(dibTableColor(*layout, icon.dib, pixel), (bgr{30, 10, 200}));
}

TEST(RleExpansion, Rle8AndRle4Fixtures) {
  // 4 x 2, 8 bits: row 0 = 5 5 5 7, then a literal row 1 = 1 2 3.
  const bytes rle8 = {3, 5, 1, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
  EXPECT_EQ(expandRle(rle8, 1, 4, 2), (bytes{5, 5, 5, 7, 1, 2, 3, 0}));
  // A literal of 3 padded to 16 bits, then a run: the padding byte is skipped.
  const bytes padded = {0, 3, 1, 2, 3, 0, 1, 9, 0, 1};
  EXPECT_EQ(expandRle(padded, 1, 4, 2), (bytes{1, 2, 3, 9, 0, 0, 0, 0}));
  // A delta of (2, 1) from (0, 0), then a run of 2.
  const bytes delta = {0, 2, 2, 1, 2, 9, 0, 1};
  EXPECT_EQ(expandRle(delta, 1, 4, 2), (bytes{0, 0, 0, 0, 0, 0, 9, 9}));
  // 8 x 1, 4 bits (row length 4 bytes): run of 3 of nibbles 1,2; literal of 5 nibbles 3 4 5 6 7.
  const bytes rle4 = {3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1};
  EXPECT_EQ(expandRle(rle4, 2, 4, 1), (bytes{0x12, 0x13, 0x45, 0x67}));
}

TEST(RleExpansion, BrokenStreamsStopInsideTheBlock) {
  const struct {
    bytes codes;
    bytes expanded;
  } rows[] = {
      {{200, 9}, bytes(8, 0)},                                    // a run past the end of the block
      {{2, 9, 0, 2, 200, 200, 1, 4}, {9, 9, 0, 0, 0, 0, 0, 0}},   // a delta past the end
      {{0, 7, 1, 2}, bytes(8, 0)},                                // a literal longer than the codes
      {{1, 4, 0, 0, 0, 0, 0, 0, 1, 5}, {4, 0, 0, 0, 0, 0, 0, 0}}, // line ends past the last row
      {{2, 3, 0}, {3, 3, 0, 0, 0, 0, 0, 0}},                      // codes cut inside a pair
  };
  for (const auto& r : rows) EXPECT_EQ(expandRle(r.codes, 1, 4, 2), r.expanded);
}

TEST(PictureRotation, QuarterTurnKnownAnswer) {
  // 3 x 2: top row 1 2 3, bottom row 4 5 6. Anticlockwise: top row 3 6, then 2 5, then 1 4.
  const bytes dib = makePicture(
      3, 2, 24, [](std::int32_t x, std::int32_t y) { return static_cast<std::uint32_t>(x + 3 * y + 1); });
  const rotatedPicture left = rotatePicture(dib, 1);
  ASSERT_FALSE(left.error);
  EXPECT_EQ(colors(left.dib), (std::vector<std::uint32_t>{3, 6, 2, 5, 1, 4}));
  EXPECT_EQ(colors(rotatePicture(dib, 3).dib), (std::vector<std::uint32_t>{4, 1, 5, 2, 6, 3}));
  EXPECT_EQ(colors(rotatePicture(dib, 2).dib), (std::vector<std::uint32_t>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(rotatePicture(dib, 0).dib, dib);
  EXPECT_EQ(rotatePicture(dib, 4).error.code, 6010);
  EXPECT_EQ(rotatePicture(bytes(dib.begin(), dib.end() - 1), 1).error.code, 6101);
}

TEST(PictureRotation, FourQuarterTurnsGiveTheSamePixels) {
  for (const std::int32_t bits : {1, 4, 8, 24}) {
    const bytes dib = makePicture(5, 3, bits, [bits](std::int32_t x, std::int32_t y) {
      return static_cast<std::uint32_t>(x * 7 + y * 3) % (bits == 24 ? 0x1000000u : 1u << bits);
    });
    for (const std::int32_t mode : {1, 3}) {
      bytes turned = dib;
      for (int i = 0; i < 4; ++i) {
        const rotatedPicture next = rotatePicture(turned, mode);
        ASSERT_FALSE(next.error);
        turned = next.dib;
      }
      EXPECT_EQ(colors(turned), colors(dib)) << bits << " bits, mode " << mode;
      EXPECT_EQ(readDibLayout(turned)->bitsPerPixel, bits == 8 ? 8 : 24);
    }
  }
}

TEST(PictureRotation, CompressedPicturesComeBackExpanded) {
  // 4 x 2 RLE8 with a grey table: top row (stored last) 1 2 3 0, bottom row 5 5 5 7.
  bytes dib = makePicture(4, 2, 8, [](std::int32_t, std::int32_t) { return 0u; });
  const std::size_t rowsAt = 40 + 1024;
  dib.resize(rowsAt);
  storeU32(&dib[16], 1);
  dib.insert(dib.end(), {3, 5, 1, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1});
  const rotatedPicture copy = rotatePicture(dib, 0);
  ASSERT_FALSE(copy.error);
  const auto layout = readDibLayout(copy.dib);
  EXPECT_EQ(layout->compression, 0u);
  EXPECT_EQ(bytes(copy.dib.begin() + static_cast<std::ptrdiff_t>(rowsAt), copy.dib.end()),
            (bytes{5, 5, 5, 7, 1, 2, 3, 0}));
}

TEST(PictureRotation, TallThinPictureIsBounded) {
  const bytes dib = makePicture(
      1, 65535, 8, [](std::int32_t, std::int32_t y) { return static_cast<std::uint32_t>(y & 0xFF); });
  const rotatedPicture turned = rotatePicture(dib, 1);
  ASSERT_FALSE(turned.error);
  const auto layout = readDibLayout(turned.dib);
  EXPECT_EQ(layout->width, 65535);
  EXPECT_EQ(layout->height, 1);
  // An RLE picture that claims a huge size is refused before anything is expanded.
  bytes huge = makePicture(4, 2, 8, [](std::int32_t, std::int32_t) { return 0u; });
  storeU32(&huge[16], 1);
  storeU32(&huge[4], 60000);
  storeU32(&huge[8], 60000);
  huge.resize(40 + 1024 + 2);
  EXPECT_FALSE(readDibLayout(huge));
  EXPECT_EQ(rotatePicture(huge, 1).error.code, 6101);
}

} // namespace
} // namespace cvx::gui
