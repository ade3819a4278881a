// The headless graphics service's device capabilities, saved states, memory contexts and
// bitmaps: pixels of memory bitmaps and windows, bitmap transfers with ternary raster operations,
// and device-independent bitmaps read into and stretched onto contexts.
#include "headlessGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace cvx::platform {

namespace {

// The most pixels one transfer or stretch touches; a larger one is refused.
constexpr std::int64_t largestTransfer = std::int64_t{1} << 26;

// Copied bytewise because header fields may lie at unaligned addresses in the caller's data. The
// value is taken in the host's byte order.
std::uint32_t loadU32(const std::uint8_t* at) {
  std::uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

std::uint16_t loadU16(const std::uint8_t* at) {
  std::uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}

// A packed device-independent bitmap, uncompressed, as far as its bytes hold it.
struct packedDib {
  // Both are positive and at most 65535 once readPackedDib has accepted the bitmap.
  std::int32_t width = 0, height = 0;
  // colours is the number of colour table entries and is 0 for 24 and 32 bits. entrySize is 3
  // bytes behind a 12-byte header and 4 behind the longer ones.
  std::uint32_t bits = 0, colours = 0, entrySize = 4;
  // All in bytes. The colour table starts at headerSize and the rows at bitsOffset, both counted
  // from the start of data.
  std::size_t headerSize = 0, rowBytes = 0, bitsOffset = 0;
  // A view of the caller's bytes, which must outlive this layout.
  std::span<const std::uint8_t> data;

  // The colour value (red lowest) of the pixel at x in stored row `row` (bottom-up).
  std::uint32_t colour(std::int32_t x, std::int32_t row) const {
    // Neither x nor row is checked here: callers keep them within width and height, and must have
    // had the rows checked by readPackedDib.
    const std::uint8_t* r = data.data() + bitsOffset + rowBytes * static_cast<std::size_t>(row);
    const auto ux = static_cast<std::size_t>(x);
    std::uint32_t index = 0;
    switch (bits) {
    case 1:
      // The leftmost pixel sits in the highest bit of its byte.
      index = (r[ux / 8] >> (7 - ux % 8)) & 1;
      break;
    case 4:
      // The left pixel of a pair is the high half: byte 0x5A holds 5 for an even x and 10 for the
      // odd one after it.
      index = ux % 2 == 0 ? r[ux / 2] >> 4 : r[ux / 2] & 0xF;
      break;
    case 8:
      index = r[ux];
      break;
    case 24:
      // Pixels are stored blue, green, red, so the bytes are swapped to put red lowest.
      return r[3 * ux + 2] | r[3 * ux + 1] << 8 | r[3 * ux] << 16;
    default: // 32
      return r[4 * ux + 2] | r[4 * ux + 1] << 8 | r[4 * ux] << 16;
    }
    // A table may be shorter than the pixel depth allows. An index past its end gives black
    // instead of a read into the row data.
    if (index >= colours) return 0;
    const std::uint8_t* entry = data.data() + headerSize + index * entrySize;
    return entry[2] | entry[1] << 8 | entry[0] << 16;
  }
};

// The layout of an uncompressed packed bitmap of 1, 4, 8, 24 or 32 bits whose colour table and
// rows (with `withRows`; else the header alone, as a bitmap made without initial bits needs)
// fit its bytes; nothing otherwise.
std::optional<packedDib> readPackedDib(std::span<const std::uint8_t> data, bool withRows) {
  packedDib dib;
  dib.data = data;
  // Twelve bytes cover the shortest header, so its size field and all of its other fields can be
  // read after this test.
  if (data.size() < 12) return std::nullopt;
  dib.headerSize = loadU32(data.data());
  std::uint32_t used = 0;
  if (dib.headerSize == 12) {
    dib.width = loadU16(&data[4]);
    dib.height = loadU16(&data[6]);
    dib.bits = loadU16(&data[10]);
    dib.entrySize = 3;
  } else if (dib.headerSize >= 40 && dib.headerSize <= data.size()) {
    // These fields are signed. A negative height, which marks rows stored top-down, is therefore
    // refused by the range test below.
    dib.width = static_cast<std::int32_t>(loadU32(&data[4]));
    dib.height = static_cast<std::int32_t>(loadU32(&data[8]));
    dib.bits = loadU16(&data[14]);
    if (loadU32(&data[16]) != 0) return std::nullopt; // compressed
    used = loadU32(&data[32]);
  } else {
    return std::nullopt;
  }
  if (dib.width <= 0 || dib.height <= 0 || dib.width > 65535 || dib.height > 65535 ||
      !(dib.bits == 1 || dib.bits == 4 || dib.bits == 8 || dib.bits == 24 || dib.bits == 32) || used > 256)
    return std::nullopt;
  // A count of 0 stands for the full table, which is 256 entries at 8 bits. With 24 or 32 bits no
  // table is counted, so the rows follow the header directly.
  dib.colours = dib.bits <= 8 ? (used != 0 ? used : 1u << dib.bits) : 0;
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, which round up
  // to 16 bytes.
  dib.rowBytes = (static_cast<std::size_t>(dib.width) * dib.bits + 31) / 32 * 4;
  dib.bitsOffset = dib.headerSize + dib.colours * dib.entrySize;
  // Without rows, the table and the pixels may be absent from the data, so colour must not be
  // called on such a result.
  const std::size_t need =
      withRows ? dib.bitsOffset + dib.rowBytes * static_cast<std::size_t>(dib.height) : dib.headerSize;
  if (need > data.size()) return std::nullopt;
  return dib;
}

// The ternary raster operation on 24-bit colours: bit i of the operation's index byte gives the
// result for pattern, source and destination bits (P << 2 | S << 1 | D) = i.
std::uint32_t ternary(std::uint32_t rop, std::uint32_t pattern, std::uint32_t source,
                      std::uint32_t destination) {
  // For an operation of 0x00CC0020 the index byte is 0xCC, with bits 2, 3, 6 and 7 set. Those are
  // the four cases where the source bit is 1, so the result is the source itself.
  const std::uint32_t index = (rop >> 16) & 0xFF;
  std::uint32_t result = 0;
  for (std::uint32_t i = 0; i < 8; ++i) {
    if (!(index >> i & 1)) continue;
    // Each operand is inverted where its bit in i is 0, so that the AND below leaves a 1 just in
    // the bit positions whose three input bits form i.
    const std::uint32_t p = (i & 4) ? pattern : ~pattern, s = (i & 2) ? source : ~source,
                        d = (i & 1) ? destination : ~destination;
    result |= p & s & d;
  }
  // The inversions also set bits above the 24 colour bits; they are dropped here.
  return result & 0xFFFFFF;
}

} // namespace

std::int32_t headlessGraphics::deviceCaps(gdiHandle dc, std::int32_t index) const {
  // Handle 0 asks about the screen without a context. An unknown handle gives 0, just as an
  // unknown index does.
  if (dc != 0 && !find(dc)) return 0;
  switch (index) {
  case horizontalResolution:
    return 1024;
  case verticalResolution:
    return 768;
  case bitsPerPixel:
    return screenBits;
  case planes:
    return 1;
  case pixelsPerInchX:
  case pixelsPerInchY:
    return 96;
  default:
    return 0;
  }
}

// The returned number is the stack depth after the push, and is the level that restoreState takes
// to come back to this state. 0 means failure, as levels start at 1.
std::int32_t headlessGraphics::saveState(gdiHandle dc) {
  context* c = find(dc);
  if (!c) return 0;
  c->saved.push_back(*c);
  note(dc, "save");
  return static_cast<std::int32_t>(c->saved.size());
}

bool headlessGraphics::restoreState(gdiHandle dc, std::int32_t saved) {
  context* c = find(dc);
  if (!c) return false;
  const auto depth = static_cast<std::int32_t>(c->saved.size());
  // A negative number counts back from the newest state: with three saved, -1 is level 3 and -3 is
  // level 1. Zero and levels beyond the depth are refused.
  const std::int32_t level = saved < 0 ? depth + 1 + saved : saved;
  if (level < 1 || level > depth) return false;
  // Only the drawingState part of the context is assigned; its other members stay as they are.
  static_cast<drawingState&>(*c) = c->saved[static_cast<std::size_t>(level - 1)];
  // The restored level goes too, together with all newer ones: restoring level 2 of 3 leaves one
  // saved state.
  c->saved.resize(static_cast<std::size_t>(level - 1));
  note(dc, "restore");
  return true;
}

gdiHandle headlessGraphics::createMemoryDC(gdiHandle compatibleWith) {
  // The other context only has to exist. None of its state is taken over, and the new context
  // starts from the defaults.
  if (compatibleWith != 0 && !find(compatibleWith)) return 0;
  context c;
  c.memory = true;
  contexts_.emplace(nextContext_, c);
  note(nextContext_, "memory");
  // The counter moves on only now, because the map entry and the note above use the same handle.
  return nextContext_++;
}

bool headlessGraphics::deleteDC(gdiHandle dc) {
  const context* c = find(dc);
  // Contexts that belong to a window or to a paint cycle are not deleted here.
  if (!c || c->window != 0 || c->paint) return false;
  note(dc, "deleted");
  // The pointer c is dangling from here on.
  contexts_.erase(dc);
  return true;
}

gdiHandle headlessGraphics::createCompatibleBitmap(gdiHandle dc, std::int32_t width, std::int32_t height) {
  // The product is taken in 64 bits, since two large sizes would overflow 32. 8192 by 8192 is
  // exactly the limit and is still accepted.
  if ((dc != 0 && !find(dc)) || width <= 0 || height <= 0 || std::int64_t{width} * height > largestTransfer)
    return 0;
  // Pixels are stored row by row from the top, one 32-bit value each with red lowest, and start as
  // black.
  bitmapPixels bitmap{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0)};
  objects_.emplace(nextObject_, std::move(bitmap));
  return nextObject_++;
}

