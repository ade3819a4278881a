// The graphics service that the GUI library draws through: pens, brushes, fonts and rectangular
// regions as objects, device contexts of windows (and of a paint in progress) with the state the
// library selects into them (objects, draw mode, map mode and scale, colours, background mode,
// clip), point conversion, and the drawing calls. Objects are described by the native logical
// records (the font by its 92-byte logical-font record). Memory contexts hold bitmaps, metafile
// contexts record what is drawn into them, and both kinds of metafile are made, played, copied,
// converted, saved and loaded.
#pragma once

#include "nativeUi.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace cvx::platform {

using gdiHandle = std::uint32_t;

struct logicalPen {
  std::int32_t style = 0, width = 1;
  std::uint32_t colour = 0;
  bool operator==(const logicalPen&) const = default;
};
struct logicalBrush {
  std::uint32_t style = 0, colour = 0;
  std::int32_t hatch = 0;
  bool operator==(const logicalBrush&) const = default;
};
using logicalFontRecord = std::array<std::uint8_t, 92>;
// An entry of a logical palette (the native palette entry: red, green, blue, PC_ flags).
struct paletteEntry {
  std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
  bool operator==(const paletteEntry&) const = default;
};
// The metrics of a context's font (the native text-metric record's first fields), in pixels.
struct textMetricsRecord {
  std::int32_t height = 0, ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
};

class nativeGraphics {
public:
  virtual ~nativeGraphics() = default;

  // Objects: 0 when refused. Deleting an object selected into a context is refused.
  virtual gdiHandle createPen(const logicalPen& pen) = 0;
  virtual gdiHandle createBrush(const logicalBrush& brush) = 0;
  virtual gdiHandle createFont(const logicalFontRecord& font) = 0;
  virtual gdiHandle createRectRegion(const nativeRect& rect) = 0;
  virtual bool deleteObject(gdiHandle object) = 0;
  virtual std::optional<logicalPen> penOf(gdiHandle pen) const = 0;
  virtual std::optional<logicalBrush> brushOf(gdiHandle brush) const = 0;
  virtual std::optional<logicalFontRecord> fontOf(gdiHandle font) const = 0;

  // Logical palettes (version 0x300); an empty one is refused (0). `selectPalette` puts a palette
  // into a context, as a foreground or a background palette, and gives the one it replaced (0 when
  // refused); `realizePalette` maps the context's palette into the system palette and gives the
  // number of entries that changed there (0 when none did or it failed). A palette is deleted with
  // deleteObject.
  virtual gdiHandle createPalette(std::span<const paletteEntry> entries) = 0;
  virtual gdiHandle selectPalette(gdiHandle dc, gdiHandle palette, bool background) = 0;
  virtual std::int32_t realizePalette(gdiHandle dc) = 0;
  // The first `count` entries of the system palette of the context's device (fewer, or none,
  // where the device has no palette).
  virtual std::vector<paletteEntry> systemPaletteEntries(gdiHandle dc, std::uint32_t count) const = 0;

  // Combines two regions into the first (RGN_AND: their intersection); false when refused.
  virtual bool intersectRegion(gdiHandle into, gdiHandle other) = 0;

  // Device contexts of windows: a fresh context per call, released after use.
  virtual gdiHandle windowDC(windowHandle window) = 0;
  virtual bool releaseDC(windowHandle window, gdiHandle dc) = 0;
  // The context of the paint in progress on the window (between the window service's beginPaint
  // and endPaint): 0 when none is. It is never released; after the window service's endPaint the
  // library calls paintEnded, and the context is gone.
  virtual gdiHandle paintDC(windowHandle window) = 0;
  virtual void paintEnded(windowHandle window) = 0;
  // Selects a pen, brush or font and gives the one it replaced (0 when refused).
  virtual gdiHandle select(gdiHandle dc, gdiHandle object) = 0;
  // A copy of the region becomes the clip (0: no clip).
  virtual bool selectClip(gdiHandle dc, gdiHandle region) = 0;
  virtual std::int32_t setDrawMode(gdiHandle dc, std::int32_t rop2) = 0;
  virtual std::int32_t setMapMode(gdiHandle dc, std::int32_t mode) = 0;
  virtual std::int32_t setBackMode(gdiHandle dc, std::int32_t mode) = 0;
  virtual std::uint32_t setBackColor(gdiHandle dc, std::uint32_t colour) = 0;
  virtual std::uint32_t setTextColor(gdiHandle dc, std::uint32_t colour) = 0;
  virtual std::uint32_t setTextAlign(gdiHandle dc, std::uint32_t align) = 0;
  // What a context holds now (a held context is read, not prepared): the raster operation, map
  // mode, text and background colours (0xFFFFFFFF for no context) and background mode.
  virtual std::int32_t drawMode(gdiHandle dc) const = 0;
  virtual std::int32_t mapMode(gdiHandle dc) const = 0;
  virtual std::uint32_t textColor(gdiHandle dc) const = 0;
  virtual std::uint32_t backColor(gdiHandle dc) const = 0;
  virtual std::int32_t backMode(gdiHandle dc) const = 0;

