// The resource lookup in a mapped 32-bit PE image (see imageResources.h): three directory levels
// (resourceDirectory.h) from the section's start, down to a 16-byte data entry {relative address,
// size, code page, reserved}. In a mapped image a relative address is an offset into the image.
#include "resFormat/imageResources.h"

#include "peFormat/peHeaders.h"
#include "peFormat/peLayout.h"
#include "resFormat/resourceDirectory.h"

namespace cvx::resformat {

namespace {

// Finds a resource by type and name in a mapped PE image and pulls single strings out of a string
// block. The search takes the section's place from the PE headers, then walks type, name and
// language; each level yields an offset from the section's start, whose high bit tells a
// subdirectory from a data entry. Offsets and lengths are range-checked before the bytes they lead
// to are read, and a failed check ends in nullopt. The resource comes back as a view into the
// caller's image, so that memory must outlive it.
constexpr std::uint32_t highBit = 0x80000000u;

// Subtracts rather than adding at and count, so huge values cannot wrap round and pass. With 10
// bytes, at 8 and count 2 fit, count 3 does not.
bool fits(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t count) {
  return at <= bytes.size() && count <= bytes.size() - at;
}

// Little-endian and unchecked: callers must have tested the range with fits first.
std::uint16_t u16(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t u32(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  return u16(bytes, at) | static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

// Folds a to z only; other units, accented letters included, compare exactly.
char16_t foldAscii(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? unit - (u'a' - u'A') : unit;
}

class DirectoryWalk {
public:
  explicit DirectoryWalk(std::span<const std::uint8_t> section) : section_(section) {}

  // The target of the entry for `id` in the directory at `directory`; nullopt when absent.
  std::optional<std::uint32_t> entry(std::uint32_t directory, const ResourceIdentifier& id) const {
    auto level = readResourceDirectory(section_, directory);
    if (!level) return std::nullopt;
    // Named entries come first in the list, numbered ones after: with 2 named of 5, a string
    // searches 0 to 1 and a number 2 to 4.
    auto begin = level->entries.begin() + (id.isString ? 0 : level->namedCount);
    auto end = id.isString ? begin + level->namedCount : level->entries.end();
    for (auto it = begin; it != end; ++it)
      if (id.isString ? it->isNamed() && sameName(it->nameOffset(), id.text) : it->name == id.number)
        return it->target;
    return std::nullopt;
  }

  // The language entry: the neutral one when there is one, else the first.
  std::optional<std::uint32_t> languageEntry(std::uint32_t directory) const {
    if (auto neutral = entry(directory, ResourceIdentifier::ordinal(0))) return neutral;
    auto level = readResourceDirectory(section_, directory);
    if (!level || level->entries.empty()) return std::nullopt;
    return level->entries.front().target;
  }

private:
  // The stored name is a 16-bit count of units followed by the units, with no terminator; the
  // count is checked before the units are.
  bool sameName(std::uint32_t at, const std::u16string& text) const {
    if (!fits(section_, at, 2)) return false;
    std::uint16_t length = u16(section_, at);
    if (length != text.size() || !fits(section_, at + 2, 2ull * length)) return false;
    for (std::uint16_t i = 0; i < length; ++i)
      if (foldAscii(u16(section_, at + 2 + 2ull * i)) != foldAscii(text[i])) return false;
    return true;
  }

  std::span<const std::uint8_t> section_;
};

} // namespace

// Returns the size the header declares, without comparing it with the length of the span.
std::optional<std::uint32_t> mappedImageSize(std::span<const std::uint8_t> headers) {
  peformat::PeHeaders pe;
  if (peformat::readPeHeaders(headers, pe) != peformat::peHeaderFault::none) return std::nullopt;
  return pe.optional.sizeOfImage;
}

std::optional<std::span<const std::uint8_t>> findImageResource(std::span<const std::uint8_t> image,
                                                               const ResourceIdentifier& type,
                                                               const ResourceIdentifier& name) {
  peformat::PeHeaders pe;
  std::uint32_t sectionAddress = 0, sectionSize = 0;
  if (peformat::readPeHeaders(image, pe) != peformat::peHeaderFault::none ||
      !pe.directory(image, peformat::directoryIndex::resources, sectionAddress, sectionSize))
    return std::nullopt;
  if (sectionAddress == 0 || !fits(image, sectionAddress, sectionSize)) return std::nullopt;
  std::span<const std::uint8_t> section = image.subspan(sectionAddress, sectionSize);
  DirectoryWalk walk(section);

  // Type and name lead to directories, the language to a data entry.
  auto typeField = walk.entry(0, type);
  if (!typeField || (*typeField & highBit) == 0) return std::nullopt;
  auto nameField = walk.entry(*typeField & ~highBit, name);
  if (!nameField || (*nameField & highBit) == 0) return std::nullopt;
  auto dataField = walk.languageEntry(*nameField & ~highBit);
  if (!dataField || (*dataField & highBit) != 0 || !fits(section, *dataField, 16)) return std::nullopt;
  // Unlike the directory offsets, this address counts from the image's start, so it is checked
  // against the image and not the section.
  std::uint32_t dataAddress = u32(section, *dataField), dataSize = u32(section, *dataField + 4);
  if (!fits(image, dataAddress, dataSize)) return std::nullopt;
  return image.subspan(dataAddress, dataSize);
}

// Strings lie end to end, so reaching one means stepping over those before it. With lengths 2, 0
// and 1, index 2 starts at byte 8: 6 for the first, 2 for the empty one. An empty slot gives an
// empty string, while a block that ends too early gives nullopt.
std::optional<std::u16string> stringOfBlock(std::span<const std::uint8_t> block, unsigned index) {
  if (index > 15) return std::nullopt;
  std::uint64_t at = 0;
  for (unsigned i = 0;; ++i) {
    if (!fits(block, at, 2)) return std::nullopt;
    std::uint16_t length = u16(block, at);
    if (!fits(block, at + 2, 2ull * length)) return std::nullopt;
    if (i == index) {
      std::u16string text(length, u'\0');
      for (std::uint16_t k = 0; k < length; ++k)
        text[k] = static_cast<char16_t>(u16(block, at + 2 + 2ull * k));
      return text;
    }
    at += 2 + 2ull * length;
  }
}

} // namespace cvx::resformat
