// The listing and the locator over executable images: small PE32 images laid out here by hand
// (headers, a ".rsrc" section and its three directory levels), their edge cases and damaged
// copies. Images linked by cvxlink are compared with an outside resource lister in the cvxres
// command tests.
#include "cvxrtool/core/resListing.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace cvx::rtool {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ImageResource {
  std::uint32_t name; // an ordinal, or with the high bit a name offset
  Bytes data;
};
// One entry of the root directory. Its number follows the same rule as a resource name: with the
// high bit set it is a name offset.
struct ImageType {
  std::uint32_t number;
  std::vector<ImageResource> resources;
};

constexpr std::size_t peHeader = 0x80;
// The PE signature takes 4 bytes and the file header 20. The optional header of 224 bytes follows,
// so the section table starts at 0x178 and its single 40-byte entry ends at 0x1A0, before the
// section data at 0x200.
constexpr std::size_t optionalHeader = peHeader + 24;
constexpr std::size_t sectionTable = optionalHeader + 224;
constexpr std::size_t sectionFileOffset = 0x200;
// Differs from the file offset on purpose of the layout: an address in the image must be
// translated through the section table before it can index the file.
constexpr std::uint32_t sectionRva = 0x3000;

// Stores the value low byte first and grows the buffer with zeros when the position lies past its
// end, so the directories can be written without sizing the section beforehand.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// A directory of `count` entries with the id count in its header.
void directoryHeader(Bytes& b, std::size_t at, std::size_t count) {
  // The count of named entries at offset 12 stays 0, even when an entry carries a name offset, so
  // a reader has to look at the high bit of the entry itself.
  put16(b, at + 14, static_cast<std::uint32_t>(count));
}

// A PE32 image whose resource section holds the given types, each resource in one language.
Bytes image(const std::vector<ImageType>& types) {
  Bytes file(sectionFileOffset, 0);
  file[0] = 'M', file[1] = 'Z';
  put32(file, 60, peHeader);
  put32(file, peHeader, 0x4550);
  put16(file, peHeader + 4, 0x14C);
  put16(file, peHeader + 6, 1);
  put16(file, peHeader + 20, 224);
  put16(file, optionalHeader, 0x10B);
  // There are 16 data directories, starting at offset 96 of the optional header. The resource
  // directory is the third, so its address is at 96 + 2 * 8 = 112 and its size at 116.
  put32(file, optionalHeader + 92, 16);
  put32(file, optionalHeader + 112, sectionRva);
  std::memcpy(&file[sectionTable], ".rsrc", 5);
  // Only the section's address and file offset are filled in; its two size fields, at 8 and 16,
  // stay 0.
  put32(file, sectionTable + 12, sectionRva);
  put32(file, sectionTable + 20, sectionFileOffset);

  std::size_t resourceCount = 0;
  for (const ImageType& t : types) resourceCount += t.resources.size();
  // The section holds the root, all type directories, all language directories, all data entries
  // and then the data. A directory is a 16-byte header with 8 bytes per entry. One type with one
  // resource puts its type directory at 24, language directory at 48, data entry at 72 and data at
  // 88.
  std::size_t typeDirectories = 16 + 8 * types.size();
  std::size_t languageDirectories = typeDirectories + 16 * types.size() + 8 * resourceCount;
  std::size_t dataEntries = languageDirectories + 24 * resourceCount;
  std::size_t data = dataEntries + 16 * resourceCount;
  Bytes section;
  directoryHeader(section, 0, types.size());
  // resourceIndex runs on across the types, so each resource gets its own language directory and
  // data entry.
  std::size_t typeAt = typeDirectories, resourceIndex = 0;
  for (std::size_t t = 0; t < types.size(); ++t) {
    put32(section, 16 + 8 * t, types[t].number);
    // The high bit says that the offset leads to another directory. The language level below
    // stores its offset without the bit, because it leads to a data entry.
    put32(section, 16 + 8 * t + 4, 0x80000000u | static_cast<std::uint32_t>(typeAt));
    directoryHeader(section, typeAt, types[t].resources.size());
    for (std::size_t r = 0; r < types[t].resources.size(); ++r, ++resourceIndex) {
      const ImageResource& resource = types[t].resources[r];
      std::size_t language = languageDirectories + 24 * resourceIndex;
      std::size_t entry = dataEntries + 16 * resourceIndex;
      put32(section, typeAt + 16 + 8 * r, resource.name);
      put32(section, typeAt + 16 + 8 * r + 4, 0x80000000u | static_cast<std::uint32_t>(language));
      directoryHeader(section, language, 1);
      put32(section, language + 16, 0x409);
      put32(section, language + 20, static_cast<std::uint32_t>(entry));
      // A data entry holds an address in the loaded image, unlike the directory offsets, which
      // count from the start of the section.
      put32(section, entry, sectionRva + static_cast<std::uint32_t>(data));
      put32(section, entry + 4, static_cast<std::uint32_t>(resource.data.size()));
      // For the first resource this extends the section over the directories and entries still to
      // be written. Later the section already ends at this position, so nothing changes and the
      // data is appended in place.
      section.resize(data);
      section.insert(section.end(), resource.data.begin(), resource.data.end());
      while (section.size() % 4) section.push_back(0);
      // Taken after the padding, so the next resource starts on a multiple of four.
      data = section.size();
    }
    typeAt += 16 + 8 * types[t].resources.size();
  }
  // The section size is known only now that all data has been appended.
  put32(file, optionalHeader + 116, static_cast<std::uint32_t>(section.size()));
  file.insert(file.end(), section.begin(), section.end());
  return file;
}

