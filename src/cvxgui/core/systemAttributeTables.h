// The native indexes behind the numbered system attributes: the system colour of attributes
// 104-129, the system metric of 203, 204, 207, 208 and 500-507, and the device capability of the
// screen's 400-403 (the printer's 404-407 ask the same four).
#pragma once

#include <array>
#include <cstdint>

namespace cvx::gui::attributeIndexes {

// COLOR_ indexes of attributes 104 to 129 (126 repeats 110's button text).
inline constexpr std::array<std::int32_t, 26> colours = {10, 2, 12, 1, 15, 16, 18, 9,  17, 13, 14, 11, 3,
                                                         19, 4, 7,  0, 5,  6,  8,  23, 24, 18, 20, 21, 22};
// SM_ indexes of attributes 500 to 507: frame, border and dialog-frame sizes, menu and caption.
inline constexpr std::array<std::int32_t, 8> frameMetrics = {32, 33, 5, 6, 7, 8, 15, 4};
inline constexpr std::int32_t mousePresent = 19, horizontalScrollHeight = 3, verticalScrollWidth = 2,
                              iconWidth = 11, iconHeight = 12;
// Device capabilities: attributes 400-403 (and 404-407) read these four in this order.
inline constexpr std::int32_t horizontalResolution = 8, verticalResolution = 10, bitsPerPixel = 12,
                              planes = 14, pixelsPerInchX = 88, pixelsPerInchY = 90;
inline constexpr std::array<std::int32_t, 4> resolutions = {verticalResolution, horizontalResolution,
                                                            pixelsPerInchX, pixelsPerInchY};

} // namespace cvx::gui::attributeIndexes
