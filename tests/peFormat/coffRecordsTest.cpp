// The fixed COFF records against bytes worked out by hand from the format's layout: each record
// encoded from known fields and decoded back from the same bytes.
#include "peFormat/coffRecords.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::peformat {
namespace {

// Holds the stored form of the COFF records to byte literals: a test compares encode() and
// decode() with the same literal, so an error made alike in both directions still shows. encode()
// returns arrays whose size depends on the record; asVector copies them into vectors, and one
// EXPECT_EQ then compares length and content. Two more tests run tables of section flag values.
// The tests share no state.
template <std::size_t N> std::vector<std::uint8_t> asVector(const std::array<std::uint8_t, N>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The values differ from one another, so two swapped fields cannot pass. The time stamp shows the
// byte order: 0x12345678 is stored as 78 56 34 12 from byte 4.
TEST(CoffRecords, FileHeaderFieldsSitAtTheirOffsets) {
  const std::vector<std::uint8_t> bytes = {0x4C, 0x01, 0x03, 0x00, 0x78, 0x56, 0x34, 0x12, 0x00, 0x02,
                                           0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x04, 0x01};
  CoffFileHeader header{machineI386, 3, 0x12345678, 0x200, 0x11, 0xE0, 0x0104};
  EXPECT_EQ(asVector(header.encode()), bytes);
  // A span of fixed extent needs a count equal to that extent, otherwise the behaviour is
  // undefined: keep the two 20s equal and within the vector's size.
  CoffFileHeader read = CoffFileHeader::decode(std::span<const std::uint8_t, 20>(bytes.data(), 20));
  EXPECT_EQ(read.machine, machineI386);
  EXPECT_EQ(read.sectionCount, 3);
  EXPECT_EQ(read.timeStamp, 0x12345678u);
  EXPECT_EQ(read.symbolTable, 0x200u);
  EXPECT_EQ(read.symbolCount, 0x11u);
  EXPECT_EQ(read.optionalHeaderSize, 0xE0);
  EXPECT_EQ(read.flags, 0x0104);
}

TEST(CoffRecords, SectionHeaderFieldsSitAtTheirOffsets) {
  const std::vector<std::uint8_t> bytes = {'.',  't',  'e',  'x',  't', 0, 0, 0, // name
                                           0x10, 0x00, 0x00, 0x00,               // virtual size
                                           0x00, 0x10, 0x00, 0x00,               // virtual address
                                           0x00, 0x02, 0x00, 0x00,               // raw size
                                           0x00, 0x04, 0x00, 0x00,               // raw data
                                           0x00, 0x06, 0x00, 0x00,               // relocations
                                           0x00, 0x08, 0x00, 0x00,               // line numbers
                                           0xFF, 0xFF,                           // relocation count
                                           0x02, 0x00,                           // line-number count
                                           0x20, 0x00, 0x50, 0xE1};              // characteristics
  SectionHeader header;
  header.setName(".text");
  header.virtualSize = 0x10;
  header.virtualAddress = 0x1000;
  header.rawSize = 0x200;
  header.rawData = 0x400;
  header.relocations = 0x600;
  header.lineNumbers = 0x800;
  // Both bytes set: the count must come back as 65535, where a signed 16-bit field would give -1.
  header.relocationCount = 0xFFFF;
  header.lineNumberCount = 2;
  header.characteristics = 0xE1500020;
  EXPECT_EQ(asVector(header.encode()), bytes);
  SectionHeader read = SectionHeader::decode(std::span<const std::uint8_t, 40>(bytes.data(), 40));
  EXPECT_EQ(read.shortName(), ".text");
  EXPECT_EQ(read.virtualSize, 0x10u);
  EXPECT_EQ(read.virtualAddress, 0x1000u);
  EXPECT_EQ(read.rawSize, 0x200u);
  EXPECT_EQ(read.rawData, 0x400u);
  EXPECT_EQ(read.relocations, 0x600u);
  EXPECT_EQ(read.lineNumbers, 0x800u);
  EXPECT_EQ(read.relocationCount, 0xFFFF);
  EXPECT_EQ(read.lineNumberCount, 2);
  EXPECT_EQ(read.characteristics, 0xE1500020u);
}

// The name field ends at byte 8, where the virtual size begins. A name that fills it leaves no
// room for a zero, so shortName() has to stop by length.
TEST(CoffRecords, SectionNamesOfEightBytesHaveNoTerminator) {
  SectionHeader header;
  header.setName(".idata$23"); // cut to its first 8 bytes
  auto bytes = header.encode();
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), ".idata$2");
  EXPECT_EQ(header.shortName(), ".idata$2");
}

