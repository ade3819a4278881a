// The NB09 line walk over hand-laid buffers: the lines of tables whose first address lies in a
// unit, the file announced once at its first delivered table, and damaged buffers (every
// truncation, a wrong directory header, wild offsets) delivering only what lies inside.
#include "cvxdebug/core/lineData.h"

#include <gtest/gtest.h>

namespace cvx::debug {
namespace {

constexpr std::uint32_t codeStart = 0x00401000;

struct recordedLine {
  std::uint32_t file, unitOffset;
  std::uint16_t line;
  std::uint32_t address;
  bool operator==(const recordedLine&) const = default;
};

class recordingSink : public lineSink {
public:
  std::uint32_t fileByName(const std::u16string& name) override {
    files.push_back(name);
    return 100 + static_cast<std::uint32_t>(files.size());
  }
  void addLine(std::uint32_t file, std::uint32_t unitOffset, std::uint16_t line,
               std::uint32_t address) override {
    lines.push_back({file, unitOffset, line, address});
  }
  std::vector<std::u16string> files;
  std::vector<recordedLine> lines;
};

class bufferWriter {
public:
  void u16(std::uint16_t v) { bytes.push_back(std::uint8_t(v)), bytes.push_back(std::uint8_t(v >> 8)); }
  void u32(std::uint32_t v) { u16(std::uint16_t(v)), u16(std::uint16_t(v >> 16)); }
  void text(const std::string& s) {
    bytes.push_back(std::uint8_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  std::vector<std::uint8_t> bytes;
};

// One source module with one file "src\a.cvx" of two line tables: {firstOffsets lines 3, 4}
// and {secondOffset line 9}. The directory has an entry of another kind first.
std::vector<std::uint8_t> layLines(std::uint32_t firstOffset, std::uint32_t secondOffset,
                                   std::uint16_t headerSize = 16) {
  bufferWriter w;
  w.bytes = {'N', 'B', '0', '9'};
  w.u32(8);          // directory
  w.u16(headerSize); // 8: header size
  w.u16(12);
  w.u32(2);                                    // entry count
  w.u32(0), w.u32(0);                          // to 24
  w.u16(0x120), w.u16(1), w.u32(0), w.u32(0);  // 24: another kind
  w.u16(0x127), w.u16(1), w.u32(48), w.u32(0); // 36: source module at 48
  w.u16(1), w.u16(1), w.u32(8);                // 48: one file at module + 8
  w.u16(2), w.u16(0), w.u32(48), w.u32(64);    // 56: two tables at module + 48, + 64
  w.u32(0), w.u32(0), w.u32(0), w.u32(0);
  w.text("src\\a.cvx"); // 84..93
  w.bytes.resize(96);
  w.u16(1), w.u16(2), w.u32(firstOffset), w.u32(firstOffset + 4), w.u16(3), w.u16(4); // 96
  w.u16(1), w.u16(1), w.u32(secondOffset), w.u16(9);                                  // 112
  return w.bytes;
}

const std::vector<unitRange> units = {{u"a", 0x401000, 0x40101F}, {u"b", 0x401040, 0x40105F}};

TEST(LineData, TablesInUnitsAreDelivered) {
  recordingSink sink;
  walkLineData(layLines(0x10, 0x100), codeStart, units, sink);
  EXPECT_EQ(sink.files, std::vector<std::u16string>{u"src\\a.cvx"});
  EXPECT_EQ(sink.lines, (std::vector<recordedLine>{{101, 0x10, 3, 0x401010}, {101, 0x14, 4, 0x401014}}));

  // The first table lies in no unit: skipped, the file announced at the second.
  recordingSink second;
  walkLineData(layLines(0x30, 0x44), codeStart, units, second);
  EXPECT_EQ(second.files.size(), 1u);
  EXPECT_EQ(second.lines, (std::vector<recordedLine>{{101, 0x4, 9, 0x401044}}));

  recordingSink none;
  walkLineData(layLines(0x100, 0x200), codeStart, units, none);
  EXPECT_TRUE(none.files.empty());
  walkLineData(layLines(0x10, 0x100), codeStart, {}, none);
  walkLineData(layLines(0x10, 0x100, 20), codeStart, units, none);
  EXPECT_TRUE(none.files.empty());
  EXPECT_TRUE(none.lines.empty());
}

TEST(LineData, DamagedBuffersDeliverOnlyWhatLiesInside) {
  const std::vector<std::uint8_t> full = layLines(0x10, 0x44);
  recordingSink all;
  walkLineData(full, codeStart, units, all);
  ASSERT_EQ(all.lines.size(), 3u);
  EXPECT_EQ(all.files.size(), 1u); // two delivered tables of one file entry announce it once
  for (std::size_t length = 0; length < full.size(); ++length) {
    recordingSink sink;
    walkLineData(std::vector<std::uint8_t>(full.begin(), full.begin() + length), codeStart, units, sink);
    ASSERT_LE(sink.lines.size(), all.lines.size()) << length;
    for (std::size_t i = 0; i < sink.lines.size(); ++i) EXPECT_EQ(sink.lines[i], all.lines[i]) << length;
  }
  struct wild {
    std::size_t at;
    std::uint32_t value;
  };
  const wild patches[] = {{4, 0xFFFFFFF0}, {12, 0xFFFFFFFF}, {40, 0x7FFFFFFF}, {52, 0xFFFFFFFC},
                          {56, 0xFFFF},    {60, 0xFFFFFFF8}, {84, 0xFF},       {98, 0xFFFF}};
  for (const wild& p : patches) {
    std::vector<std::uint8_t> damaged = full;
    for (int i = 0; i < 4 && p.at + i < damaged.size(); ++i)
      damaged[p.at + i] = std::uint8_t(p.value >> (8 * i));
    recordingSink sink;
    walkLineData(damaged, codeStart, units, sink);
    EXPECT_LE(sink.lines.size(), all.lines.size()) << p.at;
  }
}

} // namespace
} // namespace cvx::debug
