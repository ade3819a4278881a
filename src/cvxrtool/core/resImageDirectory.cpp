/*
 * Finds the resource section of an executable and walks its directory tree down to the position of
 * the data in the file. find must succeed first, as it yields the object that holds the section's
 * file offset and the RVA correction. Directory offsets count from the section's start, while data
 * entries hold RVAs; directory and dataEntry each apply the matching base. firstLanguage chains
 * the two for one resource.
 */
#include "cvxrtool/core/resImageDirectory.h"

#include "peFormat/peHeaders.h"
#include "peFormat/peLayout.h"

#include <utility>

namespace cvx::rtool {

namespace {

constexpr std::uint16_t mostSectionsExamined = 99;
constexpr std::uint64_t dataEntryBytes = 16;
constexpr std::uint64_t sectionHeaderBytes = peformat::sectionHeader::size;

} // namespace

std::optional<ImageResources> ImageResources::find(std::span<const std::uint8_t> file) {
  ResBytes bytes(file);
  peformat::PeHeaders headers;
  std::uint32_t resourceRva = 0, resourceSize = 0;
  if (peformat::readPeHeaders(file, headers) != peformat::peHeaderFault::none ||
      !headers.directory(file, peformat::directoryIndex::resources, resourceRva, resourceSize) ||
      resourceRva == 0)
    return std::nullopt;

  // The section table follows the optional header as its own size field places it.
  std::uint64_t sections = headers.sectionTable;
  std::uint16_t count = headers.file.sectionCount;
  if (count > mostSectionsExamined) count = mostSectionsExamined;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint64_t header = sections + i * sectionHeaderBytes;
    // A table cut off by the file's end stops the search with no result.
    if (!bytes.has(header, sectionHeaderBytes)) return std::nullopt;
    if (file[header + 1] != 'r' || file[header + 2] != 's' || file[header + 3] != 'r' ||
        file[header + 4] != 'c')
      continue;
    std::uint32_t rawData = bytes.u32(header + peformat::sectionHeader::rawData);
    // With a resource RVA of 0x5000 and raw data at 0x3200 the difference is 0x1E00, so data at
    // RVA 0x5100 lies at 0x3300. It is signed because the file offset may exceed the RVA.
    return ImageResources(file, rawData, static_cast<std::int64_t>(resourceRva) - rawData);
  }
  return std::nullopt;
}

std::optional<std::vector<ImageDirectoryEntry>> ImageResources::directory(std::uint32_t offset) const {
  // subspan requires an offset no larger than the span; an offset equal to the size gives an empty
  // one.
  if (sectionOffset_ > bytes_.size()) return std::nullopt;
  auto level = resformat::readResourceDirectory(bytes_.span().subspan(sectionOffset_), offset);
  if (!level) return std::nullopt;
  return std::move(level->entries);
}

std::optional<ImageDataEntry> ImageResources::dataEntry(std::uint32_t offset) const {
  std::uint64_t at = sectionOffset_ + offset;
  if (!bytes_.has(at, dataEntryBytes)) return std::nullopt;
  std::int64_t fileOffset = static_cast<std::int64_t>(bytes_.u32(at)) - rvaDelta_;
  std::uint32_t size = bytes_.u32(at + 4);
  // The sign is tested first, since a negative offset would become a huge one in the cast.
  if (fileOffset < 0 || !bytes_.has(static_cast<std::uint64_t>(fileOffset), size)) return std::nullopt;
  return ImageDataEntry{static_cast<std::uint64_t>(fileOffset), size};
}

std::optional<ImageDataEntry> ImageResources::firstLanguage(const ImageDirectoryEntry& resource) const {
  if (!resource.isDirectory()) return std::nullopt;
  std::optional<std::vector<ImageDirectoryEntry>> languages = directory(resource.offset());
  // The first language is taken whatever its id. Its target must be a data entry, not a further
  // directory level.
  if (!languages || languages->empty() || (*languages)[0].isDirectory()) return std::nullopt;
  return dataEntry((*languages)[0].offset());
}

} // namespace cvx::rtool
