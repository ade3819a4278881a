// The loader's checks of an image's headers and section table, shared by the loader, the kernel and
// the debugger: a small sound image laid out by hand, one field spoiled at a time with the first
// fault it must give, what a mapped image is spared, and how a reader of mapped memory learns how
// many bytes the headers take.
#include "peFormat/peSections.h"

#include "peFormat/byteFields.h"
#include "peFormat/peLayout.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace cvx::peformat {
namespace {

// "MZ", the signature at 0x80, i386, a full PE32 optional header (entry 0x1010, size of image
// 0x3000, 0x200 bytes of headers, 4096-byte sections), and two sections: ".text" at 0x1000 (0x100
// bytes, raw 0x200 at 0x200) and ".data" at 0x2000 (0x80 bytes, raw 0x200 at 0x400).
constexpr std::size_t pe = 0x80, optional = pe + 24, table = optional + 224;
std::vector<std::uint8_t> soundImage() {
  std::vector<std::uint8_t> b(0x600);
  b[0] = 'M', b[1] = 'Z';
  storeU32(&b[0x3C], pe);
  b[pe] = 'P', b[pe + 1] = 'E';
  storeU16(&b[pe + 4], 0x014C);
  storeU16(&b[pe + 6], 2);
  storeU16(&b[pe + 20], 224);
  storeU16(&b[optional], 0x010B);
  storeU32(&b[optional + 16], 0x1010);
  storeU32(&b[optional + 32], 0x1000);
  storeU32(&b[optional + 56], 0x3000);
  storeU32(&b[optional + 60], 0x200);
  storeU32(&b[optional + 92], 16);
  const std::uint32_t sections[2][4] = {{0x100, 0x1000, 0x200, 0x200}, {0x80, 0x2000, 0x200, 0x400}};
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t field = 0; field < 4; ++field)
      storeU32(&b[table + 40 * i + 8 + 4 * field], sections[i][field]);
  return b;
}
// Offsets of the fields of section header i.
std::size_t virtualSize(std::size_t i) {
  return table + 40 * i + 8;
}
std::size_t virtualAddress(std::size_t i) {
  return table + 40 * i + 12;
}
std::size_t rawSize(std::size_t i) {
  return table + 40 * i + 16;
}
std::size_t rawData(std::size_t i) {
  return table + 40 * i + 20;
}

TEST(PeSections, FirstFaultOfASpoiledImage) {
  using F = peSectionFault;
  struct Case {
    const char* spoil;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    peSectionFault fault;
  };
  const Case cases[] = {
      {"nothing", [](auto&) {}, F::none},
      {"no size of image", [](auto& b) { storeU32(&b[optional + 56], 0); }, F::sizeOfImageOutOfRange},
      {"a size of image over 256 MB", [](auto& b) { storeU32(&b[optional + 56], 0x10000001); },
       F::sizeOfImageOutOfRange},
      {"headers larger than the image", [](auto& b) { storeU32(&b[optional + 60], 0x3001); },
       F::headersDoNotFit},
      {"headers larger than the file", [](auto& b) { storeU32(&b[optional + 60], 0x601); },
       F::headersDoNotFit},
      {"17 directories", [](auto& b) { storeU32(&b[optional + 92], 17); }, F::directoriesDoNotFit},
      {"directories past the optional header's size",
       [](auto& b) {
         storeU16(&b[pe + 20], 96 + 8 * 15);
         storeU32(&b[optional + 92], 16);
       },
       F::directoriesDoNotFit},
      {"the entry at the end of the image", [](auto& b) { storeU32(&b[optional + 16], 0x3000); },
       F::entryOutsideImage},
      {"a section table past the file", [](auto& b) { storeU16(&b[pe + 6], 40); }, F::sectionTableTruncated},
      {"an alignment of 0", [](auto& b) { storeU32(&b[optional + 32], 0); }, F::alignmentNotPowerOfTwo},
      {"an alignment of 0x1800", [](auto& b) { storeU32(&b[optional + 32], 0x1800); },
       F::alignmentNotPowerOfTwo},
      {"a section past the image", [](auto& b) { storeU32(&b[virtualSize(1)], 0x1001); },
       F::sectionOutsideImage},
      {"raw data past the image", [](auto& b) { storeU32(&b[rawSize(1)], 0x1001); }, F::sectionOutsideImage},
      {"raw data past the file", [](auto& b) { storeU32(&b[rawData(1)], 0x401); }, F::sectionDataOutsideFile},
      {"a section off the alignment", [](auto& b) { storeU32(&b[virtualAddress(1)], 0x2800); },
       F::sectionNotAligned},
      {"a section over the headers",
       [](auto& b) {
         storeU32(&b[optional + 32], 0x100);
         storeU32(&b[virtualAddress(0)], 0x100);
       },
       F::sectionOverHeaders},
      {"a section over the one before, by its raw size",
       [](auto& b) {
         storeU32(&b[optional + 32], 0x100);
         storeU32(&b[virtualAddress(1)], 0x1100);
       },
       F::sectionOverPrevious},
      {"sections out of order",
       [](auto& b) {
         storeU32(&b[virtualAddress(0)], 0x2000);
         storeU32(&b[virtualAddress(1)], 0x1000);
       },
       F::sectionOverPrevious},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = soundImage();
    c.apply(image);
    PeHeaders headers;
    ASSERT_EQ(readPeHeaders(image, headers), peHeaderFault::none) << c.spoil;
    EXPECT_EQ(checkPeSections(image, headers, peImageForm::file), c.fault) << c.spoil;
  }
}

TEST(PeSections, AMappedImageKeepsNoRawDataButItsHeaders) {
  std::vector<std::uint8_t> image = soundImage();
  storeU32(&image[rawData(1)], 0x10000);
  image.resize(0x200); // the headers only
  PeHeaders headers;
  EXPECT_STREQ(readPeImage(image, headers, peImageForm::file), "a section's data lies outside the file");
  EXPECT_EQ(readPeImage(image, headers, peImageForm::mapped), nullptr);
  EXPECT_EQ(headers.file.sectionCount, 2);
  image.resize(0x1FF);
  EXPECT_STREQ(readPeImage(image, headers, peImageForm::mapped), "the headers do not fit");
  image[1] = 'X';
  EXPECT_STREQ(readPeImage(image, headers, peImageForm::mapped), "not an executable image");
}

TEST(PeSections, AReaderOfMappedMemoryGrowsItsViewToTheHeaders) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    std::vector<std::uint64_t> views; // the sizes asked for, from nothing
  };
  const Case cases[] = {
      {"a sound image: DOS header, file header, optional header, size of headers",
       [](auto&) {},
       {0x40, optional, table, 0x200}},
      {"a section table beyond the size of headers",
       [](auto& b) { storeU32(&b[optional + 60], 0x100); },
       {0x40, optional, table, table + 80}},
      {"an optional header shorter than its fixed part",
       [](auto& b) { storeU16(&b[pe + 20], 10); },
       {0x40, optional, optional + 96, 0x200}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = soundImage();
    c.apply(image);
    std::vector<std::uint64_t> views;
    std::uint64_t have = 0, wanted = 0;
    while ((wanted = peHeaderBytesWanted(std::span(image).first(have))) > have && views.size() < 10)
      views.push_back(have = wanted);
    EXPECT_EQ(views, c.views) << c.what;
  }
}

} // namespace
} // namespace cvx::peformat
