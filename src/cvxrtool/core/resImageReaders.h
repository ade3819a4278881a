// The readers of icon, cursor and bitmap resources: each resource's bytes become a complete file
// image (.ico, .cur, .bmp) with every size taken from the resource, 32-bit.
//
// .ico: {0, 1, 1} (u16 each), one entry {width u8, height u8, colour count u8, 0, planes u16,
//       bit count u16, bytes in resource u32, offset 22 u32}, the resource's bytes.
// .cur: {0, 2, 1}, one entry {width, height, colour count, 0, hot spot x u16, hot spot y u16,
//       bytes u32, offset 22}, the image after the resource's 4-byte hot spot.
// .bmp: {"BM", file size u32, 0 u16, 0 u16, bits offset u32}, the resource's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cvx::rtool {

// Nothing when the resource is too short for its bitmap header (40 bytes, after the hot spot for
// cursors), or for a bitmap when its header is a 12-byte core header or its colour table reaches
// past the resource.
std::optional<std::vector<std::uint8_t>> res_get_icon(std::span<const std::uint8_t> resource);
std::optional<std::vector<std::uint8_t>> res_get_cursor(std::span<const std::uint8_t> resource);
std::optional<std::vector<std::uint8_t>> res_get_bitmap(std::span<const std::uint8_t> resource);

} // namespace cvx::rtool
