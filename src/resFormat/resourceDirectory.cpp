// Reading one level of a PE resource directory (see resourceDirectory.h): the counts at offsets
// 12 and 14 of the header, then the entries, all within the section's bytes.
#include "resFormat/resourceDirectory.h"

namespace cvx::resformat {

namespace {

constexpr std::uint64_t headerBytes = 16;
constexpr std::uint64_t entryBytes = 8;

std::uint16_t u16(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t u32(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  return u16(bytes, at) | static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

bool fits(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t count) {
  return at <= bytes.size() && count <= bytes.size() - at;
}

} // namespace

std::optional<ResourceDirectory> readResourceDirectory(std::span<const std::uint8_t> section,
                                                       std::uint64_t offset) {
  if (!fits(section, offset, headerBytes)) return std::nullopt;
  ResourceDirectory directory;
  directory.namedCount = u16(section, offset + 12);
  std::uint64_t count = std::uint64_t{directory.namedCount} + u16(section, offset + 14);
  std::uint64_t first = offset + headerBytes;
  if (!fits(section, first, count * entryBytes)) return std::nullopt;
  directory.entries.reserve(count);
  for (std::uint64_t at = first; at < first + count * entryBytes; at += entryBytes)
    directory.entries.push_back({u32(section, at), u32(section, at + 4)});
  return directory;
}

} // namespace cvx::resformat