gdiHandle headlessGraphics::createDibBitmap(gdiHandle dc, std::span<const std::uint8_t> data,
                                            bool initialise) {
  // When no initial bits are wanted, only the header has to fit the data, and the bitmap keeps the
  // black it is created with.
  const auto dib = readPackedDib(data, initialise);
  if (!dib || (dc != 0 && !find(dc))) return 0;
  // This also applies the limit on the pixel count, which the layout check does not.
  const gdiHandle handle = createCompatibleBitmap(dc, dib->width, dib->height);
  if (handle == 0 || !initialise) return handle;
  bitmapPixels& bitmap = std::get<bitmapPixels>(objects_.at(handle));
  // Stored rows run bottom-up and bitmap rows top-down, so row 0 here comes from the last stored
  // row.
  for (std::int32_t y = 0; y < dib->height; ++y)
    for (std::int32_t x = 0; x < dib->width; ++x)
      bitmap.pixels[static_cast<std::size_t>(y) * dib->width + x] = dib->colour(x, dib->height - 1 - y);
  return handle;
}

std::optional<nativeGraphics::bitmapDescription> headlessGraphics::bitmapOf(gdiHandle handle) const {
  const auto found = objects_.find(handle);
  if (found == objects_.end() || !std::holds_alternative<bitmapPixels>(found->second)) return std::nullopt;
  const bitmapPixels& bitmap = std::get<bitmapPixels>(found->second);
  // Planes and depth are those deviceCaps reports, whatever depth the bitmap was made from,
  // because all bitmaps keep their pixels in the same form.
  return bitmapDescription{bitmap.width, bitmap.height, 1, screenBits};
}

