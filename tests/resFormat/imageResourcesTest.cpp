// Resources of a mapped image: a small image laid out by hand (headers, a resource directory
// with a named and a numbered type, two languages of one string block), what the lookup finds in
// it, and the damaged headers and directories that must find nothing.
#include "resFormat/imageResources.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::resformat {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
void putText(Bytes& b, std::size_t at, std::u16string_view text) {
  for (char16_t unit : text) {
    put16(b, at, unit);
    at += 2;
  }
}

constexpr std::size_t rsrc = 0x200;
constexpr std::uint32_t dir = 0x80000000u;

// Headers: "MZ", e_lfanew 0x40, "PE\0\0", the file header at 0x44 (i386, optional header of 224
// bytes), the optional header at 0x58 (magic 0x10B, SizeOfImage 0x1000 at 0x90, 16 directories at 0xB4; the
// resource directory's slot at 0xC8: 0x200, 0x100). The section, offsets from 0x200:
//   0x00 root {named 1, numbered 1}: "MYTYPE" (0xA0) -> 0x20; 6 -> 0x60
//   0x20 {numbered 1}: 7 -> 0x40;   0x40 {numbered 1}: 0x409 -> data entry 0xC0
//   0x60 {numbered 1}: 1 -> 0x80;   0x80 {numbered 2, out of order}: 0x409 -> 0xD0, 0 -> 0xE0
//   0xC0 data {0x300, 4} "abcd"; 0xD0 data {0x310, 8} block "", "en"; 0xE0 data {0x320, 36}
//   block "", "hi" and 14 empty strings.
Bytes handMadeImage() {
  Bytes b(0x1000, 0);
  b[0] = 'M';
  b[1] = 'Z';
  put32(b, 0x3C, 0x40);
  put32(b, 0x40, 0x00004550);
  put16(b, 0x44, 0x14C);
  put16(b, 0x54, 224);
  put16(b, 0x58, 0x10B);
  put32(b, 0x90, 0x1000);
  put32(b, 0xB4, 16);
  put32(b, 0xC8, 0x200);
  put32(b, 0xCC, 0x100);

  put16(b, rsrc + 0x0C, 1);
  put16(b, rsrc + 0x0E, 1);
  put32(b, rsrc + 0x10, dir | 0xA0);
  put32(b, rsrc + 0x14, dir | 0x20);
  put32(b, rsrc + 0x18, 6);
  put32(b, rsrc + 0x1C, dir | 0x60);
  put16(b, rsrc + 0x2E, 1);
  put32(b, rsrc + 0x30, 7);
  put32(b, rsrc + 0x34, dir | 0x40);
  put16(b, rsrc + 0x4E, 1);
  put32(b, rsrc + 0x50, 0x409);
  put32(b, rsrc + 0x54, 0xC0);
  put16(b, rsrc + 0x6E, 1);
  put32(b, rsrc + 0x70, 1);
  put32(b, rsrc + 0x74, dir | 0x80);
  put16(b, rsrc + 0x8E, 2);
  put32(b, rsrc + 0x90, 0x409);
  put32(b, rsrc + 0x94, 0xD0);
  put32(b, rsrc + 0x98, 0);
  put32(b, rsrc + 0x9C, 0xE0);
  put16(b, rsrc + 0xA0, 6);
  putText(b, rsrc + 0xA2, u"MYTYPE");
  put32(b, rsrc + 0xC0, 0x300);
  put32(b, rsrc + 0xC4, 4);
  put32(b, rsrc + 0xD0, 0x310);
  put32(b, rsrc + 0xD4, 8);
  put32(b, rsrc + 0xE0, 0x320);
  put32(b, rsrc + 0xE4, 36);

  putText(b, 0x300, u"\u6261\u6463"); // the bytes "abcd"
  put16(b, 0x312, 2);
  putText(b, 0x314, u"en");
  put16(b, 0x322, 2);
  putText(b, 0x324, u"hi");
  return b;
}

