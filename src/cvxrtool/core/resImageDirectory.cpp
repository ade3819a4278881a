#include "cvxrtool/core/resImageDirectory.h"

#include <utility>

namespace cvx::rtool {

namespace {

constexpr std::uint64_t newHeaderPointer = 60;
constexpr std::uint32_t peSignature = 0x00004550;
// After the signature: the 20-byte file header, then the optional header.
constexpr std::uint64_t peFileHeaderBytes = 20;
constexpr std::uint64_t sectionCountField = 2;
constexpr std::uint64_t optionalHeaderSizeField = 16;
constexpr std::uint16_t pe32Magic = 0x10B;
constexpr std::uint64_t directoryCountField = 92;
constexpr std::uint64_t resourceDirectoryField = 112;
constexpr std::uint32_t resourceDirectoryIndex = 2;
constexpr std::uint64_t sectionHeaderBytes = 40;
constexpr std::uint64_t rawDataPointerField = 20;
constexpr std::uint16_t mostSectionsExamined = 99;
constexpr std::uint64_t dataEntryBytes = 16;

} // namespace

std::optional<ImageResources> ImageResources::find(std::span<const std::uint8_t> file) {
  ResBytes bytes(file);
  if (!bytes.has(newHeaderPointer, 4)) return std::nullopt;
  std::uint64_t signature = bytes.u32(newHeaderPointer);
  std::uint64_t fileHeader = signature + 4;
  std::uint64_t optionalHeader = fileHeader + peFileHeaderBytes;
  if (!bytes.has(signature, 4) || bytes.u32(signature) != peSignature ||
      !bytes.has(fileHeader, peFileHeaderBytes))
    return std::nullopt;
  std::uint16_t optionalHeaderSize = bytes.u16(fileHeader + optionalHeaderSizeField);
  if (optionalHeaderSize < resourceDirectoryField + 8 || !bytes.has(optionalHeader, optionalHeaderSize) ||
      bytes.u16(optionalHeader) != pe32Magic ||
      bytes.u32(optionalHeader + directoryCountField) <= resourceDirectoryIndex)
    return std::nullopt;
  std::uint32_t resourceRva = bytes.u32(optionalHeader + resourceDirectoryField);
  if (resourceRva == 0) return std::nullopt;

  // The section table follows the optional header as its own size field places it.
  std::uint64_t sections = optionalHeader + optionalHeaderSize;
  std::uint16_t count = bytes.u16(fileHeader + sectionCountField);
  if (count > mostSectionsExamined) count = mostSectionsExamined;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint64_t header = sections + i * sectionHeaderBytes;
    if (!bytes.has(header, sectionHeaderBytes)) return std::nullopt;
    if (file[header + 1] != 'r' || file[header + 2] != 's' || file[header + 3] != 'r' ||
        file[header + 4] != 'c')
      continue;
    std::uint32_t rawData = bytes.u32(header + rawDataPointerField);
    return ImageResources(file, rawData, static_cast<std::int64_t>(resourceRva) - rawData);
  }
  return std::nullopt;
}

std::optional<std::vector<ImageDirectoryEntry>> ImageResources::directory(std::uint32_t offset) const {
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
  if (fileOffset < 0 || !bytes_.has(static_cast<std::uint64_t>(fileOffset), size)) return std::nullopt;
  return ImageDataEntry{static_cast<std::uint64_t>(fileOffset), size};
}

std::optional<ImageDataEntry> ImageResources::firstLanguage(const ImageDirectoryEntry& resource) const {
  if (!resource.isDirectory()) return std::nullopt;
  std::optional<std::vector<ImageDirectoryEntry>> languages = directory(resource.offset());
  if (!languages || languages->empty() || (*languages)[0].isDirectory()) return std::nullopt;
  return dataEntry((*languages)[0].offset());
}

} // namespace cvx::rtool
