// The module-header scan over hand-laid images: sections and their addresses, the CVXDBG units
// (bare names, the records that end or are skipped), the CVXMAP mark, the ".zbldeb " buffer,
// bad headers and unreadable memory; and finding the unit of an address.
#include "cvxdebug/core/moduleImage.h"

#include <gtest/gtest.h>
#include <map>

namespace cvx::debug {
namespace {

constexpr std::uint32_t imageBase = 0x00400000;

class fakeImageMemory : public imageMemory {
public:
  void put(std::uint32_t address, const std::vector<std::uint8_t>& data) {
    for (std::size_t i = 0; i < data.size(); ++i) bytes[address + static_cast<std::uint32_t>(i)] = data[i];
  }
  void put32(std::uint32_t address, std::uint32_t value) {
    put(address, {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                  std::uint8_t(value >> 24)});
  }
  void put16(std::uint32_t address, std::uint16_t value) {
    put(address, {std::uint8_t(value), std::uint8_t(value >> 8)});
  }
  void putWide(std::uint32_t address, const std::u16string& text) {
    for (char16_t c : text) put16(address, c), address += 2;
    put16(address, 0);
  }
  void forget(std::uint32_t address) { bytes.erase(address); }
  bool read(std::uint32_t address, std::uint8_t* out, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      auto found = bytes.find(address + static_cast<std::uint32_t>(i));
      if (found == bytes.end()) return false;
      out[i] = found->second;
    }
    return true;
  }

private:
  std::map<std::uint32_t, std::uint8_t> bytes;
};

struct section {
  std::string name;
  std::uint32_t virtualAddress, rawSize;
};

struct unitRecord {
  std::int16_t size, version;
  std::uint32_t first, length;
  std::u16string fileName;
};

// An image at imageBase: sound headers (PE signature at peOffset, a full optional header, 4096-byte
// section alignment, 1024 bytes of headers, a debug directory of one entry), the sections given,
// every section's bytes readable and zero, and the CVXDBG records in the section named cvxdbg in
// any case.
fakeImageMemory layImage(const std::vector<section>& sections, const std::vector<unitRecord>& units = {},
                         std::int32_t peOffset = 0x80) {
  fakeImageMemory image;
  image.put(imageBase, std::vector<std::uint8_t>(0x400, 0));
  image.put32(imageBase + 60, static_cast<std::uint32_t>(peOffset));
  // The headers lie where the signature offset says, so that only its check can refuse them.
  std::uint32_t pe = imageBase + static_cast<std::uint32_t>(peOffset > 0 ? peOffset : 0x80);
  image.put(imageBase, {'M', 'Z'});
  image.put(pe, {'P', 'E', 0, 0});
  image.put16(pe + 4, 0x014C); // i386
  image.put16(pe + 4 + 2, static_cast<std::uint16_t>(sections.size()));
  image.put16(pe + 4 + 16, 224);      // the optional header's size
  image.put16(pe + 24, 0x010B);       // PE32
  image.put32(pe + 24 + 32, 0x1000);  // the section alignment
  image.put32(pe + 24 + 56, 0x10000); // the size of image
  image.put32(pe + 24 + 60, 0x400);   // the size of headers
  image.put32(pe + 24 + 92, 16);      // data directories
  image.put32(pe + 24 + 144, 0x5000);
  image.put32(pe + 24 + 148, 28);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::uint32_t header = pe + 248 + static_cast<std::uint32_t>(i * 40);
    std::vector<std::uint8_t> name(sections[i].name.begin(), sections[i].name.end());
    image.put(header, name);
    image.put32(header + 12, sections[i].virtualAddress);
    image.put32(header + 16, sections[i].rawSize);
    image.put(imageBase + sections[i].virtualAddress, std::vector<std::uint8_t>(sections[i].rawSize, 0));
    if (sections[i].name == "CVXDBG" || sections[i].name == "cvxdbg") {
      std::uint32_t record = imageBase + sections[i].virtualAddress, names = imageBase + 0x8000;
      for (const unitRecord& unit : units) {
        image.put16(record, static_cast<std::uint16_t>(unit.size));
        image.put16(record + 2, static_cast<std::uint16_t>(unit.version));
        image.put32(record + 4, unit.first);
        image.put32(record + 8, unit.length);
        image.put32(record + 12, names);
        image.putWide(names, unit.fileName);
        names += 0x200;
        record += 16;
      }
    }
  }
  return image;
}