// The data is both input and output: the caller fills in the header, which chooses the format, and
// this method writes the colour table and rows behind it. Nothing is written when it returns
// false.
bool headlessGraphics::readBitmapRows(gdiHandle dc, gdiHandle handle, std::span<std::uint8_t> data) {
  const auto found = objects_.find(handle);
  const context* reader = find(dc);
  if (!reader || found == objects_.end() || !std::holds_alternative<bitmapPixels>(found->second))
    return false;
  const bitmapPixels& bitmap = std::get<bitmapPixels>(found->second);
  // Requiring the rows here guarantees that all the writes below stay within the data.
  const auto dib = readPackedDib(data, true);
  // Rows are given as 24 or 32 bits per pixel, or as indices into the reading context's palette,
  // the bitmap's own size.
  if (!dib || dib->headerSize < 40 || (dib->bits != 8 && dib->bits != 24 && dib->bits != 32) ||
      dib->width != bitmap.width || dib->height != bitmap.height)
    return false;
  std::vector<std::uint32_t> table;
  if (dib->bits == 8) {
    table = paletteColours(*reader);
    // Cut to the entries the header has room for, as further ones would run into the rows. When
    // the palette is the shorter one, the remaining entries keep the caller's bytes.
    table.resize(std::min<std::size_t>(table.size(), dib->colours));
    for (std::size_t i = 0; i < table.size(); ++i) {
      std::uint8_t* entry = data.data() + dib->headerSize + 4 * i;
      entry[0] = static_cast<std::uint8_t>(table[i] >> 16);
      entry[1] = static_cast<std::uint8_t>(table[i] >> 8);
      entry[2] = static_cast<std::uint8_t>(table[i]);
      entry[3] = 0;
    }
  }
  // The index of the colour in the table, or of the nearest colour.
  const auto indexOf = [&table](std::uint32_t colour) {
    // At most 256 entries exist, so the index fits a byte. An empty table gives index 0.
    std::size_t best = 0;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    // An exact match ends the search. Among equally near colours the first one wins.
    for (std::size_t i = 0; i < table.size() && bestDistance != 0; ++i) {
      std::int64_t distance = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const std::int64_t d = static_cast<std::int64_t>((colour >> shift) & 0xFF) -
                               static_cast<std::int64_t>((table[i] >> shift) & 0xFF);
        // The distance is the sum of the squared channel differences: 0x0000F0 is 225 away from
        // 0x0000FF but 57600 from black, so it takes the former.
        distance += d * d;
      }
      if (distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    return static_cast<std::uint8_t>(best);
  };
  // Bytes per pixel: 1, 3 or 4.
  const std::size_t step = dib->bits / 8;
  for (std::int32_t y = 0; y < bitmap.height; ++y) {
    // The bitmap's top row goes to the last stored row, the reverse of the order in
    // createDibBitmap.
    std::uint8_t* row =
        data.data() + dib->bitsOffset + dib->rowBytes * static_cast<std::size_t>(bitmap.height - 1 - y);
    for (std::int32_t x = 0; x < bitmap.width; ++x) {
      const std::uint32_t colour = bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width + x];
      std::uint8_t* at = row + step * static_cast<std::size_t>(x);
      if (step == 1) {
        at[0] = indexOf(colour);
        continue;
      }
      // Blue goes first. At 32 bits the fourth byte of the pixel is left as the caller had it.
      at[0] = static_cast<std::uint8_t>(colour >> 16);
      at[1] = static_cast<std::uint8_t>(colour >> 8);
      at[2] = static_cast<std::uint8_t>(colour);
    }
  }
  note(dc, "read rows " + std::to_string(bitmap.width) + "x" + std::to_string(bitmap.height));
  return true;
}

