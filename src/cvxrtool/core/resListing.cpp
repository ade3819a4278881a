/*
 * Turns a compiled resource file or an executable image into parallel lists of row values and row
 * names, and finds a resource's bytes again by type and number. listResourceFile picks the walk
 * from the file extension: one goes through the entries in file order, the other through the
 * image's directory tree. Both add image rows without names and fill those in when a group is met,
 * so a group can only name rows listed before it. The locators keep no state from the listing;
 * they walk the file afresh and must number resources the same way.
 */
#include "cvxrtool/core/resListing.h"

#include "cvxrtool/core/resEntryWalk.h"
#include "cvxrtool/core/resImageDirectory.h"

#include <string>

namespace cvx::rtool {

namespace {

// The group types 12 and 14 pass this test too; the image walk sends them to nameGroupImages
// before it gets here.
bool isStandardType(std::uint16_t type) {
  return type != 0 && type != 7 && type != 8 && type != 11 && type != 13 && type <= 16;
}

std::u16string decimalText(std::int32_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The first group image's id: the 16-bit id of the group directory's first entry.
constexpr std::uint64_t firstImageIdOffset = 18;

class ResListingWalk {
public:
  explicit ResListingWalk(std::span<const std::uint8_t> file) : bytes_(file), walk_(bytes_) {}
  ResListing run();

private:
  // Must stay declared before walk_, which is constructed from it; members are initialised in
  // order of declaration.
  ResBytes bytes_;
  ResEntryWalk walk_;
  ResListing listing_;
  // Counts string-named entries outside groups across all types, not per type. locateResEntry
  // repeats this count, so a change here must be made there as well.
  std::int32_t stringNameCounter_ = 0;

  bool addRow(std::int32_t value, std::u16string name);
  enum class GroupOutcome { named, endListing, refuse };
  GroupOutcome nameGroupImage(const ResEntry& group);
};

// Keeps values and names the same length, so one index serves both. A resource entry takes two
// rows, so the limit of 1200 is reached after 600 entries.
bool ResListingWalk::addRow(std::int32_t value, std::u16string name) {
  if (listing_.values.size() >= maximumRows) return false;
  listing_.values.push_back(value);
  listing_.names.push_back(std::move(name));
  return true;
}

ResListingWalk::GroupOutcome ResListingWalk::nameGroupImage(const ResEntry& group) {
  // The 16-bit id at offset 18 needs 20 bytes: 6 of directory header, then 12 into the first
  // entry.
  if (group.dataSize < firstImageIdOffset + 2) return GroupOutcome::refuse;
  std::u16string name = group.nameIsString ? group.nameText : decimalText(group.nameNumber);
  if (name.size() > longestGroupName) return GroupOutcome::refuse;
  std::int32_t imageRow = resourceRowBase + bytes_.u16(group.dataOffset() + firstImageIdOffset);
  // A group type is its image type plus 11: 12 names rows of type 1, and 14 names rows of type 3.
  std::int32_t imageType = group.typeNumber - 11;
  auto& values = listing_.values;
  std::size_t row = 0;
  while (row < values.size() && values[row] != imageType) ++row;
  // Each entry has its own type row here, so the images of one type may read 3, 101, 3, 102. The
  // scan steps over the repeated 3 and stops at a row of another type. A first image with id 2 is
  // looked for as 102 and found at the fourth row.
  for (; row < values.size(); ++row) {
    if (values[row] == imageRow) {
      listing_.names[row] = std::move(name);
      return GroupOutcome::named;
    }
    if (values[row] < resourceRowBase && values[row] != imageType) break;
  }
  return GroupOutcome::endListing;
}

// Can run only once per object, since the finished listing is moved out. Damage or a refusal
// returns a fresh empty listing, dropping the rows gathered so far, while a group without its
// image row keeps them.
ResListing ResListingWalk::run() {
  if (!walk_.begin()) return {};
  ResEntry entry;
  for (;;) {
    ResWalkStep step = walk_.next(entry);
    if (step == ResWalkStep::end) return std::move(listing_);
    if (step == ResWalkStep::damaged) return {};
    if (entry.isGroup()) {
      GroupOutcome outcome = nameGroupImage(entry);
      if (outcome == GroupOutcome::refuse) return {};
      if (outcome == GroupOutcome::endListing) return std::move(listing_);
      continue;
    }
    std::int32_t typeRow = isStandardType(entry.typeNumber) ? entry.typeNumber : otherTypeRow;
    // The type row must come first, because a resource row belongs to the type row before it. A
    // string-named entry has no number, so it gets the next count: the first two such entries, of
    // types 4 and 5, give 4, 101, 5, 102.
    bool added = entry.nameIsString
                     ? addRow(typeRow, {}) && addRow(resourceRowBase + ++stringNameCounter_, entry.nameText)
                     : addRow(typeRow, {}) && addRow(resourceRowBase + entry.nameNumber, {});
    if (!added) return {};
  }
}

// The walk over an image's resource directory: one type row per type (other-type row for types
// without their own row), one resource row per resource of the type; groups name the image
// rows of their first image.
class ImageListingWalk {
public:
  explicit ImageListingWalk(const ImageResources& image) : image_(image) {}
  ResListing run();

private:
  // Only a reference, so the ImageResources must outlive the walk; listImageFile keeps it in a
  // local until run returns.
  const ImageResources& image_;
  ResListing listing_;

  bool addRow(std::int32_t value) {
    if (listing_.values.size() >= maximumRows) return false;
    listing_.values.push_back(value);
    listing_.names.emplace_back();
    return true;
  }
  bool addType(const ImageDirectoryEntry& type);
  bool nameGroupImages(const ImageDirectoryEntry& group);
};

// Unlike the other walk, this writes the type row once, followed by all its resources: type 5 with
// resources 101 and 102 gives 5, 201, 202. A type without its own row adds a single 99 and its
// resources are not listed.
bool ImageListingWalk::addType(const ImageDirectoryEntry& type) {
  std::uint16_t number = type.number();
  if (!isStandardType(number)) return addRow(otherTypeRow);
  if (!addRow(number) || !type.isDirectory()) return false;
  std::optional<std::vector<ImageDirectoryEntry>> resources = image_.directory(type.offset());
  if (!resources) return false;
  for (const ImageDirectoryEntry& resource : *resources)
    if (!addRow(resourceRowBase + resource.number())) return false;
  return true;
}

// Each resource of a group names the row of its first image, searched among the rows of the
// image type; a group whose image has no row names nothing.
bool ImageListingWalk::nameGroupImages(const ImageDirectoryEntry& group) {
  std::int32_t imageType = group.number() - 11;
  auto& values = listing_.values;
  // When the image type has no row yet, the group is passed over without being read, and that
  // counts as success.
  std::size_t typeRow = 0;
  while (typeRow < values.size() && values[typeRow] != imageType) ++typeRow;
  if (typeRow == values.size()) return true;
  if (!group.isDirectory()) return false;
  std::optional<std::vector<ImageDirectoryEntry>> resources = image_.directory(group.offset());
  if (!resources) return false;
  for (const ImageDirectoryEntry& resource : *resources) {
    std::optional<ImageDataEntry> data = image_.firstLanguage(resource);
    if (!data || data->size < firstImageIdOffset + 2) return false;
    std::int32_t imageRow = resourceRowBase + image_.bytes().u16(data->fileOffset + firstImageIdOffset);
    // The rows of one type are contiguous here, so the first value below 100 ends them. If two
    // groups start with the same image, the later one replaces the name.
    for (std::size_t row = typeRow + 1; row < values.size() && values[row] >= resourceRowBase; ++row) {
      if (values[row] != imageRow) continue;
      listing_.names[row] = decimalText(static_cast<std::int32_t>(resource.name));
      break;
    }
  }
  return true;
}

ResListing ImageListingWalk::run() {
  std::optional<std::vector<ImageDirectoryEntry>> types = image_.root();
  if (!types) return {};
  for (const ImageDirectoryEntry& type : *types) {
    // False from either call means a broken directory or too many rows, and the whole listing is
    // then given up.
    bool fine = type.number() == 12 || type.number() == 14 ? nameGroupImages(type) : addType(type);
    if (!fine) return {};
  }
  return std::move(listing_);
}

} // namespace

ResListing listImageFile(std::span<const std::uint8_t> file) {
  std::optional<ImageResources> image = ImageResources::find(file);
  if (!image) return {};
  return ImageListingWalk(*image).run();
}

std::optional<ResLocation> locateImageResource(std::span<const std::uint8_t> file, std::uint16_t typeNumber,
                                               std::uint32_t resourceNumber) {
  std::optional<ImageResources> image = ImageResources::find(file);
  if (!image) return std::nullopt;
  // Returns a pointer into the vector it is given, so types and resources must stay alive while
  // type and resource are used.
  auto firstNumbered = [](const std::vector<ImageDirectoryEntry>& entries,
                          std::uint32_t number) -> const ImageDirectoryEntry* {
    for (const ImageDirectoryEntry& entry : entries)
      if (entry.number() == number) return &entry;
    return nullptr;
  };
  std::optional<std::vector<ImageDirectoryEntry>> types = image->root();
  const ImageDirectoryEntry* type = types ? firstNumbered(*types, typeNumber) : nullptr;
  if (!type || !type->isDirectory()) return std::nullopt;
  std::optional<std::vector<ImageDirectoryEntry>> resources = image->directory(type->offset());
  const ImageDirectoryEntry* resource = resources ? firstNumbered(*resources, resourceNumber) : nullptr;
  if (!resource) return std::nullopt;
  std::optional<ImageDataEntry> data = image->firstLanguage(*resource);
  if (!data) return std::nullopt;
  return ResLocation{data->fileOffset, data->size};
}

ResFileKind classifyResourceFileName(std::u16string_view fileName) {
  std::size_t examined = fileName.size() < 4 ? fileName.size() : 4;
  std::size_t dot = fileName.size();
  // Searches backwards through at most four characters, enough for a dot and three letters. In
  // "menu.res" the dot is found at i = 4, index 4, leaving "res". The size of the name stands for
  // no dot, as a found index is always smaller.
  for (std::size_t i = 1; i <= examined; ++i) {
    if (fileName[fileName.size() - i] == u'.') {
      dot = fileName.size() - i;
      break;
    }
  }
  if (dot == fileName.size()) return ResFileKind::other;
  std::u16string_view extension = fileName.substr(dot + 1);
  if (extension == u"res" || extension == u"RES") return ResFileKind::resFile;
  if (extension == u"exe" || extension == u"EXE" || extension == u"dll" || extension == u"DLL")
    return ResFileKind::image;
  return ResFileKind::other;
}

ResListing listResFile(std::span<const std::uint8_t> file) {
  return ResListingWalk(file).run();
}

ResListing listResourceFile(std::u16string_view fileName, const ResFileReader& readFile) {
  if (fileName.size() >= longestFileName + 1) return {};
  ResFileKind kind = classifyResourceFileName(fileName);
  if (kind == ResFileKind::other) return {};
  std::optional<std::vector<std::uint8_t>> content = readFile(fileName);
  if (!content) {
    // Status 2 sets a file that could not be read apart from one that merely lists nothing, which
    // keeps status 0.
    ResListing unreadable;
    unreadable.status = 2;
    return unreadable;
  }
  return kind == ResFileKind::image ? listImageFile(*content) : listResFile(*content);
}

std::optional<ResLocation> locateResEntry(std::span<const std::uint8_t> file, std::uint16_t typeNumber,
                                          std::uint32_t resourceNumber) {
  ResBytes bytes(file);
  ResEntryWalk walk(bytes);
  if (!walk.begin()) return std::nullopt;
  std::uint32_t stringNameCounter = 0;
  ResEntry entry;
  // Damage ends the loop just as the end of the file does, so entries before the damage can still
  // be found here although the listing of such a file is empty.
  while (walk.next(entry) == ResWalkStep::entry) {
    std::uint32_t number = entry.nameNumber;
    if (entry.nameIsString) {
      // The listing does not count string-named groups either; counting them here would shift the
      // number of each string-named entry after them.
      if (entry.isGroup()) continue;
      number = ++stringNameCounter;
    }
    // Ordinals and counted names share one range, so an entry with ordinal 1 and the first
    // string-named entry can both match 1; the earlier one in the file wins.
    if (entry.typeNumber == typeNumber && number == resourceNumber)
      return ResLocation{entry.dataOffset(), entry.dataSize};
  }
  return std::nullopt;
}

} // namespace cvx::rtool
