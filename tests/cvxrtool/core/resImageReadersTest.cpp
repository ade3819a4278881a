// Icon, cursor and bitmap resources turned into file images: headers worked out by hand, sizes
// taken from the resource, and the files read by the image editor and by outside readers.
#include "cvxrtool/core/resImageReaders.h"

#include "cvxrtool/core/resImageEditing.h"
#include "resTestSupport.h"

#include <gtest/gtest.h>

namespace cvx::rtool {
namespace {

using namespace testSupport;

using Bytes = std::vector<std::uint8_t>;

// The image part of an icon or cursor file written by the editor: what a resource holds.
Bytes iconResource(std::uint32_t side, std::uint32_t colours) {
  EdImageFile image;
  image.width = image.height = side;
  image.colourCount = colours;
  image.image = *edicon_NewImage(colours, 0, side, side, image.palette);
  for (std::uint32_t i = 1; i <= side; ++i) edicon_SetNumColor(image.image, 0, i, i, side, side, false, 1);
  Bytes file = *edicon_SetIconToFile(image);
  return Bytes(file.begin() + 22, file.end());
}

TEST(ResImageReaders, IconsTakeTheirSizeFromTheResource) {
  struct IconCase {
    std::uint32_t side, colours;
    std::uint8_t colourByte, bitCount;
  };
  // The entry stores the colour count in one byte, so 256 becomes 0 and the bit count of 8 has to
  // tell the depth.
  const IconCase cases[] = {{32, 16, 16, 4}, {16, 2, 2, 1}, {48, 256, 0, 8}};
  for (const IconCase& c : cases) {
    Bytes resource = iconResource(c.side, c.colours);
    std::optional<Bytes> file = res_get_icon(resource);
    ASSERT_TRUE(file) << c.side;
    ASSERT_EQ(file->size(), resource.size() + 22) << c.side;
    // The resource gives only a doubled height in its bitmap header, so a 32 in the height byte
    // shows that it was halved.
    const Bytes header = {0,
                          0,
                          1,
                          0,
                          1,
                          0,
                          static_cast<std::uint8_t>(c.side),
                          static_cast<std::uint8_t>(c.side),
                          c.colourByte,
                          0,
                          1,
                          0,
                          c.bitCount,
                          0};
    EXPECT_EQ(Bytes(file->begin(), file->begin() + 14), header) << c.side;
    EXPECT_EQ(u32At(*file, 14), resource.size()) << c.side;
    EXPECT_EQ(u32At(*file, 18), 22u);
    std::optional<EdImageFile> read = edicon_GetIconFromFile(*file);
    ASSERT_TRUE(read) << c.side;
    EXPECT_EQ(read->width, c.side);
  }
  EXPECT_EQ(iconResource(32, 16).size(), 744u);
  // One byte less than the 40-byte bitmap header.
  EXPECT_FALSE(res_get_icon(Bytes(39, 0)));
}

TEST(ResImageReaders, CursorsKeepTheirHotSpotAndSize) {
  for (std::uint32_t side : {32u, 48u}) {
    Bytes image = iconResource(side, 2);
    // A cursor resource starts with its hot spot, two 16-bit words, in front of the bitmap header.
    Bytes resource = {7, 0, 9, 0};
    resource.insert(resource.end(), image.begin(), image.end());
    std::optional<Bytes> file = res_get_cursor(resource);
    ASSERT_TRUE(file);
    // The hot spot moves into the file's directory entry, so the four bytes in front of the image
    // do not add to the size.
    ASSERT_EQ(file->size(), image.size() + 22);
    // Rows of 48 one-bit pixels take 6 bytes, padded to 8, for 48 colour rows and 48 mask rows.
    EXPECT_EQ(file->size(), side == 32 ? 326u : 22u + 40 + 8 + 2 * 48 * 8);
    std::optional<EdImageFile> read = edicon_GetCursorFromFile(*file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->hotSpotX, 7);
    EXPECT_EQ(read->hotSpotY, 9);
    EXPECT_EQ(read->width, side);
  }
  // The shortest possible start is 4 bytes of hot spot and a 40-byte header, one byte more than
  // this.
  EXPECT_FALSE(res_get_cursor(Bytes(43, 0)));
}

// Builds the 40-byte header of an 8 x 8 bitmap with one plane; the fields not given by the caller
// stay 0.
Bytes bitmapHeader(std::uint16_t bitCount, std::uint32_t coloursUsed, std::uint32_t imageSize,
                   std::uint32_t compression = 0) {
  Bytes h(40, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 8);
  put32(8, 8);
  h[12] = 1;
  h[14] = static_cast<std::uint8_t>(bitCount);
  put32(16, compression);
  put32(20, imageSize);
  put32(32, coloursUsed);
  return h;
}

TEST(ResImageReaders, BitmapsGetTheirFileHeader) {
  struct BitmapCase {
    const char* what;
    Bytes header;
    std::uint32_t tableBytes;
    std::uint32_t bitsOffset;
  };
  // The pixel offset is 14 + 40 plus the table. Sixteen colours give 54 + 64 = 118; three used
  // colours, or three 4-byte masks, give 54 + 12 = 66.
  const BitmapCase cases[] = {
      {"4 bits, all colours", bitmapHeader(4, 0, 512), 64, 118},
      {"8 bits, 3 colours used", bitmapHeader(8, 3, 64), 12, 66},
      {"24 bits: no colour table", bitmapHeader(24, 0, 192), 0, 54},
      {"32 bits with bit fields: three masks", bitmapHeader(32, 0, 256, 3), 12, 66},
      {"4 bits, image size 0", bitmapHeader(4, 0, 0), 64, 118},
  };
  for (const BitmapCase& c : cases) {
    Bytes resource = c.header;
    resource.resize(40 + c.tableBytes + 512, 0);
    std::optional<Bytes> file = res_get_bitmap(resource);
    ASSERT_TRUE(file) << c.what;
    EXPECT_EQ((*file)[0], 'B');
    EXPECT_EQ((*file)[1], 'M');
    // The file size comes from the length of the resource, so an image size of 0 or one smaller
    // than the 512 bytes supplied here makes no difference.
    EXPECT_EQ(u32At(*file, 2), 14u + resource.size()) << c.what;
    EXPECT_EQ(u32At(*file, 10), c.bitsOffset) << c.what;
    EXPECT_EQ(Bytes(file->begin() + 14, file->end()), resource);
  }
  // A header that gives its own size as 12 is the older, shorter form, which is refused.
  Bytes core(12, 0);
  core[0] = 12;
  EXPECT_FALSE(res_get_bitmap(core));
  EXPECT_FALSE(res_get_bitmap(Bytes(20, 0)));
  Bytes lying = bitmapHeader(8, 200, 0);
  // The header claims 200 colours, 800 bytes, but only 796 follow it.
  lying.resize(40 + 4 * 199);
  EXPECT_FALSE(res_get_bitmap(lying)); // the colour table reaches past the resource
}

} // namespace
} // namespace cvx::rtool