// Null for a context that is not a memory context, and for one whose selected handle is missing or
// names another kind of object. The pointer leads into objects_, so it must not be kept across
// changes to that map.
headlessGraphics::bitmapPixels* headlessGraphics::pixelsOf(context& c) {
  const auto found = objects_.find(c.bitmap);
  if (!c.memory || found == objects_.end()) return nullptr;
  return std::get_if<bitmapPixels>(&found->second);
}

const headlessGraphics::bitmapPixels* headlessGraphics::pixelsOf(const context& c) const {
  const auto found = objects_.find(c.bitmap);
  if (!c.memory || found == objects_.end()) return nullptr;
  return std::get_if<bitmapPixels>(&found->second);
}

// Takes device coordinates. No value means there is no pixel to read, which the transfers use to
// skip target pixels and to read missing source pixels as black.
std::optional<std::uint32_t> headlessGraphics::devicePixel(const context& c, std::int32_t x,
                                                           std::int32_t y) const {
  if (c.memory) {
    const bitmapPixels* bitmap = pixelsOf(c);
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return std::nullopt;
    return bitmap->pixels[static_cast<std::size_t>(y) * bitmap->width + x];
  }
  // A recording context has no pixels of its own.
  if (c.recording) return std::nullopt;
  return windowPixel(c.window, x, y);
}

