// Pictures from the program's bitmap resources: a 4 x 2, 16-colour bitmap written by the resource
// tools and linked into an image that is mapped as the loader maps it, taken unchanged and at a
// given size, from the program's module and from a named one.
#include "programResourcesFixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace cvx::gui::test {
namespace {

using namespace CVX_XGI;

std::vector<std::uint8_t> pictureBytes(long picture) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(picture);
  std::uint32_t sizeWord = 0;
  std::memcpy(&sizeWord, data - 4, 4);
  return {data, data + sizeWord - 4};
}

std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// The colour 0xRRGGBB at (x, y), y counted from the top, of a 24-bit picture.
std::uint32_t colourAt(const std::vector<std::uint8_t>& dib, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t width = wordAt(dib, 4), height = wordAt(dib, 8);
  const std::size_t row = (3 * width + 3) / 4 * 4;
  const std::uint8_t* at = dib.data() + 40 + row * (height - 1 - y) + 3 * x;
  return static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[1]) << 8 | at[0];
}

class PictureResourceExports : public ProgramResourcesTest {};

TEST_F(PictureResourceExports, ABitmapResourceIsThePicturesData) {
  const std::vector<std::uint8_t> dib = pictureBytes(pict_GetFromRes(500));
  // The header, sixteen colours of four bytes, then two rows of four pixels, bottom row first:
  // "0 3 2 1" is 03 21, "1 2 3 0" is 12 30, each padded to four bytes.
  ASSERT_EQ(dib.size(), 40u + 64 + 8);
  EXPECT_EQ(wordAt(dib, 0), 40u);
  EXPECT_EQ(wordAt(dib, 4), 4u);
  EXPECT_EQ(wordAt(dib, 8), 2u);
  EXPECT_EQ(dib[14], 4);
  EXPECT_EQ(std::vector<std::uint8_t>(dib.begin() + 44, dib.begin() + 48),
            (std::vector<std::uint8_t>{0, 0, 0xFF, 0}))
      << "colour 1, red, stored blue first";
  EXPECT_EQ(std::vector<std::uint8_t>(dib.end() - 8, dib.end()),
            (std::vector<std::uint8_t>{0x03, 0x21, 0, 0, 0x12, 0x30, 0, 0}));
  // From the module by name, and with only the low 16 bits of the id taken.
  EXPECT_EQ(pictureBytes(pict_GetFromRes(image.data(), 0x10000 + 500)), dib);
}

TEST_F(PictureResourceExports, ABitmapResourceAtAGivenSize) {
  // Twice as wide and high: every pixel of the resource becomes a square of four.
  const std::vector<std::uint8_t> doubled = pictureBytes(pict_GetFromRes(500, 8, 4, 0));
  EXPECT_EQ(wordAt(doubled, 4), 8u);
  EXPECT_EQ(wordAt(doubled, 8), 4u);
  struct pixelCase {
    std::uint32_t x, y, colour;
  };
  const pixelCase cases[] = {
      {0, 0, 0xFF0000}, {1, 1, 0xFF0000}, // colour 1 at the top left
      {2, 0, 0x00FF00}, {5, 1, 0x0000FF}, // colours 2 and 3 along the top row
      {7, 0, 0x000000}, {0, 3, 0x000000}, // colour 0 at the top right and the bottom left
      {2, 2, 0x0000FF}, {7, 3, 0xFF0000},
  };
  for (const pixelCase& c : cases) EXPECT_EQ(colourAt(doubled, c.x, c.y), c.colour) << c.x << "," << c.y;
  // The given size of 0 keeps the resource's own.
  EXPECT_EQ(wordAt(pictureBytes(pict_GetFromRes(image.data(), 500, 0, 0, 0)), 4), 4u);
  EXPECT_EQ(raisedBy([&] { pict_GetFromRes(501, 8, 4, 0); }).text, u"pict_GetFromRes: Cannot create picture");
  EXPECT_EQ(raisedBy([&] { pict_GetFromRes(501); }).code, 6054);
}

} // namespace
} // namespace cvx::gui::test