// The 8-byte name field has two uses: the characters themselves, or four zero bytes followed by a
// 32-bit offset into the string table.
TEST(CoffRecords, SymbolRecordsWithShortAndLongNames) {
  const std::vector<std::uint8_t> shortName = {'_',  'm', 'a', 'i',  'n',  0,    0,    0,    0x34,
                                               0x12, 0,   0,   0xFE, 0xFF, 0x20, 0x00, 0x02, 0x01};
  SymbolRecord record = SymbolRecord::decode(std::span<const std::uint8_t, 18>(shortName.data(), 18));
  EXPECT_FALSE(record.hasLongName());
  EXPECT_EQ(record.shortName(), "_main");
  EXPECT_EQ(record.value, 0x1234u);
  // FE FF reads as 0xFFFE, which is -2 in a signed 16-bit word; real sections count from 1.
  EXPECT_EQ(record.sectionNumber, sectionNumber::debug);
  EXPECT_EQ(record.type, symbolTypeFunction);
  EXPECT_EQ(record.storageClass, storageClass::external);
  EXPECT_EQ(record.auxiliaryCount, 1);
  EXPECT_EQ(asVector(record.encode()), shortName);

  // Bytes 0-3 are zero, so bytes 4-7 hold the offset 0x2A. Section number 1 stands at byte 12,
  // storage class 3 at byte 16.
  const std::vector<std::uint8_t> longName = {0, 0, 0, 0,    0x2A, 0, 0, 0,    0,
                                              0, 0, 0, 0x01, 0x00, 0, 0, 0x03, 0};
  record = SymbolRecord::decode(std::span<const std::uint8_t, 18>(longName.data(), 18));
  EXPECT_TRUE(record.hasLongName());
  EXPECT_EQ(record.longNameOffset(), 0x2Au);
  EXPECT_EQ(record.sectionNumber, 1);
  EXPECT_EQ(record.storageClass, storageClass::staticSymbol);
}

// Two 32-bit words and a 16-bit one make 10 bytes, no multiple of four: the record has no padding,
// so its size must not be taken from a C++ struct with such fields.
TEST(CoffRecords, RelocationRecord) {
  const std::vector<std::uint8_t> bytes = {0x05, 0x01, 0, 0, 0x07, 0, 0, 0, 0x14, 0x00};
  RelocationRecord record{0x105, 7, relocationType::rel32};
  EXPECT_EQ(asVector(record.encode()), bytes);
  RelocationRecord read = RelocationRecord::decode(std::span<const std::uint8_t, 10>(bytes.data(), 10));
  EXPECT_EQ(read.offset, 0x105u);
  EXPECT_EQ(read.symbolIndex, 7u);
  EXPECT_EQ(read.type, relocationType::rel32);
}

// Bits 20-23 hold the power of two plus one: 3 gives 1 << 2 = 4, and 0xE gives 1 << 13 = 8192. The
// values 0 and 0xF stand for no alignment and must give 0, not a shifted number. The low bits 0x20
// and 0x40 must not affect the result.
TEST(CoffRecords, SectionAlignmentFromCharacteristics) {
  struct Case {
    std::uint32_t characteristics, alignment;
  };
  for (Case c : {Case{0x00000020, 0}, Case{0x00100020, 1}, Case{0x00300040, 4}, Case{0x00500020, 16},
                 Case{0x00E00040, 8192}, Case{0x00F00040, 0}})
    EXPECT_EQ(sectionAlignment(c.characteristics), c.alignment) << std::hex << c.characteristics;
}

