// Tables of brush styles, map modes and raster operations.
#include "drawingTables.h"

#include <array>
#include <cstdlib>
#include <limits>

namespace cvx::gui {

// Maps the library's brush, map-mode and raster numbers to native ones and back, and scales
// integers with rounding. The functions are independent and keep no state; unknown input falls
// back to a fixed value instead of failing.
nativeBrush brushToNative(std::int32_t style, std::uint32_t colour) {
  if (style == 1) return {bsNull, colour, 0};
  if (style >= 3 && style <= 8) return {bsHatched, colour, style - 3}; // HS_HORIZONTAL 0 .. HS_DIAGCROSS 5
  return {bsSolid, colour, 0};
}

std::int32_t brushFromNative(const nativeBrush& brush) {
  if (brush.style == bsNull) return 1;
  if (brush.style == bsSolid) return 2;
  // Undoes the shift by 3 in brushToNative: hatch 0 gives style 3, hatch 5 gives style 8.
  if (brush.hatch >= 0 && brush.hatch <= 5) return brush.hatch + 3;
  return 7; // an unknown hatch reads as the cross hatch
}

namespace {
// Library map mode n -> native mode.
constexpr std::array<std::int32_t, 7> nativeMapModes = {8, 1, 3, 2, 5, 4, 6};
} // namespace

std::int32_t mapModeToNative(std::int32_t mode) {
  return isLibraryMapMode(mode) ? nativeMapModes[static_cast<std::size_t>(mode)] : 1;
}

std::int32_t mapModeFromNative(std::int32_t nativeMode) {
  // Searches the same table backwards, so the two directions cannot drift apart: native 5 is found
  // at index 4.
  for (std::size_t mode = 0; mode < nativeMapModes.size(); ++mode)
    if (nativeMapModes[mode] == nativeMode) return static_cast<std::int32_t>(mode);
  return 1;
}

std::uint32_t ropFromMode(std::int32_t mode) {
  static constexpr std::array<std::uint32_t, 16> operations = {
      0,          0x00000042, 0x00FF0062, 0x00550009, 0x00C000CA, 0x00BB0226, 0x00330008, 0x001100A6,
      0x00F00021, 0x005A0049, 0x00FB0A09, 0x008800C6, 0x00CC0020, 0x00440328, 0x00660046, 0x00EE0086};
  // The range test comes before the cast, so a negative mode never becomes an index; mode 12 gives
  // SRCCOPY.
  return mode >= 1 && mode <= 15 ? operations[static_cast<std::size_t>(mode)] : 0;
}

std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  // A true result can also be -1, so callers cannot tell it from a failure by the value alone.
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t divisor = c;
  // Rounds on magnitudes and restores the sign afterwards: -5 * 1 / 2 becomes (5 + 1) / 2 = 3,
  // then -3.
  const std::int64_t magnitude = (std::llabs(product) + std::llabs(divisor) / 2) / std::llabs(divisor);
  const std::int64_t result = (product < 0) != (divisor < 0) ? -magnitude : magnitude;
  if (result > std::numeric_limits<std::int32_t>::max() || result < std::numeric_limits<std::int32_t>::min())
    return -1;
  return static_cast<std::int32_t>(result);
}

} // namespace cvx::gui
