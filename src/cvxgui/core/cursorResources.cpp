// Group resources and monochrome cursor images (see cursorResources.h).
#include "cursorResources.h"

namespace cvx::gui {
namespace {

// Picks an image id out of a group resource and unpacks a monochrome cursor image into two
// separate planes. Both functions check the lengths before they read the parts those lengths
// cover, because the little-endian helpers they share do no bounds checks of their own. The cursor
// path validates the header, works out where the rows lie, checks that they fit, and then copies
// them.
constexpr std::size_t groupHeader = 6, groupEntry = 14, hotSpotBytes = 4, infoHeaderBytes = 40;

// The caller must make sure that at + 1 lies inside the bytes.
std::uint32_t u16At(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) {
  return u16At(b, at) | u16At(b, at + 2) << 16;
}

} // namespace

std::optional<std::uint16_t> groupImageId(std::span<const std::uint8_t> group, groupKind kind,
                                          std::int32_t size) {
  if (group.size() < groupHeader || u16At(group, 2) != static_cast<std::uint32_t>(kind)) return std::nullopt;
  const std::size_t count = u16At(group, 4);
  // Two entries need 6 + 14 * 2 = 34 bytes. A count of 0 is refused so that the fallback at the
  // end has a first entry to read.
  if (count == 0 || group.size() < groupHeader + groupEntry * count) return std::nullopt;
  std::optional<std::uint16_t> best;
  std::uint32_t bestBits = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = groupHeader + groupEntry * i;
    // Icons keep the width in a byte (0 for 256), cursors in a word; both keep the bit count at 6.
    std::uint32_t width = kind == groupKind::icon ? group[at] : u16At(group, at);
    if (kind == groupKind::icon && width == 0) width = 256;
    const std::uint32_t bits = u16At(group, at + 6);
    // Of two 32-pixel images with 4 and 8 bits the 8-bit one wins; on a tie the earlier entry
    // stays. Testing for no best yet lets an entry with a bit count of 0 be chosen.
    if (width == static_cast<std::uint32_t>(size) && (!best || bits > bestBits)) {
      best = static_cast<std::uint16_t>(u16At(group, at + 12));
      bestBits = bits;
    }
  }
  return best ? best : static_cast<std::uint16_t>(u16At(group, groupHeader + 12));
}

std::optional<cursorImage> monochromeCursor(std::span<const std::uint8_t> resource) {
  if (resource.size() < hotSpotBytes + infoHeaderBytes) return std::nullopt;
  const std::span<const std::uint8_t> dib = resource.subspan(hotSpotBytes);
  const std::uint32_t headerSize = u32At(dib, 0);
  const auto width = static_cast<std::int32_t>(u32At(dib, 4));
  const auto doubledHeight = static_cast<std::int32_t>(u32At(dib, 8));
  const std::uint32_t bitCount = u16At(dib, 14), compression = u32At(dib, 16);
  std::uint32_t coloursUsed = u32At(dib, 32);
  // The limits on width and height also keep the size calculations below small. The doubled height
  // must be even because it covers two planes of equal height.
  if (headerSize < infoHeaderBytes || headerSize > dib.size() || bitCount != 1 || compression != 0 ||
      width <= 0 || width > 256 || doubledHeight <= 0 || doubledHeight > 512 || doubledHeight % 2 != 0 ||
      coloursUsed > 2)
    return std::nullopt;
  // In a bitmap header 0 means the full palette, which is two colours at one bit per pixel.
  if (coloursUsed == 0) coloursUsed = 2;
  const std::int32_t height = doubledHeight / 2;
  // Bitmap rows are padded to 4 bytes and plane rows to 2: a width of 48 gives strides of 8 and 6,
  // a width of 32 gives 4 for both.
  const std::size_t dibStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t planeStride = ((static_cast<std::size_t>(width) + 15) / 16) * 2;
  const std::size_t xorAt = headerSize + 4 * coloursUsed;
  const std::size_t planeBytes = dibStride * static_cast<std::size_t>(height);
  // The first test must come first, as the subtraction would wrap if the palette ran past the end.
  if (xorAt > dib.size() || dib.size() - xorAt < 2 * planeBytes) return std::nullopt;

  cursorImage image;
  image.hotSpotX = static_cast<std::int32_t>(u16At(resource, 0));
  image.hotSpotY = static_cast<std::int32_t>(u16At(resource, 2));
  image.width = width;
  image.height = height;
  // Row 0 of the plane comes from the last stored row. Copying planeStride bytes leaves out the
  // extra padding and stays within the row, since planeStride is never larger than dibStride.
  auto topDown = [&](std::size_t planeAt, std::vector<std::uint8_t>& plane) {
    plane.assign(planeStride * static_cast<std::size_t>(height), 0);
    for (std::int32_t row = 0; row < height; ++row) {
      const std::size_t from = planeAt + dibStride * static_cast<std::size_t>(height - 1 - row);
      for (std::size_t k = 0; k < planeStride; ++k)
        plane[planeStride * static_cast<std::size_t>(row) + k] = dib[from + k];
    }
  };
  topDown(xorAt, image.xorPlane);
  topDown(xorAt + planeBytes, image.andPlane);
  return image;
}

} // namespace cvx::gui
