// The values that records carry in more than one stream primitive: 64-bit time stamps (two
// 4-byte halves, low half first, the bytes of a little-endian 64-bit number) and source ranges
// (start, then end). Writing works over the length counter and the writer alike; reading has a
// mandatory form and one that falls back to a default, half by half, at a record's own end.
#pragma once

#include "cvxc/recordStreaming/recordStreamReader.h"

#include <cstdint>

namespace cvx::compiler::recordStreaming {

// A source range as records carry it: the two packed positions, start and end.
struct cursorRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const cursorRange&, const cursorRange&) = default;
};

template <typename Stream> void writeTime(Stream& stream, std::uint64_t value) {
  stream.writeInteger(static_cast<std::int32_t>(static_cast<std::uint32_t>(value & 0xFFFFFFFFu)));
  stream.writeInteger(static_cast<std::int32_t>(static_cast<std::uint32_t>(value >> 32)));
}

template <typename Stream> void writeCursorRange(Stream& stream, const cursorRange& range) {
  stream.writeInteger(static_cast<std::int32_t>(range.start));
  stream.writeInteger(static_cast<std::int32_t>(range.end));
}

inline std::uint64_t joinHalves(std::int32_t low, std::int32_t high) {
  return (std::uint64_t{static_cast<std::uint32_t>(high)} << 32) | static_cast<std::uint32_t>(low);
}

inline std::uint64_t readTime(recordStreamReader& reader) {
  std::int32_t low = reader.readIntegerWithCheck();
  return joinHalves(low, reader.readIntegerWithCheck());
}

inline std::uint64_t readTimeWithDefault(recordStreamReader& reader, std::uint64_t fallback) {
  std::int32_t low = reader.readIntegerWithDefault(static_cast<std::int32_t>(fallback & 0xFFFFFFFFu));
  return joinHalves(low, reader.readIntegerWithDefault(static_cast<std::int32_t>(fallback >> 32)));
}

inline cursorRange readCursorRange(recordStreamReader& reader) {
  std::uint32_t start = static_cast<std::uint32_t>(reader.readIntegerWithCheck());
  return {start, static_cast<std::uint32_t>(reader.readIntegerWithCheck())};
}

inline cursorRange readCursorRangeWithDefault(recordStreamReader& reader, const cursorRange& fallback) {
  std::uint32_t start =
      static_cast<std::uint32_t>(reader.readIntegerWithDefault(static_cast<std::int32_t>(fallback.start)));
  return {start,
          static_cast<std::uint32_t>(reader.readIntegerWithDefault(static_cast<std::int32_t>(fallback.end)))};
}

} // namespace cvx::compiler::recordStreaming