  // The mapping of logical to device units: device = (logical − window origin) × viewport extent
  // / window extent + viewport origin. The extents are honoured only in the isotropic and
  // anisotropic modes; the fixed modes have their own, the origins apply in every mode.
  enum class scalePart { windowOrg, windowExt, viewportOrg, viewportExt };
  virtual bool setScale(gdiHandle dc, scalePart part, const nativePoint& value) = 0;
  virtual bool scale(gdiHandle dc, scalePart part, nativePoint& value) const = 0;
  virtual bool deviceToLogical(gdiHandle dc, std::span<nativePoint> points) const = 0;
  virtual bool logicalToDevice(gdiHandle dc, std::span<nativePoint> points) const = 0;

  // Drawing.
  virtual bool rectangle(gdiHandle dc, const nativeRect& rect) = 0;
  virtual bool ellipse(gdiHandle dc, const nativeRect& rect) = 0;
  virtual bool moveTo(gdiHandle dc, std::int32_t x, std::int32_t y) = 0;
  virtual bool lineTo(gdiHandle dc, std::int32_t x, std::int32_t y) = 0;
  // Arcs and pie wedges of the ellipse in `rect`, from the radial through `start` to the one
  // through `end`; a rectangle with corners rounded by an ellipse of `corner`'s width and height.
  virtual bool arc(gdiHandle dc, const nativeRect& rect, const nativePoint& start,
                   const nativePoint& end) = 0;
  virtual bool pie(gdiHandle dc, const nativeRect& rect, const nativePoint& start,
                   const nativePoint& end) = 0;
  virtual bool roundRect(gdiHandle dc, const nativeRect& rect, const nativePoint& corner) = 0;
  virtual bool polygon(gdiHandle dc, std::span<const nativePoint> points) = 0;
  virtual bool polyline(gdiHandle dc, std::span<const nativePoint> points) = 0;
  // Fills, with the context's brush, the area around the point bounded by `border`.
  virtual bool floodFill(gdiHandle dc, const nativePoint& at, std::uint32_t border) = 0;
  // Whether the device can transfer bitmaps (and so set single pixels).
  virtual bool canTransferBitmaps(gdiHandle dc) const = 0;
  virtual bool setPixel(gdiHandle dc, const nativePoint& at, std::uint32_t colour) = 0;
  // The colour of the device pixel; 0xFFFFFFFF when it cannot be read.
  virtual std::uint32_t pixel(gdiHandle dc, const nativePoint& at) const = 0;
  // Draws the icon resource `iconId` of the module with its top-left corner at the point; false
  // (nothing drawn) when the module has no such icon.
  virtual bool drawIcon(gdiHandle dc, std::uint32_t module, std::uint32_t iconId, const nativePoint& at) = 0;
  virtual bool textOut(gdiHandle dc, std::int32_t x, std::int32_t y, std::u16string_view text) = 0;
  virtual std::int32_t drawText(gdiHandle dc, std::u16string_view text, const nativeRect& rect,
                                std::uint32_t flags) = 0;
  // The size of the text in the context's font; false when it cannot be measured.
  virtual bool textExtent(gdiHandle dc, std::u16string_view text, std::int32_t& width,
                          std::int32_t& height) = 0;
  // The metrics of the context's font; false when they cannot be read.
  virtual bool textMetrics(gdiHandle dc, textMetricsRecord& metrics) = 0;

