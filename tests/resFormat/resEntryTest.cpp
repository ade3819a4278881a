// Entry headers of compiled resource files: bytes written by hand for both forms, what the reader
// makes of them, the refusals of cut and overlong headers, and the writer's bytes.
#include "resFormat/resEntryReader.h"
#include "resFormat/resEntryWriter.h"

#include <gtest/gtest.h>

namespace cvx::resformat {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 32-bit entry: DataSize 3, HeaderSize 36, type 0xFFFF 5, name "AB" (6 bytes, padded to 8),
// DataVersion, MemoryFlags 0x1030, LanguageId 0x0409, Version, Characteristics, data "xyz".
const Bytes wideEntry = {3,   0, 0, 0, 36, 0, 0, 0, 0xFF, 0xFF, 5,    0,    'A',  0,
                         'B', 0, 0, 0, 0,  0, 0, 0, 0,    0,    0x30, 0x10, 0x09, 0x04,
                         0,   0, 0, 0, 0,  0, 0, 0, 'x',  'y',  'z',  0};
// A 16-bit entry: type "T", name 0xFF 7, MemoryFlags 0x30, DataSize 2, data.
const Bytes narrowEntry = {'T', 0, 0xFF, 7, 0, 0x30, 0, 2, 0, 0, 0, 'h', 'i'};

TEST(ResEntryReader, ReadsBothForms) {
  ResEntryHeader wide;
  ASSERT_EQ(readWideEntryHeader(wideEntry, 0, wide), ResHeaderRead::ok);
  EXPECT_EQ(wide.dataSize, 3u);
  EXPECT_EQ(wide.headerSize, 36u);
  EXPECT_FALSE(wide.type.isString);
  EXPECT_EQ(wide.type.number, 5);
  EXPECT_TRUE(wide.name.isString);
  EXPECT_EQ(wide.name.text, u"AB");
  EXPECT_EQ(wide.memoryFlags, 0x1030);
  EXPECT_EQ(wide.language, 0x0409);
  EXPECT_EQ(wide.dataOffset, 36u);
  EXPECT_EQ(wide.nextWideEntry(), 40u);

  ResEntryHeader narrow;
  ASSERT_EQ(readNarrowEntryHeader(narrowEntry, 0, narrow), ResHeaderRead::ok);
  EXPECT_EQ(narrow.type.text, u"T");
  EXPECT_EQ(narrow.name.number, 7);
  EXPECT_EQ(narrow.memoryFlags, 0x30);
  EXPECT_EQ(narrow.dataSize, 2u);
  EXPECT_EQ(narrow.dataOffset, 11u);
}

TEST(ResEntryReader, RefusesCutAndOverlongHeaders) {
  for (std::size_t length = 0; length < 36; ++length) {
    ResEntryHeader entry;
    EXPECT_EQ(readWideEntryHeader(Bytes(wideEntry.begin(), wideEntry.begin() + length), 0, entry),
              ResHeaderRead::truncated)
        << length;
  }
  for (std::size_t length = 0; length < 11; ++length) {
    ResEntryHeader entry;
    EXPECT_EQ(readNarrowEntryHeader(Bytes(narrowEntry.begin(), narrowEntry.begin() + length), 0, entry),
              ResHeaderRead::truncated)
        << length;
  }
  ResEntryHeader entry;
  EXPECT_EQ(readWideEntryHeader(wideEntry, 0, entry, 2), ResHeaderRead::ok);
  EXPECT_EQ(readWideEntryHeader(wideEntry, 0, entry, 1), ResHeaderRead::identifierTooLong);
  EXPECT_EQ(readNarrowEntryHeader(narrowEntry, 0, entry, 0), ResHeaderRead::identifierTooLong);
}

TEST(ResEntryReader, KnowsTheLeadEntry) {
  Bytes lead;
  writeLeadEntry(lead);
  const Bytes expected = {0, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0,
                          0, 0, 0, 0, 0,  0, 0, 0, 0,    0,    0, 0, 0,    0,    0, 0};
  EXPECT_EQ(lead, expected);
  EXPECT_TRUE(startsWithLeadEntry(lead));
  lead[0] = 1;
  EXPECT_FALSE(startsWithLeadEntry(lead));
  EXPECT_FALSE(startsWithLeadEntry(Bytes(expected.begin(), expected.begin() + 31)));
}

TEST(ResEntryWriter, WritesTheBytesTheReaderReads) {
  Bytes header;
  writeEntryHeader(header, ResourceIdentifier::ordinal(5), ResourceIdentifier::named(u"AB"), 0x1030, 3);
  header[26] = 0x09, header[27] = 0x04; // the writer leaves the language 0
  EXPECT_EQ(header, Bytes(wideEntry.begin(), wideEntry.begin() + 36));
  // "TYPELIB" with the ordinal name 1: 16 bytes of type text, so HeaderSize 44.
  Bytes typeLibrary;
  writeEntryHeader(typeLibrary, ResourceIdentifier::named(u"TYPELIB"), ResourceIdentifier::ordinal(1), 0x30,
                   8);
  EXPECT_EQ(typeLibrary.size(), 44u);
  EXPECT_EQ(typeLibrary[4], 44);
}

} // namespace
} // namespace cvx::resformat