const std::vector<section> standardSections = {
    {".text", 0x1000, 0x200}, {"cvxdbg", 0x2000, 0x40}, {"CVXMAP", 0x3000, 0x10}, {".ZBLDEB ", 0x4000, 0x40}};

std::vector<std::u16string> unitNames(const imageScan& scan) {
  std::vector<std::u16string> names;
  for (const unitRange& unit : scan.units) names.push_back(unit.name);
  return names;
}

TEST(ModuleImage, SectionsUnitsAndLineData) {
  fakeImageMemory image = layImage(standardSections, {{16, 7000, 0x401000, 0x20, u"C:\\work\\src\\main.cvx"},
                                                      {16, 7001, 0x401020, 0x10, u"plain"}});
  image.put(imageBase + 0x4000 + 28, {'N', 'B', '0', '9'});
  imageScan scan = scanImage(image, imageBase);
  EXPECT_EQ(scan.error, 0);
  EXPECT_EQ(scan.sectionCount, 4);
  EXPECT_EQ(scan.sectionAddresses, (std::vector<std::uint32_t>{0x401000, 0x402000, 0x403000, 0x404000}));
  EXPECT_TRUE(scan.hasCvxMap);
  ASSERT_EQ(scan.units.size(), 2u);
  EXPECT_EQ(scan.units[0].name, u"main");
  EXPECT_EQ(scan.units[0].first, 0x401000u);
  EXPECT_EQ(scan.units[0].last, 0x40101Fu);
  EXPECT_EQ(scan.units[1].name, u"plain");
  ASSERT_EQ(scan.debugBuffers.size(), 1u);
  ASSERT_EQ(scan.debugBuffers[0].size(), 0x40u); // raw size, the tail beyond the section zero
  EXPECT_EQ(std::string(scan.debugBuffers[0].begin(), scan.debugBuffers[0].begin() + 4), "NB09");
}

TEST(ModuleImage, RecordsThatEndOrAreSkipped) {
  struct unitCase {
    const char* title;
    std::vector<unitRecord> records;
    std::vector<std::u16string> names;
  };
  const unitCase cases[] = {
      {"version 6999 first", {{16, 6999, 0x401000, 0x10, u"a"}, {16, 7000, 0x401010, 0x10, u"b"}}, {}},
      {"older version ends", {{16, 7000, 0x401000, 0x10, u"a"}, {16, 6999, 0x401010, 0x10, u"b"}}, {u"a"}},
      {"length 0 skipped", {{16, 7000, 0x401000, 0, u"a"}, {16, 7000, 0x401010, 0x10, u"b"}}, {u"b"}},
      {"address 0 skipped", {{16, 7000, 0, 0x10, u"a"}, {16, 7000, 0x401010, 0x10, u"b"}}, {u"b"}},
      {"record size 20 ends", {{16, 7000, 0x401000, 0x10, u"a"}, {20, 7000, 0x401010, 0x10, u"b"}}, {u"a"}},
      {"names",
       {{16, 7000, 0x401000, 0x10, u"d:\\x\\y\\z.tar.cvx"}, {16, 7000, 0x401010, 0x10, u".hidden"}},
       {u"z.tar", u""}},
  };
  for (const unitCase& c : cases) {
    fakeImageMemory image = layImage(standardSections, c.records);
    EXPECT_EQ(unitNames(scanImage(image, imageBase)), c.names) << c.title;
  }
}

