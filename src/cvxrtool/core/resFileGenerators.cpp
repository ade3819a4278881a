/*
 * Turns the bytes of source files into resource entries, handing them to a shared `ResFileWriter`.
 * The operations that can refuse do all their checks before the first entry is added, so a refusal
 * appends nothing. Icons and cursors are split into image entries and a group entry that lists
 * them; the two are tied together by ids taken from the writer's counters. Bitmaps and type
 * libraries become one entry each, and another resource file is walked to its end before its bytes
 * are copied.
 */
#include "cvxrtool/core/resFileGenerators.h"

#include "cvxrtool/core/resBytes.h"
#include "cvxrtool/core/resEntryWalk.h"
#include "resFormat/littleEndianOutput.h"

#include <vector>

namespace cvx::rtool {

using resformat::putU16;
using resformat::putU32;

namespace {

constexpr std::uint16_t cursorType = 1;
constexpr std::uint16_t bitmapType = 2;
constexpr std::uint16_t cursorGroupType = 12;
constexpr std::uint16_t iconType = 3;
constexpr std::uint16_t iconGroupType = 14;
constexpr std::uint64_t iconHeaderBytes = 6;
// The entries written to a group are 14 bytes, not 16: the 4-byte file offset at the end is
// replaced by a 2-byte image id.
constexpr std::uint64_t iconDirectoryEntryBytes = 16;
constexpr std::uint64_t bitmapFileHeaderBytes = 14;

ResGenError refuse(std::string text) {
  return ResGenError{6005, std::move(text)};
}

// Expects that `checkResourceId` has passed when `name` is empty; otherwise the cast could
// silently change the id.
ResName entryName(std::int64_t id, const std::u16string& name) {
  return name.empty() ? ResName::ordinal(static_cast<std::uint16_t>(id)) : ResName::named(name);
}

// Fields stand in the order of the file's directory entry, and `gen_icon` fills them by position,
// so they must not be reordered.
struct IconImage {
  std::uint8_t width, height, colourCount, reserved;
  std::uint16_t planes, bitCount;
  std::uint32_t size, offset;
};

// Planes and bit count as the group lists them: the file's when it gives a bit count, else
// derived from the colour count (2 colours 1 bit, up to 16 colours 4 bits, otherwise 8 bits).
void completeFormat(IconImage& image) {
  // A bit count from the file is kept, and only missing planes are set to 1. Without one, 16
  // colours give 4 bits, while 17 colours or a count of 0 give 8.
  if (image.bitCount != 0) {
    if (image.planes == 0) image.planes = 1;
    return;
  }
  image.planes = 1;
  image.bitCount = image.colourCount == 2 ? 1 : image.colourCount != 0 && image.colourCount <= 16 ? 4 : 8;
}

} // namespace

std::optional<ResGenError> gen_icon(ResFileWriter& out, std::span<const std::uint8_t> iconFile,
                                    std::int64_t id, const std::u16string& name) {
  if (name.empty())
    if (auto error = checkResourceId("gen_icon", id)) return error;
  ResBytes file(iconFile);
  if (!file.has(0, iconHeaderBytes) || file.u16(4) == 0) return refuse("gen_icon: Not an icon file");
  std::uint16_t count = file.u16(4);
  // Covers the whole directory at once, because the loop below indexes `iconFile` directly.
  if (!file.has(iconHeaderBytes, count * iconDirectoryEntryBytes))
    return refuse("gen_icon: Icon directory is truncated");
  std::vector<IconImage> images;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint64_t at = iconHeaderBytes + i * iconDirectoryEntryBytes;
    IconImage image{iconFile[at],     iconFile[at + 1], iconFile[at + 2], iconFile[at + 3],
                    file.u16(at + 4), file.u16(at + 6), file.u32(at + 8), file.u32(at + 12)};
    if (image.size == 0 || !file.has(image.offset, image.size))
      return refuse("gen_icon: Image " + std::to_string(i + 1) + " lies outside the icon file");
    completeFormat(image);
    images.push_back(image);
  }

  // All ids are taken before the first image is written, so running out halfway leaves no partial
  // icon in the output.
  std::vector<std::uint16_t> imageIds;
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::optional<std::uint16_t> imageId = out.takeIconId();
    if (!imageId) return refuse("gen_icon: Too many icon images");
    imageIds.push_back(*imageId);
  }
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    // The image is rounded up to 4 bytes with the file bytes that follow it, zeros past its end.
    std::uint64_t rounded = (static_cast<std::uint64_t>(image.size) + 3) & ~std::uint64_t{3};
    // Example: 5 bytes at offset 100 of a 106-byte file round up to 8; 6 are available and copied,
    // and 2 zeros are added. The subtraction cannot wrap, since the image was checked to lie
    // inside the file.
    std::uint64_t available = file.size() - image.offset;
    std::uint64_t copied = rounded < available ? rounded : available;
    out.addEntry(ResName::ordinal(iconType), ResName::ordinal(imageIds[i]), moveableDiscardableFlags,
                 iconFile.subspan(image.offset, copied), static_cast<std::uint32_t>(rounded - copied));
  }
  std::vector<std::uint8_t> group;
  putU16(group, file.u16(0));
  putU16(group, file.u16(2));
  putU16(group, count);
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    group.insert(group.end(), {image.width, image.height, image.colourCount, image.reserved});
    putU16(group, image.planes);
    putU16(group, image.bitCount);
    // The group lists the size from the directory, not the rounded one: 5 in the example above,
    // although the image entry's DataSize is 8.
    putU32(group, image.size);
    putU16(group, imageIds[i]);
  }
  out.holdBackGroup(ResName::ordinal(iconGroupType), entryName(id, name), moveableDiscardableFlags, group);
  return std::nullopt;
}

