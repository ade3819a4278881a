// The checks of an image's headers: a minimal sound image (bytes laid out by hand) and, one field
// spoiled at a time, the first fault each spoil must give.
#include "peFormat/peHeaders.h"

#include "peFormat/peLayout.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace cvx::peformat {
namespace {

// Builds image headers in memory and checks how they are read. put16 and put32 store little-endian
// fields and do not grow the vector, so it must already reach past the field. soundImage uses them
// to lay out headers that readPeHeaders accepts; the tests then alter such an image and read it
// into a PeHeaders, whose directory() looks up entries in the same bytes. The last two tests need
// no image and compare single records with their expected bytes.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// "MZ", PE header at 0x80, i386, 2 sections, a 224-byte PE32 optional header with entry 0x1010,
// base 0x400000, size of image 0x3000, headers 0x200, 16 directories (resources at 0x2000, 0x40).
constexpr std::size_t pe = 0x80, optional = pe + 24;
// The vector starts zeroed and what is not written here stays zero, including the two section
// headers from 0x178 to 0x1C8; readPeHeaders must accept the image all the same.
std::vector<std::uint8_t> soundImage() {
  std::vector<std::uint8_t> b(0x200);
  b[0] = 'M', b[1] = 'Z';
  put32(b, 0x3C, pe);
  // The signature is four bytes; its two closing zeros come from the vector's fill.
  b[pe] = 'P', b[pe + 1] = 'E';
  put16(b, pe + 4, 0x014C);
  put16(b, pe + 6, 2);
  // 224 is 96 fixed bytes plus 16 directories of 8 bytes, in step with the count written at
  // optional + 92.
  put16(b, pe + 20, 224);
  put16(b, pe + 22, 0x010E);
  put16(b, optional, 0x010B);
  put32(b, optional + 16, 0x1010);
  put32(b, optional + 28, 0x400000);
  put32(b, optional + 56, 0x3000);
  put32(b, optional + 60, 0x200);
  put32(b, optional + 92, 16);
  // Directory i has its address at 96 + 8 * i and its size four bytes on: 112 and 116 for index 2.
  put32(b, optional + 96 + 2 * 8, 0x2000);
  put32(b, optional + 100 + 2 * 8, 0x40);
  return b;
}

TEST(PeHeaders, SoundImage) {
  std::vector<std::uint8_t> image = soundImage();
  PeHeaders headers;
  ASSERT_EQ(readPeHeaders(image, headers), peHeaderFault::none);
  EXPECT_EQ(headers.file.sectionCount, 2);
  EXPECT_EQ(headers.file.flags, 0x010E);
  EXPECT_EQ(headers.optionalHeader, optional);
  EXPECT_EQ(headers.sectionTable, optional + 224);
  EXPECT_EQ(headers.optional.entry, 0x1010u);
  EXPECT_EQ(headers.optional.imageBase, 0x400000u);
  EXPECT_EQ(headers.optional.sizeOfImage, 0x3000u);
  EXPECT_EQ(headers.optional.sizeOfHeaders, 0x200u);
  EXPECT_EQ(headers.optional.directoryCount, 16u);
  std::uint32_t address = 0, size = 0;
  ASSERT_TRUE(headers.directory(image, directoryIndex::resources, address, size));
  EXPECT_EQ(address, 0x2000u);
  EXPECT_EQ(size, 0x40u);
  // With 16 directories stated, indexes run from 0 to 15, so 16 is the first one outside.
  EXPECT_FALSE(headers.directory(image, 16, address, size));
}

// The faults follow the order of the checks: DOS header, PE signature, machine, optional header.
// The pointer 0xFFFFFFF0 also covers overflow: adding the 24 bytes of signature and file header in
// 32 bits would wrap to 8 and seem to fit.
TEST(PeHeaders, FirstFaultOfASpoiledImage) {
  struct Case {
    const char* spoil;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    peHeaderFault fault;
  };
  // Several sizes sit one byte below a limit: 0x3F against 0x40, 23 against 24, 95 against 96.
  // Cutting at optional + 200 keeps the fixed 96 bytes but not the 224 the file header states.
  const Case cases[] = {
      {"shorter than a DOS header", [](auto& b) { b.resize(0x3F); }, peHeaderFault::notExecutable},
      {"no MZ", [](auto& b) { b[1] = 'X'; }, peHeaderFault::notExecutable},
      {"pointer past the end", [](auto& b) { put32(b, 0x3C, 0xFFFFFFF0); }, peHeaderFault::notPe},
      {"no room for the file header", [](auto& b) { b.resize(pe + 23); }, peHeaderFault::notPe},
      {"no signature", [](auto& b) { b[pe + 2] = 1; }, peHeaderFault::notPe},
      {"another machine", [](auto& b) { put16(b, pe + 4, 0x8664); }, peHeaderFault::notI386},
      {"optional header too short", [](auto& b) { put16(b, pe + 20, 95); }, peHeaderFault::notPe32},
      {"optional header truncated", [](auto& b) { b.resize(optional + 200); }, peHeaderFault::notPe32},
      {"PE32+ magic", [](auto& b) { put16(b, optional, 0x020B); }, peHeaderFault::notPe32},
      {"machine checked before the magic",
       [](auto& b) {
         // Both fields are wrong at once, which makes the order of the two checks visible.
         put16(b, pe + 4, 0);
         put16(b, optional, 0);
       },
       peHeaderFault::notI386},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = soundImage();
    c.apply(image);
    PeHeaders headers;
    EXPECT_EQ(readPeHeaders(image, headers), c.fault) << c.spoil;
  }
}

// EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare pointers.
TEST(PeHeaders, FaultTextsAreTheReadersMessages) {
  EXPECT_STREQ(peHeaderFaultText(peHeaderFault::notExecutable), "not an executable image");
  EXPECT_STREQ(peHeaderFaultText(peHeaderFault::notPe), "not a PE image");
  EXPECT_STREQ(peHeaderFaultText(peHeaderFault::notI386), "not an i386 image");
  EXPECT_STREQ(peHeaderFaultText(peHeaderFault::notPe32),
               "the optional header is not that of a 32-bit image");
}

// A directory is present when its index is below the stated count and its eight bytes lie within
// the stated optional header; each half of the test breaks one condition. The imports entry is all
// zeros and still counts as present.
TEST(PeHeaders, DirectoriesBeyondTheStatedCountOrTheOptionalHeaderAreAbsent) {
  std::vector<std::uint8_t> image = soundImage();
  put32(image, optional + 92, 2); // resources (index 2) not stated
  PeHeaders headers;
  ASSERT_EQ(readPeHeaders(image, headers), peHeaderFault::none);
  std::uint32_t address = 0, size = 0;
  EXPECT_TRUE(headers.directory(image, directoryIndex::imports, address, size));
  EXPECT_FALSE(headers.directory(image, directoryIndex::resources, address, size));
  put32(image, optional + 92, 16);
  // Gives 116: imports take bytes 104-111 and fit, resources take 112-119 and do not. The 16
  // stated directories no longer fit either, yet readPeHeaders reports no fault for that.
  put16(image, pe + 20, 96 + 2 * 8 + 4); // the resource directory's size word outside the header
  ASSERT_EQ(readPeHeaders(image, headers), peHeaderFault::none);
  EXPECT_TRUE(headers.directory(image, directoryIndex::imports, address, size));
  EXPECT_FALSE(headers.directory(image, directoryIndex::resources, address, size));
}

// The offsets below cover the 96 bytes without a gap, and neighbouring fields differ in value, so
// two swapped neighbours would show.
TEST(PeHeaders, OptionalHeaderFieldsSitAtTheirOffsets) {
  std::vector<std::uint8_t> expected(96);
  put16(expected, 0, 0x010B);
  expected[2] = 7, expected[3] = 1;
  const std::pair<std::size_t, std::uint32_t> words[] = {
      {4, 0x1200},  {8, 0x3400},    {12, 0x100},  {16, 0x1010}, {20, 0x1000}, {24, 0x3000},  {28, 0x400000},
      {32, 0x1000}, {36, 0x200},    {52, 0x55},   {56, 0x9000}, {60, 0x400},  {64, 0xC4EC5}, {72, 0x100000},
      {76, 0x1000}, {80, 0x200000}, {84, 0x2000}, {88, 0x66},   {92, 16}};
  for (auto [at, value] : words) put32(expected, at, value);
  const std::pair<std::size_t, std::uint32_t> halves[] = {{40, 4}, {42, 1}, {44, 2}, {46, 3},
                                                          {48, 5}, {50, 6}, {68, 3}, {70, 0x8140}};
  for (auto [at, value] : halves) put16(expected, at, value);

  // The magic 0x010B is not set here; encode() must supply it.
  OptionalHeader32 h;
  h.linkerMajor = 7, h.linkerMinor = 1;
  h.codeSize = 0x1200, h.initialisedDataSize = 0x3400, h.uninitialisedDataSize = 0x100;
  h.entry = 0x1010, h.codeBase = 0x1000, h.dataBase = 0x3000, h.imageBase = 0x400000;
  h.sectionAlignment = 0x1000, h.fileAlignment = 0x200;
  h.systemMajor = 4, h.systemMinor = 1, h.imageMajor = 2, h.imageMinor = 3, h.subsystemMajor = 5,
  h.subsystemMinor = 6;
  h.reserved = 0x55, h.sizeOfImage = 0x9000, h.sizeOfHeaders = 0x400, h.checkSum = 0xC4EC5;
  h.subsystem = subsystem::console, h.dllFlags = 0x8140;
  h.stackReserve = 0x100000, h.stackCommit = 0x1000, h.heapReserve = 0x200000, h.heapCommit = 0x2000;
  h.loaderFlags = 0x66, h.directoryCount = 16;
  auto encoded = h.encode();
  EXPECT_EQ(std::vector<std::uint8_t>(encoded.begin(), encoded.end()), expected);

  // encode() has just been checked against these bytes, so decoding and encoding again tests
  // decode() on the whole header.
  OptionalHeader32 read = OptionalHeader32::decode(std::span<const std::uint8_t, 96>(expected.data(), 96));
  auto again = read.encode();
  EXPECT_EQ(std::vector<std::uint8_t>(again.begin(), again.end()), expected);
  EXPECT_EQ(read.subsystemMinor, 6);
  EXPECT_EQ(read.heapReserve, 0x200000u);
}

// The data's address in memory and its place in the file are separate words, at bytes 20 and 24.
// They differ here by 0x3400, so a mix-up would show.
TEST(PeHeaders, DebugDirectoryEntry) {
  // A CodeView entry of 0x80 bytes at address 0x5028, file offset 0x1C28.
  const std::vector<std::uint8_t> bytes = {0,    0,    0,    0, 0x44, 0x33, 0x22, 0x11, 0x01, 0,
                                           0x02, 0,    0x02, 0, 0,    0,    0x80, 0,    0,    0,
                                           0x28, 0x50, 0,    0, 0x28, 0x1C, 0,    0};
  DebugDirectoryEntry entry{0, 0x11223344, 1, 2, debugDirectoryEntry::typeCodeView, 0x80, 0x5028, 0x1C28};
  auto encoded = entry.encode();
  EXPECT_EQ(std::vector<std::uint8_t>(encoded.begin(), encoded.end()), bytes);
  DebugDirectoryEntry read = DebugDirectoryEntry::decode(std::span<const std::uint8_t, 28>(bytes.data(), 28));
  EXPECT_EQ(read.timeStamp, 0x11223344u);
  EXPECT_EQ(read.minorVersion, 2);
  EXPECT_EQ(read.type, debugDirectoryEntry::typeCodeView);
  EXPECT_EQ(read.dataSize, 0x80u);
  EXPECT_EQ(read.dataAddress, 0x5028u);
  EXPECT_EQ(read.dataOffset, 0x1C28u);
}

} // namespace
} // namespace cvx::peformat
