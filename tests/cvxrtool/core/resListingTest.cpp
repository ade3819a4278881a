// The listing and the locator over .res files made by our writer (known layouts, damaged copies)
// and by an outside resource compiler.
#include "cvxrtool/core/resListing.h"

#include "cvxrtool/core/resFileWriter.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace cvx::rtool {
namespace {

using Bytes = std::vector<std::uint8_t>;

const ResName dialogType = ResName::ordinal(5);
const ResName menuType = ResName::ordinal(4);
const ResName iconType = ResName::ordinal(3);
const ResName iconGroupType = ResName::ordinal(14);

// A group directory of `count` images whose first image has the given id.
Bytes iconGroup(std::uint16_t count, std::uint16_t firstImageId) {
  // A 6-byte group header, then 14 bytes per image with the image id 12 bytes into each record.
  // Only the low bytes of the count and ids are written, so both must stay below 256. iconGroup(2,
  // 1) gives 34 bytes, with id 1 at offset 18 and id 2 at offset 32.
  Bytes group(6 + 14 * count, 0);
  group[2] = 1;
  group[4] = static_cast<std::uint8_t>(count);
  for (std::uint16_t i = 0; i < count; ++i)
    group[6 + 14 * i + 12] = static_cast<std::uint8_t>(firstImageId + i);
  return group;
}

// Each row of a listing fills two slots in both vectors. In values these are the type code and 100
// plus the entry's number, in names two texts that are empty unless a string name or a group name
// applies.
struct ListingCase {
  const char* what;
  Bytes file;
  std::vector<std::int32_t> values;
  std::vector<std::u16string> names;
};

Bytes dialogThenNamedMenu() {
  ResFileWriter out;
  out.addEntry(dialogType, ResName::ordinal(100), 0x1030, Bytes(20, 1));
  out.addEntry(menuType, ResName::named(u"MAINMENU"), 0x1030, Bytes(10, 2));
  return out.finish();
}

// The group gets no row of its own: its name goes, as the text "7", into the second name slot of
// the row of its first image, icon 1.
Bytes iconWithHeldBackGroup() {
  ResFileWriter out;
  out.addEntry(iconType, ResName::ordinal(1), 0x1030, Bytes(40, 3));
  out.addEntry(iconType, ResName::ordinal(2), 0x1030, Bytes(40, 4));
  out.holdBackGroup(iconGroupType, ResName::ordinal(7), 0x1030, iconGroup(2, 1));
  return out.finish();
}

// The dialog is the second string-named entry in the file but still lists as 101, because the
// group name "ICO" uses up no number.
Bytes namedGroupBeforeNamedDialog() {
  ResFileWriter out;
  out.addEntry(iconType, ResName::ordinal(1), 0x1030, Bytes(40, 3));
  out.addEntry(iconGroupType, ResName::named(u"ICO"), 0x1030, iconGroup(1, 1));
  out.addEntry(dialogType, ResName::named(u"DLG"), 0x1030, Bytes(24, 5));
  return out.finish();
}

Bytes typeLibrary() {
  ResFileWriter out;
  out.addEntry(ResName::named(u"TYPELIB"), ResName::ordinal(1), 0x30, Bytes(8, 6));
  return out.finish();
}

// The 5 data bytes are padded to 8 in the file, so a reader that steps by the bare data size would
// look for the dialog's header three bytes too early.
Bytes oddManifestThenDialog() {
  ResFileWriter out;
  out.addEntry(ResName::ordinal(24), ResName::ordinal(1), 0x30, Bytes{'<', 'a', '/', '>', '\n'});
  out.addEntry(dialogType, ResName::ordinal(1), 0x1030, Bytes(20, 1));
  return out.finish();
}

// Image 1 of the group has no icon row to carry the group's name. The listing ends at the group,
// keeps the dialog row before it and leaves out the menu after it.
Bytes groupWithoutImages() {
  ResFileWriter out;
  out.addEntry(dialogType, ResName::ordinal(1), 0x1030, Bytes(20, 1));
  out.addEntry(iconGroupType, ResName::ordinal(7), 0x1030, iconGroup(1, 1));
  out.addEntry(menuType, ResName::ordinal(2), 0x1030, Bytes(8, 1));
  return out.finish();
}

// The group's first image lies beyond a row of another type: the search stops there.
Bytes groupImageBeyondAnotherType() {
  // Icon 2 does get a row (3, 102), but the dialog row parts it from the first icon row, so the
  // group does not find it and the menu is not listed.
  ResFileWriter out;
  out.addEntry(iconType, ResName::ordinal(1), 0x1030, Bytes(40, 3));
  out.addEntry(dialogType, ResName::ordinal(1), 0x1030, Bytes(20, 1));
  out.addEntry(iconType, ResName::ordinal(2), 0x1030, Bytes(40, 3));
  out.addEntry(iconGroupType, ResName::ordinal(9), 0x1030, iconGroup(1, 2));
  out.addEntry(menuType, ResName::ordinal(2), 0x1030, Bytes(8, 1));
  return out.finish();
}

Bytes fillerBetweenEntries() {
  ResFileWriter first;
  first.addEntry(dialogType, ResName::ordinal(1), 0x1030, Bytes(20, 1));
  Bytes file = first.finish();
  // 32 zero bytes read as an entry whose header size is 0. That is stepped over, while a header
  // size of 8 counts as damage in the test of damaged files below.
  file.insert(file.end(), 32, 0);
  ResFileWriter second;
  second.addEntry(menuType, ResName::ordinal(2), 0x1030, Bytes(8, 1));
  Bytes tail = second.finish();
  // Leaves out the second writer's own 32-byte lead entry, so the joined file has just the one at
  // its start.
  file.insert(file.end(), tail.begin() + 32, tail.end());
  return file;
}

TEST(ResListing, ListsRowsOfEachKindOfEntry) {
  // Numbered entries list as 100 plus their ordinal, so dialog 100 becomes 200, and the first
  // string name becomes 101. Types 24 and "TYPELIB" both list as 99.
  const ListingCase cases[] = {
      {"dialog 100 then a menu named by a string",
       dialogThenNamedMenu(),
       {5, 200, 4, 101},
       {u"", u"", u"", u"MAINMENU"}},
      {"icon images 1 and 2 with group 7 at the end",
       iconWithHeldBackGroup(),
       {3, 101, 3, 102},
       {u"", u"7", u"", u""}},
      {"string-named group does not count among string names",
       namedGroupBeforeNamedDialog(),
       {3, 101, 5, 101},
       {u"", u"ICO", u"", u"DLG"}},
      {"type given as the string TYPELIB", typeLibrary(), {99, 101}, {u"", u""}},
      {"entry after a 5-byte manifest", oddManifestThenDialog(), {99, 101, 5, 101}, {u"", u"", u"", u""}},
      {"group whose images have no rows ends the listing", groupWithoutImages(), {5, 101}, {u"", u""}},
      {"group image beyond another type ends the listing",
       groupImageBeyondAnotherType(),
       {3, 101, 5, 101, 3, 102},
       {u"", u"", u"", u"", u"", u""}},
      {"filler header between entries is skipped",
       fillerBetweenEntries(),
       {5, 101, 4, 102},
       {u"", u"", u"", u""}},
      {"only the lead entry", ResFileWriter().finish(), {}, {}},
  };
  for (const ListingCase& c : cases) {
    ResListing listing = listResFile(c.file);
    EXPECT_EQ(listing.values, c.values) << c.what;
    EXPECT_EQ(listing.names, c.names) << c.what;
    // A listing that ends early at a group still reports status 0, the same as a complete one.
    EXPECT_EQ(listing.status, 0) << c.what;
  }
}

// Overwrites four bytes in place, low byte first. There is no bounds check, so the caller must
// keep at + 4 within the file.
void putU32(Bytes& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(ResListing, RefusesDamagedFilesWithAnEmptyListing) {
  constexpr std::size_t firstEntry = 32;
  Bytes good = dialogThenNamedMenu();
  // The dialog's header (32) and data (20) end on a multiple of 4, so the menu entry starts at 84
  // with no padding before it.
  std::size_t menuEntry = firstEntry + 32 + 20;
  struct Damage {
    const char* what;
    Bytes file;
  };
  std::vector<Damage> damages;
  // Each case changes a fresh copy of the good file, so the refusal can only come from that one
  // change.
  auto damaged = [&](const char* what, auto change) {
    Bytes file = good;
    change(file);
    damages.push_back({what, std::move(file)});
  };
  damaged("lead entry with a data size", [](Bytes& f) { putU32(f, 0, 4); });
  damaged("lead entry of another header size", [](Bytes& f) { putU32(f, 4, 36); });
  // The menu's data starts at 84 + 48 = 132. Added in 32 bits, 132 + 0xFFFFFFF0 would wrap to 116
  // and seem to lie inside the 144-byte file.
  damaged("data size past the end of the file", [&](Bytes& f) { putU32(f, menuEntry, 0xFFFFFFF0); });
  damaged("header size past the end of the file", [&](Bytes& f) { putU32(f, menuEntry + 4, 0x7FFFFFFF); });
  damaged("header size below 32", [&](Bytes& f) { putU32(f, firstEntry + 4, 8); });
  // The name starts after the two sizes (8 bytes) and the type (4). Filling up to the end of the
  // 48-byte header leaves no zero word there, so the search for the terminator has to stop at the
  // header size.
  damaged("name without terminator inside its header", [&](Bytes& f) {
    for (std::size_t at = menuEntry + 12; at < menuEntry + 48; at += 2) f[at] = 'A', f[at + 1] = 0;
  });
  // Overwriting the FFFF mark at offset 8 turns the ordinal type into a string that runs to the
  // end of the header.
  damaged("type string without terminator", [&](Bytes& f) {
    putU32(f, 0, 0);
    for (std::size_t at = firstEntry + 8; at < firstEntry + 32; at += 2) f[at] = 'A', f[at + 1] = 0;
  });
  damaged("shorter than the lead entry", [](Bytes& f) { f.resize(31); });
  // Where only the menu entry is damaged, the dialog before it is intact, yet its row must not
  // come back either: damage empties the whole listing.
  for (const Damage& d : damages) {
    ResListing listing = listResFile(d.file);
    EXPECT_TRUE(listing.values.empty()) << d.what;
    EXPECT_TRUE(listing.names.empty()) << d.what;
  }
}

TEST(ResListing, RefusesListingsBeyondTheRowTableAndOverlongGroupNames) {
  ResFileWriter full;
  // maximumRows is compared with the number of values, and each menu adds two, so half as many
  // entries fill the table exactly.
  for (std::uint16_t id = 1; id <= maximumRows / 2; ++id)
    full.addEntry(menuType, ResName::ordinal(id), 0x1030, Bytes(4));
  EXPECT_EQ(listResFile(full.finish()).values.size(), maximumRows);
  full.addEntry(menuType, ResName::ordinal(1000), 0x1030, Bytes(4));
  // One entry too many empties the listing instead of cutting it off at the limit.
  EXPECT_TRUE(listResFile(full.finish()).values.empty());

  // Tries both sides of the limit: the longest name is kept whole in the image row's second name
  // slot, and one unit more refuses the file.
  for (std::size_t length : {longestGroupName, longestGroupName + 1}) {
    ResFileWriter out;
    out.addEntry(iconType, ResName::ordinal(1), 0x1030, Bytes(40));
    out.addEntry(iconGroupType, ResName::named(std::u16string(length, u'G')), 0x1030, iconGroup(1, 1));
    ResListing listing = listResFile(out.finish());
    if (length == longestGroupName) {
      ASSERT_EQ(listing.names.size(), 2u);
      EXPECT_EQ(listing.names[1].size(), length);
    } else {
      EXPECT_TRUE(listing.values.empty());
    }
  }
}

TEST(ResListing, StopsAtShortTailNormally) {
  Bytes file = dialogThenNamedMenu();
  // 31 bytes are one short of the smallest entry header, so they end the walk without counting as
  // damage.
  file.insert(file.end(), 31, 0xEE);
  EXPECT_EQ(listResFile(file).values, (std::vector<std::int32_t>{5, 200, 4, 101}));
}

TEST(ResListing, FileNameDecidesTheWalkAndWhetherTheFileIsRead) {
  struct NameCase {
    std::u16string name;
    bool read;
  };
  // The endings shown match in all lower or all upper case, not mixed, and only at the very end of
  // the name. The last name has 252 + 4 = 256 units and is turned down for its length despite its
  // ending.
  const NameCase cases[] = {{u"a.res", true},      {u"b.RES", true},
                            {u"c.Res", false},     {u"d.rc", false},
                            {u"noext", false},     {u"e.dll", true},
                            {u"f.EXE", true},      {u"g.exe.bak", false},
                            {u"dir.res/x", false}, {std::u16string(252, u'n') + u".res", false}};
  for (const NameCase& c : cases) {
    int reads = 0;
    ResListing listing = listResourceFile(c.name, [&](std::u16string_view) {
      ++reads;
      return std::optional<Bytes>(dialogThenNamedMenu());
    });
    EXPECT_EQ(reads, c.read ? 1 : 0) << c.name.size();
    EXPECT_EQ(listing.status, 0);
    // A .dll or .exe name is read once, but its bytes are not walked as a .res file, so the same
    // content gives no rows. For .res names the two entries give four values.
    bool listsRows = classifyResourceFileName(c.name) == ResFileKind::resFile && c.read;
    EXPECT_EQ(listing.values.size(), listsRows ? 4u : 0u) << c.name.size();
  }
  ResListing unreadable =
      listResourceFile(u"missing.res", [](std::u16string_view) { return std::optional<Bytes>(); });
  // A file that cannot be read gives status 2, whereas a name that is turned down gives status 0
  // without a read.
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_TRUE(unreadable.values.empty());
}

TEST(ResLocator, FindsEntriesByTypeAndListingNumber) {
  Bytes file = namedGroupBeforeNamedDialog();
  struct LocateCase {
    std::uint16_t type;
    std::uint32_t number;
    std::optional<std::uint32_t> size;
  };
  // Numbers here are the listing's without the added 100. The group "ICO" cannot be found as 14, 1
  // because its string name has no number.
  const LocateCase cases[] = {
      {5, 1, 24}, {3, 1, 40}, {14, 1, std::nullopt}, {5, 2, std::nullopt}, {4, 1, std::nullopt}};
  for (const LocateCase& c : cases) {
    std::optional<ResLocation> at = locateResEntry(file, c.type, c.number);
    ASSERT_EQ(at.has_value(), c.size.has_value()) << c.type << " " << c.number;
    if (!at) continue;
    EXPECT_EQ(at->dataSize, *c.size);
    // The builder fills the dialog's data with 5 and the image's with 3, so the first data byte
    // tells which entry was found.
    EXPECT_EQ(file[at->dataOffset], c.type == 5 ? 5 : 3);
  }
  // The dialog named "DLG" lies after the image (32 + 40 bytes) and the group "ICO" (36 + 20), behind
  // its own 36-byte header.
  EXPECT_EQ(locateResEntry(file, 5, 1)->dataOffset, 32u + 72u + 56u + 36u);
}

#ifdef CVX_MIXED_RES
TEST(ResListing, ListsWhatAnOutsideCompilerWrote) {
  std::ifstream in(CVX_MIXED_RES, std::ios::binary);
  Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that fails to open reads as empty, and this stops the test before the listing is
  // compared.
  ASSERT_FALSE(file.empty());
  ResListing listing = listResFile(file);
  EXPECT_EQ(listing.values, (std::vector<std::int32_t>{99, 101, 4, 101, 5, 200, 6, 101, 6, 102, 9, 107}));
  ASSERT_EQ(listing.names.size(), 12u);
  EXPECT_EQ(listing.names[3], u"MAINMENU");
  // Number 7 is the row listed as 9, 107. Its 8 bytes are a single accelerator, with the key in
  // the word after the flags.
  std::optional<ResLocation> accelerators = locateResEntry(file, 9, 7);
  ASSERT_TRUE(accelerators);
  EXPECT_EQ(accelerators->dataSize, 8u);
  EXPECT_EQ(file[accelerators->dataOffset + 2], 'B');
}
#endif

} // namespace
} // namespace cvx::rtool
