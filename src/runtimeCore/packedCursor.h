// Packed source positions: the line (from 1) shifted left by 12 bits, or-ed with the column
// (from 1) in the low 12 bits. Packing keeps only the low 12 bits of the column and the low 20
// bits of the line; callers that may meet wider columns or longer texts clamp them to
// maxPackedColumn and maxPackedLine first (line 1048575 stands for "no position"). Ordered by
// line, then column, as plain unsigned numbers.
#pragma once

#include <cstdint>

namespace cvx::runtime {

using PackedCursor = std::uint32_t;

constexpr std::uint32_t maxPackedColumn = 4095;
// The largest line of a real position: the one above it is the line of "no position".
constexpr std::uint32_t maxPackedLine = 1048574;

constexpr PackedCursor packCursor(std::uint32_t line, std::uint32_t column) {
  return (line << 12) | (column & maxPackedColumn);
}

struct LineColumn {
  std::uint32_t line;
  std::uint32_t column;
  friend constexpr bool operator==(LineColumn, LineColumn) = default;
};

constexpr LineColumn unpackCursor(PackedCursor packed) {
  return {packed >> 12, packed & maxPackedColumn};
}

} // namespace cvx::runtime