// Converts only the first directory entry, whatever count the file gives, so the group below
// always lists one image.
std::optional<ResGenError> gen_cursor(ResFileWriter& out, std::span<const std::uint8_t> cursorFile,
                                      std::int64_t id, const std::u16string& name) {
  if (name.empty())
    if (auto error = checkResourceId("gen_cursor", id)) return error;
  ResBytes file(cursorFile);
  constexpr std::uint64_t entry = iconHeaderBytes;
  if (!file.has(0, entry + iconDirectoryEntryBytes) || file.u16(4) == 0)
    return refuse("gen_cursor: Not a cursor file");
  std::uint32_t size = file.u32(entry + 8);
  std::uint32_t offset = file.u32(entry + 12);
  // The image starts with its bitmap header, whose bit count lies at offset 14.
  if (size < 16 || size > 0xFFFFFFFFu - 4 || !file.has(offset, size))
    return refuse("gen_cursor: Image lies outside the cursor file");
  // Taken after the checks, so a refused file uses up no id.
  std::optional<std::uint16_t> imageId = out.takeCursorId();
  if (!imageId) return refuse("gen_cursor: Too many cursor images");
  // Where an icon's directory entry has planes and bit count, a cursor's has the hot spot. The
  // resource keeps it in 4 bytes before the image, which is why the size test above leaves room
  // for 4 more.
  std::vector<std::uint8_t> image;
  putU16(image, file.u16(entry + 4)); // hot spot x
  putU16(image, file.u16(entry + 6)); // hot spot y
  image.insert(image.end(), cursorFile.begin() + offset, cursorFile.begin() + offset + size);
  out.addEntry(ResName::ordinal(cursorType), ResName::ordinal(*imageId), 0x1010, image);

  // One byte cannot hold 256, so the format writes it as 0.
  std::uint32_t width = cursorFile[entry] == 0 ? 256 : cursorFile[entry];
  std::uint32_t height = cursorFile[entry + 1] == 0 ? 256 : cursorFile[entry + 1];
  std::vector<std::uint8_t> group;
  putU16(group, 0);
  putU16(group, 2);
  putU16(group, 1);
  putU16(group, width);
  putU16(group, 2 * height); // the image holds the colour and the mask rows
  putU16(group, 1);
  // The check for at least 16 image bytes guarantees that this word lies inside the image.
  putU16(group, file.u16(offset + 14));
  // Counts the 4 hot spot bytes too, so it is 4 more than the size in the cursor file.
  putU32(group, static_cast<std::uint32_t>(image.size()));
  putU16(group, *imageId);
  out.addEntry(ResName::ordinal(cursorGroupType), entryName(id, name), moveableDiscardableFlags, group);
  return std::nullopt;
}

std::optional<ResGenError> gen_bitmap(ResFileWriter& out, std::span<const std::uint8_t> bitmapFile,
                                      std::int64_t id, const std::u16string& name) {
  if (name.empty())
    if (auto error = checkResourceId("gen_bitmap", id)) return error;
  // The length test must come first, as it protects the two index reads. It also demands at least
  // one byte after the file header.
  if (bitmapFile.size() <= bitmapFileHeaderBytes || bitmapFile[0] != 'B' || bitmapFile[1] != 'M')
    return refuse("gen_bitmap: Not a bitmap file");
  std::span<const std::uint8_t> data = bitmapFile.subspan(bitmapFileHeaderBytes);
  // The padding fills the data to a multiple of 4: 1078 bytes need 2. The outer remainder turns 4
  // into 0 when the data already fits.
  out.addEntry(ResName::ordinal(bitmapType), entryName(id, name), moveablePureFlags, data,
               static_cast<std::uint32_t>((4 - data.size() % 4) % 4));
  return std::nullopt;
}

void gen_typelibinfo(ResFileWriter& out, std::span<const std::uint8_t> typeLibrary) {
  out.addEntry(ResName::named(u"TYPELIB"), ResName::ordinal(1), moveablePureFlags, typeLibrary,
               static_cast<std::uint32_t>((4 - typeLibrary.size() % 4) % 4));
}

std::optional<ResGenError> add_ResFile(ResFileWriter& out, std::span<const std::uint8_t> resFile) {
  ResBytes file(resFile);
  ResEntryWalk walk(file);
  if (!walk.begin()) return refuse("add_ResFile: Not a resource file");
  ResEntry entry;
  // Reads every entry only to find damage; the contents of `entry` are not used. Copying inside
  // this loop could leave a partial file in the output when a later entry is bad.
  for (;;) {
    ResWalkStep step = walk.next(entry);
    if (step == ResWalkStep::damaged) return refuse("add_ResFile: Resource file is damaged");
    if (step == ResWalkStep::end) break;
  }
  // Drops the 32-byte lead entry, because the writer has already put its own at the start. Fillers
  // and any short tail are copied along.
  out.addRaw(resFile.subspan(32));
  return std::nullopt;
}

} // namespace cvx::rtool
