// The image editor's operations on pixel buffers and on .ico, .cur and .bmp files.
//
// Image buffer for width w and height h: w x h pixel bytes (palette indices), bottom row first,
// each row left to right, so pixel (x, y) with x, y from 1 (left, top) is byte (h - y) x w + x - 1;
// icons and cursors follow with a transparency mask of w x h bits (most significant bit first, in
// pixel order, unpadded, rounded up to whole bytes; a set bit is transparent). Bitmaps (kind 29)
// have no mask. Palettes are 4 bytes per colour: blue, green, red, 0. Colour values are 0x00BBGGRR.
// Colour counts are 2, 8, 16 or 256; 8 colours are kept with 16 palette entries and 4 bits per
// pixel in files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cvx::rtool {

using EdBuffer = std::vector<std::uint8_t>;

constexpr std::int32_t bitmapKind = 29;

// The buffer's size for an image of this kind, or nothing for sizes of 0 or beyond 4096 x 4096.
std::optional<std::uint64_t> edicon_BufferSize(std::int32_t kind, std::uint32_t w, std::uint32_t h);

// A new image: a bitmap's pixels all colourCount - 1; an icon's or cursor's pixels 0 and fully
// transparent. The palette gets 4 x colourCount bytes: black and white for 2 colours, the
// default table for 16, zeros otherwise. Nothing for a size edicon_BufferSize refuses.
std::optional<EdBuffer> edicon_NewImage(std::uint32_t colourCount, std::int32_t kind, std::uint32_t w,
                                        std::uint32_t h, EdBuffer& palette);

// Pixel access; nothing (no change) when the buffer does not fit w and h or the pixel lies
// outside the image.
std::optional<std::uint8_t> edicon_GetNumColor(const EdBuffer& image, std::int32_t kind, std::uint32_t x,
                                               std::uint32_t y, std::uint32_t w, std::uint32_t h,
                                               bool& transparent);
bool edicon_SetNumColor(EdBuffer& image, std::int32_t kind, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                        std::uint32_t h, bool transparent, std::uint8_t index);

// Inverts the pixels (not the mask): with 8 colours 0 and 15 become 15 - index and others
// 23 - index; otherwise index becomes colourCount - 1 - index.
bool edicon_InverseImage(EdBuffer& image, std::uint32_t w, std::uint32_t h, std::uint32_t colourCount);

// Paints the 4-connected region of pixels equal (index and transparency) to the start pixel.
bool edicon_FloodFill(EdBuffer& image, std::int32_t kind, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                      std::uint32_t h, std::uint8_t index, bool transparent);

// The colour value of a palette entry; nothing past the palette.
std::optional<std::uint32_t> edicon_ByteColor(std::uint32_t index, std::span<const std::uint8_t> palette);
// The first entry equal to the colour, else the first equal in the 5 high bits of each channel.
std::optional<std::uint32_t> edicon_ColorByte(std::span<const std::uint8_t> palette, std::uint32_t colour);

struct EdImageFile {
  EdBuffer image;
  std::uint32_t colourCount = 0;
  EdBuffer palette;
  std::uint32_t width = 0, height = 0;
  std::uint16_t hotSpotX = 0, hotSpotY = 0;
};

// File readers: nothing for a file of another type, an icon file of more than one image, a
// bitmap of more than 8 bits per pixel or larger than 64 x 64, or any header, palette or row
// that lies outside the file.
std::optional<EdImageFile> edicon_GetIconFromFile(std::span<const std::uint8_t> file);
std::optional<EdImageFile> edicon_GetCursorFromFile(std::span<const std::uint8_t> file);
std::optional<EdImageFile> edicon_GetBitMapFromFile(std::span<const std::uint8_t> file);

// File writers: rows and mask rows padded to 4 bytes. Nothing for a colour count other than
// 2, 8, 16 and 256 or a buffer that does not fit w and h.
std::optional<EdBuffer> edicon_SetIconToFile(const EdImageFile& image);
std::optional<EdBuffer> edicon_SetCursorToFile(const EdImageFile& image);
std::optional<EdBuffer> edicon_SetBitMapToFile(const EdImageFile& image);

} // namespace cvx::rtool