// alignedTo() is the reverse of sectionAlignment(): 16 is 1 << 4, so it gives 5 in bits 20-23,
// 0x00500000.
TEST(CoffRecords, SectionFlagsOfTheKindsWritten) {
  struct Case {
    std::uint32_t flags, expected;
  };
  using namespace sectionFlags;
  for (Case c :
       {Case{codeSection, 0x60000020}, Case{readOnlyData, 0x40000040}, Case{readWriteData, 0xC0000040},
        Case{zeroedData, 0xC0000080}, Case{alignedTo(1), 0x00100000}, Case{alignedTo(2), 0x00200000},
        Case{alignedTo(4), 0x00300000}, Case{alignedTo(16), 0x00500000}, Case{alignedTo(8192), 0x00E00000},
        Case{readWriteData | comdat | alignedTo(4), 0xC0301040}})
    EXPECT_EQ(c.flags, c.expected) << std::hex << c.expected;
}

// The fields take 15 bytes and three zeros fill the record to 18, the size of a symbol record,
// because auxiliary records stand among the symbols in the same table.
TEST(CoffRecords, SectionAuxiliaryRecord) {
  const std::vector<std::uint8_t> bytes = {0x06, 0,    0,    0,    // length
                                           0x01, 0,                // relocation count
                                           0x02, 0,                // line-number count
                                           0x78, 0x56, 0x34, 0x12, // check sum
                                           0x03, 0,                // associated section
                                           0x05,                   // selection
                                           0,    0,    0};
  // Associative selection ties this section to the one given by the number, here section 3.
  SectionAuxiliaryRecord record{6, 1, 2, 0x12345678, 3, comdatSelection::associative};
  EXPECT_EQ(asVector(record.encode()), bytes);
  SectionAuxiliaryRecord read =
      SectionAuxiliaryRecord::decode(std::span<const std::uint8_t, 18>(bytes.data(), 18));
  EXPECT_EQ(read.length, 6u);
  EXPECT_EQ(read.relocationCount, 1);
  EXPECT_EQ(read.lineNumberCount, 2);
  EXPECT_EQ(read.checkSum, 0x12345678u);
  EXPECT_EQ(read.number, 3);
  EXPECT_EQ(read.selection, comdatSelection::associative);
}

TEST(CoffRecords, ShortImportHeader) {
  // Version 0, i386, time 0x12345678, 14 bytes of names, hint 42, code imported by its name
  // without the prefix (name type 2 in bits 2-4).
  const std::vector<std::uint8_t> bytes = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x4C, 0x01, 0x78, 0x56,
                                           0x34, 0x12, 0x0E, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x08, 0x00};
  // The signature words 0x0000 and 0xFFFF are not among these values; encode() has to write them
  // itself.
  ShortImportHeader header{0, machineI386, 0x12345678, 14, 42, 0x0008};
  EXPECT_EQ(asVector(header.encode()), bytes);
  ShortImportHeader read = ShortImportHeader::decode(std::span<const std::uint8_t, 20>(bytes.data(), 20));
  EXPECT_EQ(read.machine, machineI386);
  EXPECT_EQ(read.timeStamp, 0x12345678u);
  EXPECT_EQ(read.namesSize, 14u);
  EXPECT_EQ(read.ordinalOrHint, 42);
  // The last word, 0x0008, gives (8 >> 2) & 7 = 2; the two bits below it are the import type, 0
  // for code.
  EXPECT_EQ(read.nameType(), importNameType::noPrefix);

  struct Case {
    std::uint8_t first[4];
    bool shortImport;
  };
  // The two signature words both; an object's machine and section count, or one of the two, are not.
  for (Case c : {Case{{0x00, 0x00, 0xFF, 0xFF}, true}, Case{{0x4C, 0x01, 0x02, 0x00}, false},
                 Case{{0x00, 0x00, 0x03, 0x00}, false}, Case{{0x4C, 0x01, 0xFF, 0xFF}, false}}) {
    // Only the first four bytes change. The rest stays that of a short import, so a false answer
    // must come from the signature words.
    std::vector<std::uint8_t> start = bytes;
    std::copy(std::begin(c.first), std::end(c.first), start.begin());
    EXPECT_EQ(ShortImportHeader::startsShortImport(std::span<const std::uint8_t, 20>(start.data(), 20)),
              c.shortImport)
        << int(c.first[0]) << " " << int(c.first[2]);
  }
}

} // namespace
} // namespace cvx::peformat