  // A device capability by its native index (0 when unknown or no context).
  enum capability : std::int32_t {
    horizontalResolution = 8,
    verticalResolution = 10,
    bitsPerPixel = 12,
    planes = 14,
    pixelsPerInchX = 88,
    pixelsPerInchY = 90
  };
  virtual std::int32_t deviceCaps(gdiHandle dc, std::int32_t index) const = 0;
  // Saves the context's whole state; restoring with the answer puts it back (0: refused).
  virtual std::int32_t saveState(gdiHandle dc) = 0;
  virtual bool restoreState(gdiHandle dc, std::int32_t saved) = 0;

  // Memory contexts and bitmaps. A memory context (of the screen for dc 0) starts with a 1 x 1
  // bitmap of its own, which `select` replaces and gives back like any other object. Deleting a
  // bitmap selected into a context is refused.
  virtual gdiHandle createMemoryDC(gdiHandle compatibleWith) = 0;
  virtual bool deleteDC(gdiHandle dc) = 0;
  virtual gdiHandle createCompatibleBitmap(gdiHandle dc, std::int32_t width, std::int32_t height) = 0;
  // A device bitmap of the context's format from a packed device-independent bitmap (header,
  // colour table, rows); with `initialise` false only its header is read.
  virtual gdiHandle createDibBitmap(gdiHandle dc, std::span<const std::uint8_t> packedDib,
                                    bool initialise) = 0;
  struct bitmapDescription {
    std::int32_t width = 0, height = 0, planes = 0, bitsPerPixel = 0;
  };
  virtual std::optional<bitmapDescription> bitmapOf(gdiHandle bitmap) const = 0;
  // Fills the colour table and rows of a packed bitmap whose 40-byte header (width, height, bits
  // per pixel) is already there, from the bitmap's rows 0 to height; false when refused.
  virtual bool readBitmapRows(gdiHandle dc, gdiHandle bitmap, std::span<std::uint8_t> packedDib) = 0;
  // Copies the area of `source` at `from` onto `destination` of the context with the ternary
  // raster operation.
  virtual bool bitBlt(gdiHandle dc, const nativeRect& destination, gdiHandle source, const nativePoint& from,
                      std::uint32_t rop) = 0;
  virtual std::int32_t setStretchMode(gdiHandle dc, std::int32_t mode) = 0;
  // Stretches the part of a packed bitmap onto the context. Both rectangles are {x, y, width,
  // height}; the source's y counts from the bitmap's bottom row, as its rows are stored.
  virtual bool stretchDib(gdiHandle dc, const nativeRect& destination, const nativeRect& source,
                          std::span<const std::uint8_t> packedDib, std::uint32_t rop) = 0;

  // Metafiles, Windows-format or enhanced (the handle kinds differ: `enhanced` says which).
  // A recording context (enhanced: the screen as reference device, bounds from what is drawn).
  virtual gdiHandle createMetafileDC(bool enhanced) = 0;
  // Ends the recording and gives the metafile (0: refused); the context is gone.
  virtual gdiHandle closeMetafileDC(gdiHandle dc, bool enhanced) = 0;
  virtual bool deleteMetafile(gdiHandle metafile, bool enhanced) = 0;
  virtual gdiHandle copyMetafile(gdiHandle metafile, bool enhanced) = 0;
  struct enhancedHeader {
    nativeRect bounds;                              // device units of the reference device, inclusive
    std::int32_t deviceWidth = 0, deviceHeight = 0; // the reference device in pixels
  };
  virtual std::optional<enhancedHeader> enhancedHeaderOf(gdiHandle metafile) const = 0;
  // Plays a Windows-format metafile into the context as it is mapped, an enhanced one into the
  // rectangle.
  virtual bool playMetafile(gdiHandle dc, gdiHandle metafile, bool enhanced, const nativeRect& rect) = 0;
  // The Windows-format bytes of a metafile (an enhanced one converted); nothing when refused.
  virtual std::optional<std::vector<std::uint8_t>> windowsMetafileBytes(gdiHandle metafile,
                                                                        bool enhanced) = 0;
  // A metafile made from Windows-format bytes, as a Windows-format or an enhanced one (0: refused).
  virtual gdiHandle metafileFromWindowsBytes(std::span<const std::uint8_t> bytes, bool enhanced) = 0;
  // An enhanced metafile copied into the file of that name (replacing it), and read from one.
  virtual bool saveEnhancedMetafile(gdiHandle metafile, std::u16string_view path) = 0;
  virtual gdiHandle loadEnhancedMetafile(std::u16string_view path) = 0;
};

} // namespace cvx::platform
