// Packing of surplus sections: which segments move (newest first, only as many as needed, none
// when the file fits or cannot be made to fit), where their bytes and entities land, and the
// packed object read back by objdump and linked by ld with every address resolved.
#include "cvxcgen/backend/sectionPacking.h"

#include "backendTestSupport.h"
#include "cvxcgen/backend/coffWriter.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace cvx::cgen {
namespace {

using testing::bytesOf;
using testing::segmentBytes;

constexpr uint32_t ownText = 0x40301040;     // COMDAT, 4-byte aligned
constexpr uint32_t sharedTexts = 0x40300040; // 4-byte aligned, not COMDAT

// .text refers to each text; in creation order: .text, t1 (3 bytes, _one), PLAIN (not packable),
// t2 (5 bytes, _two), t3 (2 bytes, an unnamed entity at 1 and a fix-up to _one), t4 (1 byte, _four).
class SectionPacking : public testing::objectFileFixture {
protected:
  void SetUp() override {
    objectFileFixture::SetUp();
    one = laid(0x11, 3, u"_one");
    plain = GEN_CreateSegment("PLAIN", 0x40000040, 0);
    two = laid(0x22, 5, u"_two");
    three = packable();
    threeSection = three->getSectionEntity();
    GEN_SetCurrentSegment(three);
    GEN_EmitByte(0x33);
    inner = GEN_CreateUmNamedReferedEntity();
    GEN_DefineReferedEntity(inner);
    GEN_FixUpDirect(named[0]); // t3 is now 5 bytes: 33, then the field
    four = laid(0x44, 1, u"_four");
    GEN_SetCurrentSegment(text);
    for (TReferedEntity* entity : named) GEN_FixUpDirect(entity);
    GEN_FixUpDirectOffset(inner, 0);
  }

  ISegment* packable() {
    ISegment* segment = GEN_CreateSegment("TEXTS", ownText, 0);
    GEN_AllowPackingIntoSharedSection(segment, "TEXTS", sharedTexts);
    return segment;
  }
  ISegment* laid(uint8_t fill, int size, std::u16string_view name) {
    ISegment* segment = packable();
    GEN_SetCurrentSegment(segment);
    TReferedEntity* entity = GEN_CreateNamedReferedEntity(name);
    GEN_DefineReferedEntity(entity);
    for (int i = 0; i < size; ++i) GEN_EmitByte(fill);
    named.push_back(entity);
    return segment;
  }
  // Section names in creation order, with the packed shared one as "shared".
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& segment : currentObjectFile().segments())
      result.push_back(segment->getCharacteristics() == sharedTexts ? "shared"
                                                                    : std::string(segment->getName()));
    return result;
  }

  ISegment *one, *plain, *two, *three, *four;
  TReferedEntity* inner;
  TReferedEntity* threeSection;
  std::vector<TReferedEntity*> named; // _one, _two, _four
};

TEST_F(SectionPacking, OnlyTheNewestPackableSegmentsNeededToFitMove) {
  struct row {
    uint32_t limit;
    uint32_t packed;
    std::vector<std::string> sections;
  };
  const std::vector<row> rows = {
      {6, 0, {".text", "TEXTS", "PLAIN", "TEXTS", "TEXTS", "TEXTS"}}, // fits as it is
      {5, 2, {".text", "TEXTS", "PLAIN", "TEXTS", "shared"}},         // t3 and t4
      {4, 3, {".text", "TEXTS", "PLAIN", "shared"}},                  // t2 to t4
      {3, 4, {".text", "shared", "PLAIN"}},                           // all four
      {2, 0, {".text", "TEXTS", "PLAIN", "TEXTS", "TEXTS", "TEXTS"}}, // cannot fit: untouched
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.limit);
    TearDown();
    named.clear();
    SetUp();
    EXPECT_EQ(packSurplusSections(currentObjectFile(), r.limit), r.packed);
    EXPECT_EQ(names(), r.sections);
    bool fourPacked = r.packed > 0;
    EXPECT_EQ(named[2]->local, fourPacked);
    EXPECT_EQ(named[2]->segment == four, !fourPacked);
    EXPECT_EQ(named[0]->local, r.packed == 4);
  }
}

