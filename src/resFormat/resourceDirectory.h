// One level of the resource directory of a PE image: a 16-byte header (characteristics, time,
// version, named count, numbered count) followed by 8-byte entries, the named ones first. Read
// from the resource section's bytes, every entry checked to lie within them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cvx::resformat {

// One 8-byte entry: its name field (an ordinal, or with the high bit the offset of a counted
// UTF-16 name) and its target (with the high bit a directory below, else a 16-byte data entry).
// Offsets count from the start of the resource section.
struct ResourceDirectoryEntry {
  std::uint32_t name = 0;
  std::uint32_t target = 0;

  std::uint16_t number() const { return static_cast<std::uint16_t>(name); }
  bool isNamed() const { return (name & 0x80000000u) != 0; }
  std::uint32_t nameOffset() const { return name & 0x7FFFFFFFu; }
  bool isDirectory() const { return (target & 0x80000000u) != 0; }
  std::uint32_t offset() const { return target & 0x7FFFFFFFu; }
};

struct ResourceDirectory {
  std::uint16_t namedCount = 0;
  std::vector<ResourceDirectoryEntry> entries; // the named ones first, then the numbered
};

// The directory at `offset` within `section`; nullopt when its header or any of its entries lies
// outside the bytes given.
std::optional<ResourceDirectory> readResourceDirectory(std::span<const std::uint8_t> section,
                                                       std::uint64_t offset);

} // namespace cvx::resformat
