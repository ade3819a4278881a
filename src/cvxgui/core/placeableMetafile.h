// The 22-byte placeable header in front of a Windows-format metafile file, little-endian:
//   0 key u32 0x9AC6CDD7, 4 handle u16 (0), 6 left, 8 top, 10 right, 12 bottom (int16 each),
//   14 units per inch u16, 16 reserved u32 (0), 20 checksum u16 = XOR of the ten words at 0-18.
// Also the choice of a metafile file's kind by its name's extension.
#pragma once

#include "byteFields.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::gui {

inline constexpr std::size_t placeableHeaderSize = 22;
inline constexpr std::uint32_t placeableKey = 0x9AC6CDD7u;

struct metafileBounds {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const metafileBounds&) const = default;
};

struct placeableHeader {
  metafileBounds bounds; // as read: see readPlaceableHeader
  std::uint16_t unitsPerInch = 0;
};

std::uint16_t placeableChecksum(std::span<const std::uint8_t, placeableHeaderSize> header);

// The header of a metafile saved with these bounds (low 16 bits of each) and units per inch.
std::array<std::uint8_t, placeableHeaderSize> writePlaceableHeader(const metafileBounds& bounds,
                                                                   std::uint16_t unitsPerInch);

// The header at the start of a file, or nothing when the file is shorter than the header or does
// not start with the key. Each coordinate is read as an unsigned 16-bit value; left becomes
// left - 65536 when it is greater than right, and top likewise against bottom.
std::optional<placeableHeader> readPlaceableHeader(byteView file);

enum class metafileKind { unsupported, windowsFormat, enhanced };
// ".wmf" or ".emf" at the end of the name, in any case; names under four characters are unsupported.
metafileKind metafileKindOfName(std::u16string_view name);

// The placeholder bounds of a Windows-format file without a placeable header.
inline constexpr metafileBounds unplacedMetafileBounds{0, 0, 100, 100};

} // namespace cvx::gui
