// The resource calls over an image that cvxlink linked from a windres .res (strings, an
// accelerator table, a dialog, a menu) and a cvxres .res (strings, a named menu), mapped section
// by section as the loader maps it; a module that is not recorded, or no longer, has none.
#include "platform/moduleResources.h"

#include "mappedImageFile.h"
#include "resFormat/resEntryReader.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace cvx::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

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
    image = test::mapImageFile(test::readFileBytes(CVX_RESOURCES_IMAGE));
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
  Bytes windres = test::readFileBytes(CVX_WINDRES_RES);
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

TEST_F(ModuleResources, CursorAndIconGroupsNameTheirImages) {
  // A group: {0, type, count 1}, one 14-byte entry whose last word is the image's id.
  auto cursorGroup = findResource(image.data(), resourceType::groupCursor, 200);
  ASSERT_TRUE(cursorGroup);
  ASSERT_EQ(cursorGroup->size(), 20u);
  EXPECT_EQ((*cursorGroup)[2], 2); // cursors
  std::uint16_t imageId = static_cast<std::uint16_t>((*cursorGroup)[18] | (*cursorGroup)[19] << 8);
  auto cursor = findResource(image.data(), resourceType::cursor, imageId);
  ASSERT_TRUE(cursor);
  // The hot spot (5, 4), then the bitmap header: 40 bytes, 32 wide, 64 high (colour and mask).
  const Bytes head = {5, 0, 4, 0, 40, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0};
  EXPECT_EQ(Bytes(cursor->begin(), cursor->begin() + 16), head);

  auto iconGroup = findResource(image.data(), resourceType::groupIcon, 300);
  ASSERT_TRUE(iconGroup);
  EXPECT_EQ((*iconGroup)[2], 1); // icons
  imageId = static_cast<std::uint16_t>((*iconGroup)[18] | (*iconGroup)[19] << 8);
  auto icon = findResource(image.data(), resourceType::icon, imageId);
  ASSERT_TRUE(icon);
  EXPECT_EQ((*icon)[0], 40);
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

TEST_F(ModuleResources, AnAddressNamesTheRecordedModuleThatHoldsIt) {
  Bytes copy = image;
  const std::uint8_t* base = image.data();
  struct Case {
    const char* what;
    const void* address;
    const void* module;
  } cases[] = {
      {"the first byte", base, base},
      {"the last byte", base + image.size() - 1, base},
      {"the byte after the image", base + image.size(), nullptr},
      {"the byte before the image", reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) - 1),
       nullptr},
      {"a copy that is not recorded", copy.data() + 0x100, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(recordedModuleHolding(c.address), c.module) << c.what;
  forgetMappedModule(image.data());
  EXPECT_EQ(recordedModuleHolding(base), nullptr);
}

} // namespace
} // namespace cvx::platform
