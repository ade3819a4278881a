// Windows-format metafiles of the drawing calls the library records: the 18-byte header
// (type u16 = 1 in memory, header size u16 = 9 words, version u16 = 0x0300, size u32 in words,
// object count u16, largest record u32 in words, parameter count u16 = 0), then records of
// {size u32 in words, function u16, 16-bit parameters}, ended by the record {3, 0}. Parameters are
// stored in the format's order, last coordinate first: a rectangle as bottom, right, top, left.
#pragma once

#include "byteFields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::gui {

inline constexpr std::size_t metafileHeaderSize = 18;

enum class metafileCall : std::uint16_t {
  rectangle = 0x041B,
  ellipse = 0x0418,
  moveTo = 0x0214,
  lineTo = 0x0213,
  textOut = 0x0521,
};

// One recorded call: its kind, its coordinates in the order x, y (rectangles: left, top, right,
// bottom) and, for text, its 8-bit text.
struct recordedCall {
  metafileCall call = metafileCall::rectangle;
  std::vector<std::int16_t> coordinates;
  std::string text;
  bool operator==(const recordedCall&) const = default;
};

std::vector<std::uint8_t> writeWindowsMetafile(const std::vector<recordedCall>& calls);
// The calls of a metafile; nothing when the header or any record does not fit the bytes, a record
// is shorter than its function needs, or the end record is missing. Unknown functions are skipped.
std::optional<std::vector<recordedCall>> readWindowsMetafile(byteView bytes);

} // namespace cvx::gui
