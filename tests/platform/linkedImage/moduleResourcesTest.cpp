// The resource calls over an image that cvxlink linked from a windres .res (strings, an
// accelerator table, a dialog, a menu) and a cvxres .res (strings, a named menu), mapped section
// by section as the loader maps it; a module that is not recorded, or no longer, has none.
#include "platform/moduleResources.h"

#include "resFormat/resEntryReader.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace cvx::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t u32(const Bytes& b, std::size_t at) {
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
std::uint16_t u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// The file's headers and each section's raw data at its relative address, as the loader maps them.
Bytes mapImage(const Bytes& file) {
  std::size_t pe = u32(file, 0x3C), optional = pe + 24;
  Bytes image(u32(file, optional + 56), 0);
  std::copy_n(file.begin(), u32(file, optional + 60), image.begin());
  std::size_t sections = optional + u16(file, pe + 20);
  for (std::size_t i = 0; i < u16(file, pe + 6); ++i) {
    std::size_t header = sections + 40 * i;
    std::uint32_t address = u32(file, header + 12), rawSize = u32(file, header + 16),
                  raw = u32(file, header + 20);
    std::uint32_t size = std::min(rawSize, u32(file, header + 8));
    std::copy_n(file.begin() + raw, size, image.begin() + address);
  }
  return image;
}

// The data of an entry of a 32-bit .res file.
Bytes resEntryData(const Bytes& res, std::uint16_t type, std::uint16_t name) {
  for (std::uint64_t at = resformat::leadEntryBytes; at < res.size();) {
    resformat::ResEntryHeader entry;
    if (resformat::readWideEntryHeader(res, at, entry) != resformat::ResHeaderRead::ok) break;
    if (!entry.type.isString && entry.type.number == type && !entry.name.isString &&
        entry.name.number == name)
      return Bytes(res.begin() + static_cast<std::ptrdiff_t>(entry.dataOffset),
                   res.begin() + static_cast<std::ptrdiff_t>(entry.dataOffset + entry.dataSize));
    at = entry.nextWideEntry();
  }
  return {};
}

Bytes asBytes(std::optional<std::span<const std::uint8_t>> found) {
  return found ? Bytes(found->begin(), found->end()) : Bytes{};
}

class ModuleResources : public testing::Test {
protected:
  void SetUp() override {
    image = mapImage(readBytes(CVX_RESOURCES_IMAGE));
    recordMappedModule(image.data(), static_cast<std::uint32_t>(image.size()));
  }
  void TearDown() override { forgetMappedModule(image.data()); }
  Bytes image;
};

TEST_F(ModuleResources, StringsComeFromTheBlocksOfBothCompilers) {
  struct Case {
    std::uint32_t id;
    std::optional<std::u16string> text;
  } cases[] = {
      {1, u"one"},          {17, u"seventeen"}, {9000, u"Abort"},
      {40, u"forty"},       {41, u"t\u00e9"},   {2, u""}, // in block 1, left empty
      {9001, u""},                                        // in the block of 9000
      {5000, std::nullopt},                               // no block
      {0x10001, u"one"},                                  // string ids are 16 bits
  };
  for (const Case& c : cases) EXPECT_EQ(loadString(image.data(), c.id), c.text) << c.id;
}

TEST_F(ModuleResources, TablesDialogsAndMenusAreTheCompiledBytes) {
  Bytes windres = readBytes(CVX_WINDRES_RES);
  // Ctrl+F1 (virtual key, control) -> 100; "a" -> 101, the last entry.
  const Bytes accelerators = {0x09, 0, 0x70, 0, 100, 0, 0, 0, 0x80, 0, 'a', 0, 101, 0, 0, 0};
  EXPECT_EQ(asBytes(findResource(image.data(), resourceType::accelerator, 9001)), accelerators);
  Bytes dialog = resEntryData(windres, resourceType::dialog, 100);
  ASSERT_FALSE(dialog.empty());
  EXPECT_EQ(asBytes(findResource(image.data(), resourceType::dialog, 100)), dialog);
  EXPECT_EQ(asBytes(findResource(image.data(), resourceType::menu, 9011)),
            resEntryData(windres, resourceType::menu, 9011));

  auto named = findResource(image.data(), resformat::ResourceIdentifier::ordinal(resourceType::menu),
                            resformat::ResourceIdentifier::named(u"M\u00c9NU"));
  ASSERT_TRUE(named);
  EXPECT_FALSE(findResource(image.data(), resformat::ResourceIdentifier::ordinal(resourceType::menu),
                            resformat::ResourceIdentifier::named(u"M\u00e9NU")))
      << "only ASCII letters compare without case";
  EXPECT_FALSE(findResource(image.data(), resourceType::dialog, 101));
  EXPECT_FALSE(findResource(image.data(), resourceType::cursor, 100));
}

TEST_F(ModuleResources, OnlyRecordedModulesAreRead) {
  Bytes copy = image;
  EXPECT_FALSE(findResource(copy.data(), resourceType::dialog, 100));
  EXPECT_FALSE(loadString(copy.data(), 1));
  EXPECT_FALSE(findResource(nullptr, resourceType::dialog, 100));
  forgetMappedModule(image.data());
  EXPECT_FALSE(findResource(image.data(), resourceType::dialog, 100));
  recordMappedModule(image.data(), static_cast<std::uint32_t>(image.size()));
  EXPECT_TRUE(findResource(image.data(), resourceType::dialog, 100));
  // A size of image that leaves the resource section out finds nothing.
  recordMappedModule(image.data(), 0x400);
  EXPECT_FALSE(findResource(image.data(), resourceType::dialog, 100));
}

} // namespace
} // namespace cvx::platform
