// The debug sections of -d, read back by a decoder written here from the formats: "CVXMAP" lists
// the publics of the map file at the same addresses; the CodeView data holds one source-module
// subsection per object with line numbers (the COFF writer's sample, two source files), and an
// object without line numbers (the mingw assembler's, function records with tag index 0) adds
// none.
#include "backendTestSupport.h"
#include "coffSampleObject.h"
#include "cvxcgen/backend/coffWriter.h"
#include "linkerTestSupport.h"

#include <map>
#include <regex>
#include <set>

namespace cvx::link::test {
namespace {

struct SectionHeader {
  std::string name;
  std::uint32_t address, rawSize, rawPointer;
};

std::vector<SectionHeader> sectionsOf(const std::vector<std::uint8_t>& image) {
  std::uint32_t pe = u32At(image, 0x3C);
  std::uint16_t count = u16At(image, pe + 6);
  std::size_t table = pe + 24 + u16At(image, pe + 20);
  std::vector<SectionHeader> sections;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::size_t at = table + 40 * i;
    std::string name(image.begin() + at, image.begin() + at + 8);
    name = name.substr(0, name.find('\0'));
    sections.push_back({name, u32At(image, at + 12), u32At(image, at + 16), u32At(image, at + 20)});
  }
  return sections;
}

const SectionHeader* section(const std::vector<SectionHeader>& sections, const std::string& name) {
  for (const SectionHeader& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

// name -> address from CVXMAP.
std::map<std::string, std::uint32_t> symbolMap(const std::vector<std::uint8_t>& image) {
  auto sections = sectionsOf(image);
  const SectionHeader* map = section(sections, "CVXMAP");
  std::map<std::string, std::uint32_t> result;
  if (!map) return result;
  std::size_t base = map->rawPointer;
  std::uint32_t count = u32At(image, base);
  std::size_t entries = base + u32At(image, base + 8), names = base + u32At(image, base + 12);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t name = names + u32At(image, entries + 8 * i + 4);
    result[std::string(reinterpret_cast<const char*>(&image[name]))] = u32At(image, entries + 8 * i);
  }
  return result;
}

struct SourceLines {
  std::string file;
  std::vector<std::pair<std::uint32_t, std::uint16_t>> lines;  // offset in the code section, line
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges; // first and last byte of code
};

// Every source file of every source-module subsection with its line entries.
std::vector<SourceLines> codeViewLines(const std::vector<std::uint8_t>& image, int* subsections) {
  auto sections = sectionsOf(image);
  const SectionHeader* debug = section(sections, ".zbldeb ");
  std::vector<SourceLines> result;
  *subsections = -1;
  if (!debug) return result;
  std::size_t entry = debug->rawPointer;
  EXPECT_EQ(u32At(image, entry + 12), 2u); // CodeView
  std::size_t base = u32At(image, entry + 24);
  EXPECT_EQ(std::string(image.begin() + base, image.begin() + base + 4), "NB09");
  EXPECT_EQ(std::string(image.begin() + base + 8, image.begin() + base + 20), "Corvex 7.1  ");
  std::size_t directory = base + u32At(image, base + 4);
  EXPECT_EQ(u16At(image, directory), 16);
  EXPECT_EQ(u16At(image, directory + 2), 12);
  std::uint32_t count = u32At(image, directory + 4);
  *subsections = static_cast<int>(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    std::size_t e = directory + 16 + 12 * k;
    EXPECT_EQ(u16At(image, e), 0x0127);
    std::size_t sub = base + u32At(image, e + 4);
    std::uint16_t files = u16At(image, sub);
    // Every code range of the module lies in segment 1, the code section.
    std::uint16_t moduleRanges = u16At(image, sub + 2);
    for (std::uint16_t r = 0; r < moduleRanges; ++r)
      EXPECT_EQ(u16At(image, sub + 4 + 4 * files + 8 * moduleRanges + 2 * r), 1);
    for (std::uint16_t f = 0; f < files; ++f) {
      std::size_t table = sub + u32At(image, sub + 4 + 4 * f);
      std::uint16_t ranges = u16At(image, table);
      std::size_t nameAt = table + 4 + 12 * ranges;
      SourceLines source;
      source.file = std::string(image.begin() + nameAt + 1, image.begin() + nameAt + 1 + image[nameAt]);
      for (std::uint16_t r = 0; r < ranges; ++r)
        source.ranges.emplace_back(u32At(image, table + 4 + 4 * ranges + 8 * r),
                                   u32At(image, table + 8 + 4 * ranges + 8 * r));
      for (std::uint16_t r = 0; r < ranges; ++r) {
        std::size_t lineTable = sub + u32At(image, table + 4 + 4 * r);
        EXPECT_EQ(u16At(image, lineTable), 1);
        std::uint16_t entries = u16At(image, lineTable + 2);
        for (std::uint16_t i = 0; i < entries; ++i)
          source.lines.emplace_back(u32At(image, lineTable + 4 + 4 * i),
                                    u16At(image, lineTable + 4 + 4 * entries + 2 * i));
      }
      result.push_back(source);
    }
  }
  return result;
}

class DebugSectionTest : public LinkerTest {};

TEST_F(DebugSectionTest, SymbolMapMatchesTheMapFile) {
  assemble("a.obj", "  .text\n  .globl _start\n_start:\n  ret\n  .globl _second\n_second: ret\n"
                    "  .data\n  .globl _value\n_value: .long 3\n  .globl $skipped\n$skipped: .long 4\n");
  LinkRun r = link({"-TP", "-d", "-M", "-E_start", "a.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  auto bytes = readFile("out.map");
  std::string map(bytes.begin(), bytes.end());
  std::map<std::string, std::uint32_t> fromMapFile;
  std::regex publicLine("\\d\\d:([0-9A-F]{8}) (\\S+) ");
  for (std::sregex_iterator it(map.begin(), map.end(), publicLine), end; it != end; ++it)
    fromMapFile[(*it)[2]] = static_cast<std::uint32_t>(std::stoul((*it)[1], nullptr, 16));
  fromMapFile.erase("$skipped");
  EXPECT_EQ(fromMapFile.size(), 3u);
  EXPECT_EQ(symbolMap(readFile("out.exe")), fromMapFile);
}

TEST_F(DebugSectionTest, CoffWriterLinesReachTheCodeViewData) {
  cgen::testing::buildCoffSample(false);
  cgen::testing::memoryOutputStream stream;
  ASSERT_EQ(cgen::GEN_WriteAndClose(u"sample.obj", u"sample.obj", &stream), cgen::writeOutcome::written);
  writeFile("sample.obj", std::string(stream.bytes.begin(), stream.bytes.end()));
  assemble("plain.obj",
           "  .text\n  .def _plain; .scl 2; .type 32; .endef\n  .globl _plain\n_plain:\n  ret\n");
  LinkRun r = link({"-TP", "-d", "-E_start", "sample.obj", "plain.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  int subsections = 0;
  std::vector<SourceLines> sources = codeViewLines(readFile("out.exe"), &subsections);
  EXPECT_EQ(subsections, 1); // the sample only: plain.obj has no line numbers
  // The lines per file as the sample emits them: _start (10, 11, 13) and _helper (20, 21, 23) of
  // a.cvx, _other (5, 6, 8) of b.cvx, with their code offsets; the object's own .file names no
  // lines.
  std::map<std::string, std::set<std::pair<std::uint32_t, std::uint16_t>>> lines;
  for (const SourceLines& s : sources) {
    lines[s.file];
    for (auto& [offset, line] : s.lines) lines[s.file].insert({offset, line});
  }
  // Offsets as objdump disassembles the sample: each function's first line at its start (0, 0xC,
  // 0x14), the others at instruction starts.
  std::map<std::string, std::set<std::pair<std::uint32_t, std::uint16_t>>> expected = {
      {"a.cvx", {{0, 10}, {3, 11}, {8, 13}, {12, 20}, {15, 21}, {15, 23}}},
      {"b.cvx", {{20, 5}, {23, 6}, {28, 8}}},
      {"sample.obj", {}}};
  EXPECT_EQ(lines, expected);
  // Each function's range runs from its start to its last byte (its ret), in the order of the
  // object's symbols; the padding between functions belongs to none.
  std::map<std::string, std::vector<std::pair<std::uint32_t, std::uint32_t>>> ranges;
  for (const SourceLines& s : sources) ranges[s.file] = s.ranges;
  std::map<std::string, std::vector<std::pair<std::uint32_t, std::uint32_t>>> expectedRanges = {
      {"a.cvx", {{0xC, 0x10}, {0, 9}}}, {"b.cvx", {{0x14, 0x1D}}}, {"sample.obj", {}}};
  EXPECT_EQ(ranges, expectedRanges);
  // objdump reads the same lines from the object.
  std::string objectLines = run(std::string(CVX_MINGW_OBJDUMP) + " -l -d sample.obj");
  EXPECT_NE(objectLines.find("a.cvx:20"), std::string::npos);
  EXPECT_NE(objectLines.find("b.cvx:5"), std::string::npos);
}

// A function whose ".bf" record is missing gives no lines and no range; the others keep theirs.
TEST_F(DebugSectionTest, FunctionWithoutBeginRecordHasNoLines) {
  cgen::testing::buildCoffSample(false);
  cgen::testing::memoryOutputStream stream;
  ASSERT_EQ(cgen::GEN_WriteAndClose(u"sample.obj", u"sample.obj", &stream), cgen::writeOutcome::written);
  std::vector<std::uint8_t> object = stream.bytes;
  std::size_t symbols = u32At(object, 8);
  for (std::uint32_t i = 0; i < u32At(object, 12); i += 1 + object[symbols + 18 * i + 17]) {
    std::size_t record = symbols + 18 * i;
    if (std::string(reinterpret_cast<const char*>(&object[record]), 4) != std::string(".bf\0", 4)) continue;
    object[record + 2] = 'x';
    break;
  }
  writeFile("sample.obj", std::string(object.begin(), object.end()));
  LinkRun r = link({"-TP", "-d", "-E_start", "sample.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  int subsections = 0;
  std::size_t ranges = 0, lines = 0;
  for (const SourceLines& s : codeViewLines(readFile("out.exe"), &subsections)) {
    ranges += s.ranges.size();
    lines += s.lines.size();
  }
  EXPECT_EQ(ranges, 2u);
  EXPECT_EQ(lines, 6u);
}

} // namespace
} // namespace cvx::link::test