std::string asText(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(ImageResources, FindsNumberedAndNamedResourcesPreferringTheNeutralLanguage) {
  Bytes image = handMadeImage();
  EXPECT_EQ(mappedImageSize(image), 0x1000u);

  auto block = findImageResource(image, ResourceIdentifier::ordinal(6), ResourceIdentifier::ordinal(1));
  ASSERT_TRUE(block);
  EXPECT_EQ(block->data(), image.data() + 0x320);
  EXPECT_EQ(block->size(), 36u);
  EXPECT_EQ(stringOfBlock(*block, 1), u"hi");
  EXPECT_EQ(stringOfBlock(*block, 0), u"");
  EXPECT_EQ(stringOfBlock(*block, 15), u"");
  EXPECT_FALSE(stringOfBlock(*block, 16));

  for (const char16_t* name : {u"MYTYPE", u"mytype", u"MyType"}) {
    auto data = findImageResource(image, ResourceIdentifier::named(name), ResourceIdentifier::ordinal(7));
    ASSERT_TRUE(data);
    EXPECT_EQ(asText(*data), "abcd");
  }
}

TEST(ImageResources, WithoutTheNeutralLanguageTheFirstIsTaken) {
  Bytes image = handMadeImage();
  // The neutral entry becomes 0x40C, after 0x409.
  put32(image, rsrc + 0x98, 0x40C);
  auto block = findImageResource(image, ResourceIdentifier::ordinal(6), ResourceIdentifier::ordinal(1));
  ASSERT_TRUE(block);
  EXPECT_EQ(stringOfBlock(*block, 1), u"en");
  EXPECT_FALSE(stringOfBlock(*block, 2)) << "the 8-byte block ends after its second string";
}

TEST(ImageResources, AbsentResourcesAreNotFound) {
  Bytes image = handMadeImage();
  struct Case {
    ResourceIdentifier type, name;
  } cases[] = {
      {ResourceIdentifier::ordinal(6), ResourceIdentifier::ordinal(2)},
      {ResourceIdentifier::ordinal(5), ResourceIdentifier::ordinal(1)},
      {ResourceIdentifier::named(u"MYTYP"), ResourceIdentifier::ordinal(7)},
      {ResourceIdentifier::named(u"MYTYPE"), ResourceIdentifier::named(u"7")},
      // The named type's name field does not count as an ordinal.
      {ResourceIdentifier::ordinal(0xA0), ResourceIdentifier::ordinal(7)},
  };
  for (const Case& c : cases) EXPECT_FALSE(findImageResource(image, c.type, c.name));
}

TEST(ImageResources, DamagedHeadersAndDirectoriesFindNothing) {
  struct Damage {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } damages[] = {
      {"no MZ", 0, 0},
      {"e_lfanew past the end", 0x3C, 0xFFFFFFF0},
      {"no PE signature", 0x40, 0x00004551},
      {"a PE32+ optional header", 0x58, 0x20B},
      {"two data directories only", 0xB4, 2},
      {"resource directory outside the optional header", 0x54, 116},
      {"resource directory past the image", 0xCC, 0x10000},
      {"resource directory address wraps", 0xC8, 0xFFFFFF00},
      {"root counts more entries than the section holds", rsrc + 0x0E, 0x7FFF},
      {"type entry without a directory", rsrc + 0x1C, 0x60},
      {"type directory outside the section", rsrc + 0x1C, dir | 0xFFF0},
      {"language entry names a directory", rsrc + 0x9C, dir | 0xE0},
      {"data entry outside the section", rsrc + 0x9C, 0xFF8},
      {"data past the image", rsrc + 0xE4, 0xCE1},
      {"data size wraps", rsrc + 0xE4, 0xFFFFFFFF},
      {"data address past the image", rsrc + 0xE0, 0x2000},
  };
  for (const Damage& d : damages) {
    Bytes image = handMadeImage();
    put32(image, d.at, d.value);
    EXPECT_FALSE(findImageResource(image, ResourceIdentifier::ordinal(6), ResourceIdentifier::ordinal(1)))
        << d.what;
  }
  Bytes image = handMadeImage();
  put16(image, rsrc + 0xA0, 0x7FFF); // the type's name runs past the section
  EXPECT_FALSE(
      findImageResource(image, ResourceIdentifier::named(u"MYTYPE"), ResourceIdentifier::ordinal(7)));
  EXPECT_FALSE(mappedImageSize(std::span<const std::uint8_t>(handMadeImage()).first(0x60)));
}

TEST(ImageResources, StringIdsNameTheirBlocks) {
  struct Case {
    std::uint32_t id;
    std::uint16_t block;
    unsigned index;
  } cases[] = {{0, 1, 0}, {15, 1, 15}, {16, 2, 0}, {9001, 563, 9}, {0xFFFF, 0x1000, 15}, {0x10011, 2, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(stringBlockName(c.id), c.block) << c.id;
    EXPECT_EQ(stringIndexInBlock(c.id), c.index) << c.id;
  }
}

} // namespace
} // namespace cvx::resformat