// Points outside a memory bitmap are ignored, so the drawing code may step over its border. Window
// pixels are stored per point without a bounds test here.
void headlessGraphics::setDevicePixel(context& c, std::int32_t x, std::int32_t y, std::uint32_t colour) {
  if (c.memory) {
    bitmapPixels* bitmap = pixelsOf(c);
    if (bitmap && x >= 0 && y >= 0 && x < bitmap->width && y < bitmap->height)
      bitmap->pixels[static_cast<std::size_t>(y) * bitmap->width + x] = colour;
  } else if (!c.recording) {
    pixels_[{c.window, {x, y}}] = colour;
  }
}

std::uint32_t headlessGraphics::brushColour(const context& c) const {
  if (c.brush == 0) return 0xFFFFFF; // the stock brush is white
  const auto brush = brushOf(c.brush);
  // A handle that does not name a brush falls back to white as well.
  return brush ? brush->colour & 0xFFFFFF : 0xFFFFFF;
}

void headlessGraphics::drawLine(context& c, nativePoint from, nativePoint to) {
  // As for rectangles, only a solid pen in the copy mode is rasterised.
  const auto pen = c.pen ? penOf(c.pen) : std::optional<logicalPen>(logicalPen{0, 1, 0});
  // Without a selected pen, a solid black one applies. Lines on contexts other than memory
  // contexts leave here, since pixelsOf gives them no bitmap.
  if (!pen || pen->style != 0 || c.drawMode != 13 || !pixelsOf(c)) return;
  nativePoint we, ve;
  effectiveExtents(c, we, ve);
  // Maps both ends from logical to device units. With window origin 10, window extent 100,
  // viewport extent 200 and viewport origin 5, an x of 30 becomes 20 * 200 / 100 + 5 = 45. The
  // extents from effectiveExtents must not be 0, as they are divided by.
  for (nativePoint* p : {&from, &to}) {
    p->x = static_cast<std::int32_t>(std::int64_t{p->x - c.windowOrg.x} * ve.x / we.x + c.viewportOrg.x);
    p->y = static_cast<std::int32_t>(std::int64_t{p->y - c.windowOrg.y} * ve.y / we.y + c.viewportOrg.y);
  }
  // A line that leaves the bitmap is cut to the part over it (and a pixel around), so that a far
  // end point costs no walk over pixels that are not there; its own end is then drawn too.
  const bitmapPixels& bitmap = *pixelsOf(c);
  const auto inside = [&](const nativePoint& p) {
    return p.x >= -1 && p.y >= -1 && p.x <= bitmap.width && p.y <= bitmap.height;
  };
  bool drawLast = false;
  if (!inside(from) || !inside(to)) {
    const double x0 = from.x, y0 = from.y, ddx = static_cast<double>(to.x) - x0,
                 ddy = static_cast<double>(to.y) - y0;
    // The visible part of the line is the range t0 to t1 of its length, 0 being the start and 1
    // the end. Each border narrows it, and an empty range means that nothing is visible.
    double t0 = 0, t1 = 1;
    const auto clip = [&](double p, double q) { // the part where p * t <= q
      // The line runs parallel to this border, so it lies wholly on one side of it.
      if (p == 0) return q >= 0;
      const double t = q / p;
      // A negative p means the line enters through this border, which raises the start; a positive
      // one means it leaves, which lowers the end.
      if (p < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
      return t0 <= t1;
    };
    // For a bitmap 100 wide and a level line from x -1000 to 1000, the first two tests give t0 =
    // 0.4995 and t1 = 0.55, which are x -1 and x 100.
    if (!clip(-ddx, x0 + 1) || !clip(ddx, bitmap.width - x0) || !clip(-ddy, y0 + 1) ||
        !clip(ddy, bitmap.height - y0))
      return;
    drawLast = t1 < 1;
    // Both ends are computed from the saved start and differences, so overwriting from does not
    // disturb to.
    from = {static_cast<std::int32_t>(std::lround(x0 + t0 * ddx)),
            static_cast<std::int32_t>(std::lround(y0 + t0 * ddy))};
    to = {static_cast<std::int32_t>(std::lround(x0 + t1 * ddx)),
          static_cast<std::int32_t>(std::lround(y0 + t1 * ddy))};
  }
  // Bresenham's walk from the first point towards the last, which is not drawn.
  const std::int64_t dx = std::abs(std::int64_t{to.x} - from.x), dy = -std::abs(std::int64_t{to.y} - from.y);
  const std::int32_t stepX = from.x < to.x ? 1 : -1, stepY = from.y < to.y ? 1 : -1;
  // dy is held negative, so error combines both distances. From (0,0) to (3,1) it starts at 2, and
  // the walk draws (0,0), (1,0) and (2,1).
  std::int64_t error = dx + dy;
  if (drawLast) setDevicePixel(c, to.x, to.y, pen->colour & 0xFFFFFF);
  for (nativePoint p = from; p.x != to.x || p.y != to.y;) {
    setDevicePixel(c, p.x, p.y, pen->colour & 0xFFFFFF);
    // Both tests must use the value from before either step, because the first one changes error.
    // When both hold, the step is diagonal.
    const std::int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      p.x += stepX;
    }
    if (twice <= dx) {
      error += dx;
      p.y += stepY;
    }
  }
}

