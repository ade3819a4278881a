// Cursors and icons as resources hold them: a group resource lists the images of one cursor or
// icon ({u16 0, u16 type: 1 icon, 2 cursor, u16 count}, then 14-byte entries whose last u16 is the
// image's resource id), and a cursor image is its hot spot {u16 x, u16 y} followed by a device-
// independent bitmap of twice the cursor's height: the colour (XOR) rows, then the mask (AND)
// rows, each bottom-up and padded to 32 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cvx::gui {

enum class groupKind : std::uint16_t { icon = 1, cursor = 2 };

// The resource id of the image of a group that fits `size` pixels best: an image of exactly that
// width with the most bits per pixel, else the first. nullopt for a group that is not of that
// kind, lists no image, or ends before its entries do.
std::optional<std::uint16_t> groupImageId(std::span<const std::uint8_t> group, groupKind kind,
                                          std::int32_t size);

// A monochrome cursor with both planes top to bottom, each row padded to 16 bits.
struct cursorImage {
  std::int32_t hotSpotX = 0, hotSpotY = 0, width = 0, height = 0;
  std::vector<std::uint8_t> andPlane, xorPlane;
};

// The cursor of a cursor image resource; nullopt unless it is an uncompressed bitmap of one bit
// per pixel whose rows all lie within the bytes.
std::optional<cursorImage> monochromeCursor(std::span<const std::uint8_t> resource);

} // namespace cvx::gui
