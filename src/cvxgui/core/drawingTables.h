// The library's numbers for drawing tools and their native equivalents: brush styles, draw modes
// (binary raster operations minus one), map modes, background modes and the raster operations of
// picture drawing. Pen styles are the native ones and need no table.
#pragma once

#include <cstdint>

namespace cvx::gui {

// A native logical brush: style (BS_SOLID 0, BS_NULL 1, BS_HATCHED 2), colour, hatch.
struct nativeBrush {
  std::uint32_t style = 0;
  std::uint32_t colour = 0;
  std::int32_t hatch = 0;
};

inline constexpr std::uint32_t bsSolid = 0, bsNull = 1, bsHatched = 2;

// Library brush styles 1-8 (hollow, solid, six hatches); any other style is solid.
nativeBrush brushToNative(std::int32_t style, std::uint32_t colour);
std::int32_t brushFromNative(const nativeBrush& brush);

// Draw modes 0-15 are R2_BLACK..R2_WHITE minus one; any value passes through.
inline std::int32_t drawModeToNative(std::int32_t mode) {
  return mode + 1;
}
inline std::int32_t drawModeFromNative(std::int32_t rop2) {
  return rop2 - 1;
}
inline constexpr std::int32_t defaultDrawMode = 12; // R2_COPYPEN

// Map modes 0-6; outside that range MM_TEXT. Back: MM_ISOTROPIC and unknown values give 1.
std::int32_t mapModeToNative(std::int32_t mode);
std::int32_t mapModeFromNative(std::int32_t nativeMode);
inline bool isLibraryMapMode(std::int32_t mode) {
  return mode >= 0 && mode <= 6;
}

// Background mode: 1 transparent (TRANSPARENT 1), anything else opaque (OPAQUE 2).
inline std::int32_t backModeToNative(std::int32_t mode) {
  return mode == 1 ? 1 : 2;
}

// Raster-operation modes 1-15 of picture drawing; any other mode gives 0.
std::uint32_t ropFromMode(std::int32_t mode);

// MulDiv: a × b / c rounded half away from zero, computed in 64 bits; -1 when c is 0 or the
// result does not fit 32 bits.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

} // namespace cvx::gui