void headlessGraphics::fillRectangle(context& c, const nativeRect& rect) {
  // Only what a solid pen and a solid brush paint in the copy mode is rasterised.
  const auto pen = c.pen ? penOf(c.pen) : std::optional<logicalPen>(logicalPen{0, 1, 0});
  const auto brush = c.brush ? brushOf(c.brush) : std::optional<logicalBrush>(logicalBrush{0, 0xFFFFFF, 0});
  bitmapPixels* bitmap = pixelsOf(c);
  if (!bitmap || c.drawMode != 13) return;
  nativePoint corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  const context& mapped = c;
  nativePoint we, ve;
  effectiveExtents(mapped, we, ve);
  // The mapping may mirror an axis, so the corners can come out in either order; the minima and
  // maxima below sort them.
  for (nativePoint& p : corners) {
    p.x = static_cast<std::int32_t>(std::int64_t{p.x - c.windowOrg.x} * ve.x / we.x + c.viewportOrg.x);
    p.y = static_cast<std::int32_t>(std::int64_t{p.y - c.windowOrg.y} * ve.y / we.y + c.viewportOrg.y);
  }
  const std::int32_t left = std::max(std::min(corners[0].x, corners[1].x), 0),
                     right = std::min(std::max(corners[0].x, corners[1].x), bitmap->width),
                     top = std::max(std::min(corners[0].y, corners[1].y), 0),
                     bottom = std::min(std::max(corners[0].y, corners[1].y), bitmap->height);
  // The unclipped borders are kept apart from the clipped ones so that the outline stays where the
  // rectangle really ends. For x from -5 to 20 on a bitmap 10 wide, columns 0 to 9 are visited and
  // none is a left or right edge.
  const std::int32_t l = std::min(corners[0].x, corners[1].x), t = std::min(corners[0].y, corners[1].y),
                     r = std::max(corners[0].x, corners[1].x), b = std::max(corners[0].y, corners[1].y);
  // Style 0 is the solid one for pens and brushes alike.
  const bool outline = pen && pen->style == 0, fill = brush && brush->style == 0;
  for (std::int32_t y = top; y < bottom; ++y)
    for (std::int32_t x = left; x < right; ++x) {
      // The right and bottom borders are exclusive, so the last column is r - 1 and the last row b
      // - 1.
      const bool edge = x == l || x == r - 1 || y == t || y == b - 1;
      if (edge && outline)
        setDevicePixel(c, x, y, pen->colour & 0xFFFFFF);
      else if (!edge && fill)
        setDevicePixel(c, x, y, brush->colour & 0xFFFFFF);
    }
}