TEST(ModuleImage, BadHeadersAndUnreadableMemoryEndTheScan) {
  const std::vector<unitRecord> oneUnit = {{16, 7000, 0x401000, 0x10, u"a"}};
  fakeImageMemory twoSections = layImage({{".text", 0x1000, 0x200}, {"CVXDBG", 0x2000, 0x10}}, oneUnit);
  imageScan scan = scanImage(twoSections, imageBase);
  EXPECT_EQ(scan.error, badImageHeaders);
  EXPECT_TRUE(scan.units.empty());
  EXPECT_EQ(scan.sectionCount, 0);

  fakeImageMemory lowSignature = layImage(standardSections, oneUnit, 64);
  EXPECT_EQ(scanImage(lowSignature, imageBase).error, badImageHeaders);
  fakeImageMemory negativeSignature = layImage(standardSections, oneUnit, -8);
  EXPECT_EQ(scanImage(negativeSignature, imageBase).error, badImageHeaders);

  // A debug directory larger than the image would ask for a slot per entry it claims.
  for (std::uint32_t size : {0x10020u, 0xFFFFFFFCu}) {
    fakeImageMemory bigDirectory = layImage(standardSections, oneUnit);
    bigDirectory.put32(imageBase + 0x80 + 24 + 148, size);
    EXPECT_EQ(scanImage(bigDirectory, imageBase).error, badImageHeaders) << size;
  }

  fakeImageMemory nothing;
  EXPECT_EQ(scanImage(nothing, imageBase).error, unreadableImage);

  // The ".zbldeb " section is unreadable after the units and the mark were found: they stay,
  // the sections and buffers go.
  fakeImageMemory hole = layImage(standardSections, oneUnit);
  hole.forget(imageBase + 0x4000 + 40);
  scan = scanImage(hole, imageBase);
  EXPECT_EQ(scan.error, unreadableImage);
  EXPECT_EQ(unitNames(scan), std::vector<std::u16string>{u"a"});
  EXPECT_TRUE(scan.hasCvxMap);
  EXPECT_TRUE(scan.sectionAddresses.empty());
  EXPECT_TRUE(scan.debugBuffers.empty());

  // A ".zbldeb " section no longer than its directory entry carries no data; one with a raw size
  // beyond the size of image makes the headers bad.
  fakeImageMemory shortLines =
      layImage({{".text", 0x1000, 0x200}, {"CVXMAP", 0x3000, 0x10}, {".zbldeb ", 0x4000, 20}});
  scan = scanImage(shortLines, imageBase);
  EXPECT_EQ(scan.error, 0);
  ASSERT_EQ(scan.debugBuffers.size(), 1u);
  EXPECT_TRUE(scan.debugBuffers[0].empty());
  fakeImageMemory huge =
      layImage({{".text", 0x1000, 0x200}, {"CVXMAP", 0x3000, 0x10}, {".zbldeb ", 0x4000, 0x40}});
  huge.put32(imageBase + 0x80 + 248 + 2 * 40 + 16, 0xFFFFFFF0);
  EXPECT_EQ(scanImage(huge, imageBase).error, badImageHeaders) << "a section beyond the size of image";
}

TEST(ModuleImage, UnitOfAnAddress) {
  const std::vector<unitRange> units = {
      {u"a", 0x1000, 0x100F}, {u"b", 0x1020, 0x102F}, {u"c", 0x1030, 0x10FF}};
  struct lookUp {
    std::uint32_t address;
    std::optional<std::size_t> unit;
  };
  const lookUp cases[] = {{0x0FFF, {}}, {0x1000, 0}, {0x100F, 0}, {0x1010, {}}, {0x1020, 1},
                          {0x102F, 1},  {0x1030, 2}, {0x10FF, 2}, {0x1100, {}}, {0xFFFFFFFF, {}}};
  for (const lookUp& c : cases) EXPECT_EQ(findUnit(units, c.address), c.unit) << std::hex << c.address;
  EXPECT_EQ(findUnit({}, 0x1000), std::nullopt);
}

} // namespace
} // namespace cvx::debug