// A group directory whose first image has the given id.
Bytes group(std::uint16_t firstImageId) {
  // A 6-byte header and one 14-byte entry, whose last two bytes, at 18, are the image id. Bytes 2
  // and 4 set the type and the image count to 1.
  Bytes g(20, 0);
  g[2] = 1, g[4] = 1;
  put16(g, 18, firstImageId);
  return g;
}

TEST(ResImageListing, ListsTypesAndResourcesInDirectoryOrder) {
  struct ImageCase {
    const char* what;
    std::vector<ImageType> types;
    std::vector<std::int32_t> values;
    std::vector<std::u16string> names;
  };
  // A listed type gives its own number and each of its resources 100 plus its ordinal, so dialog
  // 101 gives 201. For a named resource the name offset is added: 0x40 is 64, giving 164. Groups
  // get no rows; group 7 points to image 2, so the row 102 is named "7".
  const ImageCase cases[] = {
      {"dialog and menu",
       {{4, {{0x80000040u, {1}}}}, {5, {{100, {2}}, {101, {3}}}}},
       {4, 164, 5, 200, 201},
       {u"", u"", u"", u"", u""}},
      {"icon images named by their group",
       {{3, {{1, Bytes(40)}, {2, Bytes(40)}}}, {14, {{7, group(2)}, {1, group(1)}}}},
       {3, 101, 102},
       {u"", u"1", u"7"}},
      {"group whose image has no row names nothing",
       {{3, {{1, Bytes(40)}}}, {14, {{7, group(5)}}}},
       {3, 101},
       {u"", u""}},
      {"group without an image type", {{5, {{1, {1}}}}, {12, {{7, group(1)}}}}, {5, 101}, {u"", u""}},
      {"types without a row of their own",
       {{7, {{1, {1}}}}, {13, {{1, {1}}}}, {24, {{1, {1}}}}, {0x80000100u, {{1, {1}}}}},
       {99, 99, 99, 99},
       {u"", u"", u"", u""}},
      {"no resources", {}, {}, {}},
  };
  for (const ImageCase& c : cases) {
    ResListing listing = listImageFile(image(c.types));
    EXPECT_EQ(listing.values, c.values) << c.what;
    EXPECT_EQ(listing.names, c.names) << c.what;
    // An image without resources also gives status 0, so an empty listing alone does not mean an
    // error there.
    EXPECT_EQ(listing.status, 0);
  }
}