// The destination is given by its four edges, unlike in stretchDib. Only the two start points are
// mapped to device units; width and height are used as pixel counts without scaling.
bool headlessGraphics::bitBlt(gdiHandle dc, const nativeRect& destination, gdiHandle source,
                              const nativePoint& from, std::uint32_t rop) {
  context* target = find(dc);
  const context* origin = source ? find(source) : nullptr;
  const std::int32_t width = destination.right - destination.left,
                     height = destination.bottom - destination.top;
  // A source of 0 is allowed, for operations that need only the pattern and the destination. An
  // empty rectangle succeeds and is still noted.
  if (!target || (source && !origin) || width < 0 || height < 0 ||
      std::int64_t{width} * height > largestTransfer)
    return false;
  note(dc, "bitblt " + std::to_string(destination.left) + "," + std::to_string(destination.top) + "," +
               std::to_string(destination.right) + "," + std::to_string(destination.bottom) + " from " +
               std::to_string(from.x) + "," + std::to_string(from.y) + " rop " + std::to_string(rop));
  nativePoint at{destination.left, destination.top}, sourceAt = from;
  logicalToDevice(dc, {&at, 1});
  if (origin) logicalToDevice(source, {&sourceAt, 1});
  const std::uint32_t pattern = brushColour(*target);
  // Read the source first, so that a transfer within one context sees the old pixels.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  // Without a source the buffer stays 0. Source points that have no pixel are read as black.
  if (origin)
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x)
        pixels[static_cast<std::size_t>(y) * width + x] =
            devicePixel(*origin, sourceAt.x + x, sourceAt.y + y).value_or(0);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const auto old = devicePixel(*target, at.x + x, at.y + y);
      // Target points without a pixel are skipped, so a transfer may reach past the bitmap, and on
      // a recording context it leaves only its note.
      if (!old) continue;
      setDevicePixel(*target, at.x + x, at.y + y,
                     ternary(rop, pattern, pixels[static_cast<std::size_t>(y) * width + x], *old));
    }
  return true;
}

std::int32_t headlessGraphics::setStretchMode(gdiHandle dc, std::int32_t mode) {
  context* c = find(dc);
  if (!c) return 0;
  note(dc, "stretchmode " + std::to_string(mode));
  // Gives back the mode that was set before, so a caller can put it back later; 0 is also the
  // answer for an unknown context.
  return std::exchange(c->stretchMode, mode);
}

bool headlessGraphics::stretchDib(gdiHandle dc, const nativeRect& destination, const nativeRect& source,
                                  std::span<const std::uint8_t> data, std::uint32_t rop) {
  context* c = find(dc);
  const auto dib = readPackedDib(data, true);
  // {x, y, width, height} each; mirrored (negative) sizes are not modelled.
  if (!c || !dib || destination.right <= 0 || destination.bottom <= 0 || source.right <= 0 ||
      source.bottom <= 0 || std::int64_t{destination.right} * destination.bottom > largestTransfer)
    return false;
  note(dc, "stretch " + std::to_string(destination.left) + "," + std::to_string(destination.top) + " " +
               std::to_string(destination.right) + "x" + std::to_string(destination.bottom) + " from " +
               std::to_string(source.left) + "," + std::to_string(source.top) + " " +
               std::to_string(source.right) + "x" + std::to_string(source.bottom) + " rop " +
               std::to_string(rop));
  // For a recording context the note above is the whole effect.
  if (c->recording) return true;
  nativePoint at{destination.left, destination.top};
  logicalToDevice(dc, {&at, 1});
  const std::uint32_t pattern = brushColour(*c);
  for (std::int32_t y = 0; y < destination.bottom; ++y) {
    // Destination rows go top-down; the source's top row is its highest stored row.
    const std::int64_t fromTop = std::int64_t{y} * source.bottom / destination.bottom;
    // The source's top is counted from the lowest stored row. Stretching 4 rows from top 0 onto 8
    // takes row 3 for y = 0 and row 0 for y = 7.
    const std::int64_t row = std::int64_t{source.top} + source.bottom - 1 - fromTop;
    // Destination rows whose source lies outside the bitmap keep their old pixels.
    if (row < 0 || row >= dib->height) continue;
    for (std::int32_t x = 0; x < destination.right; ++x) {
      // One source pixel is chosen by rounding down, without blending: 2 columns stretched onto 4
      // are read as 0, 0, 1, 1. The 64-bit product keeps large sizes from overflowing.
      const std::int64_t column = source.left + std::int64_t{x} * source.right / destination.right;
      const auto old = devicePixel(*c, at.x + x, at.y + y);
      if (column < 0 || column >= dib->width || !old) continue;
      setDevicePixel(*c, at.x + x, at.y + y,
                     ternary(rop, pattern,
                             dib->colour(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)),
                             *old));
    }
  }
  return true;
}

} // namespace cvx::platform