TEST_F(SectionPacking, BytesStartOnTheSharedAlignmentAndEntitiesAndFixUpsFollowThem) {
  ASSERT_EQ(packSurplusSections(currentObjectFile(), 3), 4u);
  ISegment* shared = currentObjectFile().segments()[1].get();
  // t1 at 0, t2 at 4, t3 at 12 (its field to _one at 13), t4 at 20.
  EXPECT_EQ(segmentBytes(*shared), bytesOf({0x11, 0x11, 0x11, 0, 0x22, 0x22, 0x22, 0x22, 0x22, 0,   0,
                                            0,    0x33, 0,    0, 0,    0,    0,    0,    0,    0x44}));
  const std::vector<std::pair<TReferedEntity*, uint32_t>> places = {
      {named[0], 0}, {named[1], 4}, {inner, 13}, {named[2], 20}, {threeSection, 12}};
  for (const auto& [entity, offset] : places) {
    EXPECT_EQ(entity->segment, shared);
    EXPECT_EQ(entity->offset, offset);
  }
  EXPECT_FALSE(inner->local); // only named entities become local symbols
  ASSERT_EQ(shared->getRelocations().size(), 1u);
  EXPECT_EQ(shared->getRelocations()[0].offset, 13u);
  EXPECT_EQ(shared->getRelocations()[0].entity, named[0]);
}

// Written and read back: five sections, the texts' names static symbols of the shared section;
// linked, every field holds the address of its text.
TEST_F(SectionPacking, ThePackedObjectReadsBackAndLinksWithEveryAddressResolved) {
  ASSERT_EQ(packSurplusSections(currentObjectFile(), 3), 4u);
  testing::memoryOutputStream out;
  ASSERT_EQ(GEN_WriteAndClose(u"p.obj", u"p.obj", &out), writeOutcome::written);
  testing::scratchDirectory scratch;
  testing::writeBinaryFile(scratch / "p.obj", out.bytes);
  testing::commandResult symbols =
      testing::runCommand("i686-w64-mingw32-objdump -h -t " + (scratch / "p.obj").string());
  ASSERT_EQ(symbols.exitCode, 0) << symbols.errors;
  for (const char* line : {"(sec  2)(fl 0x00)(ty    0)(scl   3) (nx 0) 0x00000000 _one",
                           "(sec  2)(fl 0x00)(ty    0)(scl   3) (nx 0) 0x00000004 _two",
                           "(sec  2)(fl 0x00)(ty    0)(scl   3) (nx 0) 0x00000014 _four"})
    EXPECT_NE(symbols.output.find(line), std::string::npos) << line << "\n" << symbols.output;
  EXPECT_NE(symbols.output.find("  1 TEXTS         00000015"), std::string::npos) << symbols.output;
  EXPECT_EQ(symbols.output.find("  3 "), std::string::npos) << symbols.output; // three sections

  std::string image = (scratch / "p.exe").string();
  testing::commandResult link = testing::runCommand("i686-w64-mingw32-ld -e 0 --subsystem console -o " +
                                                    image + " " + (scratch / "p.obj").string());
  ASSERT_EQ(link.exitCode, 0) << link.errors;
  testing::commandResult dump =
      testing::runCommand("i686-w64-mingw32-objdump -h -s -j .text -j TEXTS " + image);
  ASSERT_EQ(dump.exitCode, 0) << dump.errors;
  std::smatch where;
  ASSERT_TRUE(std::regex_search(dump.output, where, std::regex(R"(TEXTS +[0-9a-f]{8} +([0-9a-f]{8}))")))
      << dump.output;
  const uint32_t base = static_cast<uint32_t>(std::stoul(where[1], nullptr, 16));
  auto little = [](uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", value & 0xFF, (value >> 8) & 0xFF,
                  (value >> 16) & 0xFF, value >> 24);
    return std::string(text);
  };
  // .text: _one, _two, _four, the unnamed entity; in t3's copy the field to _one.
  const std::string code =
      little(base) + " " + little(base + 4) + " " + little(base + 20) + " " + little(base + 13);
  EXPECT_NE(dump.output.find(code), std::string::npos) << code << "\n" << dump.output;
  EXPECT_NE(dump.output.find("33" + little(base).substr(0, 6)), std::string::npos) << dump.output;
}

} // namespace
} // namespace cvx::cgen