TEST(ResImageListing, RefusesDamagedImagesWithAnEmptyListing) {
  Bytes good = image({{5, {{100, {1, 2, 3, 4}}}}});
  // The undamaged image gives a row for the type and one for the dialog, so the empty listings
  // below come from the damage.
  ASSERT_EQ(listImageFile(good).values.size(), 2u);
  // The root has one entry, so it takes 16 + 8 = 24 bytes. The type and language directories are
  // just as long, which puts the data entry at 72 in the section.
  std::size_t typeDirectory = sectionFileOffset + 24;
  std::size_t dataEntry = sectionFileOffset + 24 + 24 + 24;
  struct Damage {
    const char* what;
    std::function<void(Bytes&)> change;
  };
  // The large values also test the arithmetic: 0xFFFFFFF0 + 24 wraps to 8 in 32 bits and would
  // look like a valid offset. A count of 65,535 asks for 524,280 bytes of entries, far more than
  // the file has.
  const Damage damages[] = {
      {"no PE signature", [](Bytes& f) { f[peHeader] = 'X'; }},
      {"signature pointer past the end", [](Bytes& f) { put32(f, 60, 0xFFFFFFF0u); }},
      {"PE32+ magic", [](Bytes& f) { put16(f, optionalHeader, 0x20B); }},
      {"no resource directory", [](Bytes& f) { put32(f, optionalHeader + 112, 0); }},
      {"no .rsrc section", [](Bytes& f) { f[sectionTable + 1] = 'x'; }},
      {"section count 0", [](Bytes& f) { put16(f, peHeader + 6, 0); }},
      {"root count of 65,535", [](Bytes& f) { put16(f, sectionFileOffset + 14, 0xFFFF); }},
      {"type directory past the end", [&](Bytes& f) { put32(f, sectionFileOffset + 20, 0x8FFFFFF0u); }},
      {"resource count of 65,535", [&](Bytes& f) { put16(f, typeDirectory + 14, 0xFFFF); }},
      {"section offset past the end", [](Bytes& f) { put32(f, sectionTable + 20, 0x7FFFFFFF); }},
      {"truncated in the header", [](Bytes& f) { f.resize(optionalHeader + 50); }},
  };
  for (const Damage& d : damages) {
    Bytes file = good;
    d.change(file);
    EXPECT_TRUE(listImageFile(file).values.empty()) << d.what;
  }
  // A data entry outside the file leaves the listing as it is but cannot be located.
  Bytes lying = good;
  // Offset 4 of the entry is the data size. The address before it stays valid, so the locator has
  // to check where the data ends as well as where it starts.
  put32(lying, dataEntry + 4, 0x7FFFFFFF);
  EXPECT_EQ(listImageFile(lying).values.size(), 2u);
  EXPECT_FALSE(locateImageResource(lying, 5, 100));
}

TEST(ResImageListing, RefusesMoreRowsThanTheTableHolds) {
  // The type takes a row too: maximumRows - 1 resources fill the table exactly, and one more gives
  // an empty listing instead of a shortened one.
  for (std::size_t count : {maximumRows - 1, maximumRows}) {
    std::vector<ImageResource> resources;
    for (std::uint32_t id = 1; id <= count; ++id) resources.push_back({id, {1}});
    EXPECT_EQ(listImageFile(image({{6, resources}})).values.size(), count == maximumRows ? 0 : maximumRows)
        << count;
  }
}

TEST(ResImageLocator, FindsTheFirstLanguageOfTheResource) {
  Bytes file = image({{4, {{1, {9, 9}}}}, {5, {{100, {1, 2, 3}}, {101, {4, 5, 6, 7, 8}}}}});
  struct LocateCase {
    std::uint16_t type;
    std::uint32_t number;
    Bytes data;
  };
  // Empty data marks a resource that must not be found. Number 1 exists under type 4 only, so (5,
  // 1) checks that the search stays within its type, and type 6 is absent.
  const LocateCase cases[] = {
      {5, 101, {4, 5, 6, 7, 8}}, {5, 100, {1, 2, 3}}, {4, 1, {9, 9}}, {5, 1, {}}, {6, 1, {}}};
  for (const LocateCase& c : cases) {
    std::optional<ResLocation> at = locateImageResource(file, c.type, c.number);
    ASSERT_EQ(at.has_value(), !c.data.empty()) << c.type << " " << c.number;
    if (!at) continue;
    // The location is an offset in the file. The data of dialog 101 starts 216 bytes into the
    // section, so its address 0x30D8 becomes offset 0x2D8.
    EXPECT_EQ(Bytes(file.begin() + at->dataOffset, file.begin() + at->dataOffset + at->dataSize), c.data);
  }
}

} // namespace
} // namespace cvx::rtool
