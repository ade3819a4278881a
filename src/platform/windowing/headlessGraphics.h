// The graphics service of the headless window service: objects keep their logical records,
// contexts keep what is selected into them, and every call that changes a context or draws is
// written to a log ("dc 0x… rectangle 1,2,3,4"), which tests read. Nothing is rasterised, but a
// pixel set on a window is kept (in device units) and read back. Text is measured at a fixed
// cell, 8 pixels wide and as high as the selected font's height (16 without a font), and answered
// in the context's logical units; of that height a quarter (rounded down) is the descent, an
// eighth the internal leading. The screen has 96 pixels per inch for the fixed map modes, whose y
// axis points up, 1024 x 768 pixels and 24 bits per pixel (8 where a test says so).
//
// Memory contexts hold bitmaps with real pixels: set pixels, rectangles (filled with a solid
// brush, outlined with a solid pen, in the copy draw mode), bitmap transfers and stretched
// device-independent bitmaps land in them; a window's pixels are kept the same way. Metafile
// contexts record their calls as Windows-format records (the real function numbers and
// parameters), which playing calls again on the target context. An enhanced metafile holds the
// same records; its file is an enhanced-metafile header, one comment record holding the
// Windows-format bytes, and the end record.
#pragma once

#include "nativeGraphics.h"

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cvx::platform {

class headlessGraphics final : public nativeGraphics {
public:
  gdiHandle createPen(const logicalPen& pen) override;
  gdiHandle createBrush(const logicalBrush& brush) override;
  gdiHandle createFont(const logicalFontRecord& font) override;
  gdiHandle createRectRegion(const nativeRect& rect) override;
  bool intersectRegion(gdiHandle into, gdiHandle other) override;
  // Logged as "dc 0x… selectpalette 0x… foreground|background" and "dc 0x… realizepalette N".
  // The system palette starts with `staticColours` fixed entries and takes up to 256; realising a
  // palette adds the colours of its entries that it lacks, as long as there is room, and counts
  // them, whether foreground or background (so realising the same palette again changes nothing).
  gdiHandle createPalette(std::span<const paletteEntry> entries) override;
  gdiHandle selectPalette(gdiHandle dc, gdiHandle palette, bool background) override;
  std::int32_t realizePalette(gdiHandle dc) override;
  // The system palette's colours; its fixed entries read as black.
  std::vector<paletteEntry> systemPaletteEntries(gdiHandle dc, std::uint32_t count) const override;
  std::optional<std::vector<paletteEntry>> paletteOf(gdiHandle palette) const;
  std::size_t systemPaletteSize() const { return systemPalette_.size(); }
  static constexpr std::size_t staticColours = 20;
  bool deleteObject(gdiHandle object) override;
  std::optional<logicalPen> penOf(gdiHandle pen) const override;
  std::optional<logicalBrush> brushOf(gdiHandle brush) const override;
  std::optional<logicalFontRecord> fontOf(gdiHandle font) const override;

  gdiHandle windowDC(windowHandle window) override;
  bool releaseDC(windowHandle window, gdiHandle dc) override;
  gdiHandle paintDC(windowHandle window) override;
  void paintEnded(windowHandle window) override;
  gdiHandle select(gdiHandle dc, gdiHandle object) override;
  bool selectClip(gdiHandle dc, gdiHandle region) override;
  std::int32_t setDrawMode(gdiHandle dc, std::int32_t rop2) override;
  std::int32_t setMapMode(gdiHandle dc, std::int32_t mode) override;
  std::int32_t setBackMode(gdiHandle dc, std::int32_t mode) override;
  std::uint32_t setBackColor(gdiHandle dc, std::uint32_t colour) override;
  std::uint32_t setTextColor(gdiHandle dc, std::uint32_t colour) override;
  std::uint32_t setTextAlign(gdiHandle dc, std::uint32_t align) override;
  std::int32_t drawMode(gdiHandle dc) const override;
  std::int32_t mapMode(gdiHandle dc) const override;
  std::uint32_t textColor(gdiHandle dc) const override;
  std::uint32_t backColor(gdiHandle dc) const override;
  std::int32_t backMode(gdiHandle dc) const override;
  bool setScale(gdiHandle dc, scalePart part, const nativePoint& value) override;
  bool scale(gdiHandle dc, scalePart part, nativePoint& value) const override;
  bool deviceToLogical(gdiHandle dc, std::span<nativePoint> points) const override;
  bool logicalToDevice(gdiHandle dc, std::span<nativePoint> points) const override;

  bool rectangle(gdiHandle dc, const nativeRect& rect) override;
  bool ellipse(gdiHandle dc, const nativeRect& rect) override;
  bool moveTo(gdiHandle dc, std::int32_t x, std::int32_t y) override;
  bool lineTo(gdiHandle dc, std::int32_t x, std::int32_t y) override;
  bool arc(gdiHandle dc, const nativeRect& rect, const nativePoint& start, const nativePoint& end) override;
  bool pie(gdiHandle dc, const nativeRect& rect, const nativePoint& start, const nativePoint& end) override;
  bool roundRect(gdiHandle dc, const nativeRect& rect, const nativePoint& corner) override;
  bool polygon(gdiHandle dc, std::span<const nativePoint> points) override;
  bool polyline(gdiHandle dc, std::span<const nativePoint> points) override;
  bool floodFill(gdiHandle dc, const nativePoint& at, std::uint32_t border) override;
  bool canTransferBitmaps(gdiHandle dc) const override;
  bool setPixel(gdiHandle dc, const nativePoint& at, std::uint32_t colour) override;
  std::uint32_t pixel(gdiHandle dc, const nativePoint& at) const override;
  bool drawIcon(gdiHandle dc, std::uint32_t module, std::uint32_t iconId, const nativePoint& at) override;
  bool textOut(gdiHandle dc, std::int32_t x, std::int32_t y, std::u16string_view text) override;
  std::int32_t drawText(gdiHandle dc, std::u16string_view text, const nativeRect& rect,
                        std::uint32_t flags) override;
  bool textExtent(gdiHandle dc, std::u16string_view text, std::int32_t& width, std::int32_t& height) override;
  bool textMetrics(gdiHandle dc, textMetricsRecord& metrics) override;

  std::int32_t deviceCaps(gdiHandle dc, std::int32_t index) const override;
  std::int32_t saveState(gdiHandle dc) override;
  bool restoreState(gdiHandle dc, std::int32_t saved) override;
  gdiHandle createMemoryDC(gdiHandle compatibleWith) override;
  bool deleteDC(gdiHandle dc) override;
  gdiHandle createCompatibleBitmap(gdiHandle dc, std::int32_t width, std::int32_t height) override;
  gdiHandle createDibBitmap(gdiHandle dc, std::span<const std::uint8_t> packedDib, bool initialise) override;
  std::optional<bitmapDescription> bitmapOf(gdiHandle bitmap) const override;
  bool readBitmapRows(gdiHandle dc, gdiHandle bitmap, std::span<std::uint8_t> packedDib) override;
  bool bitBlt(gdiHandle dc, const nativeRect& destination, gdiHandle source, const nativePoint& from,
              std::uint32_t rop) override;
  std::int32_t setStretchMode(gdiHandle dc, std::int32_t mode) override;
  bool stretchDib(gdiHandle dc, const nativeRect& destination, const nativeRect& source,
                  std::span<const std::uint8_t> packedDib, std::uint32_t rop) override;

  gdiHandle createMetafileDC(bool enhanced) override;
  gdiHandle closeMetafileDC(gdiHandle dc, bool enhanced) override;
  bool deleteMetafile(gdiHandle metafile, bool enhanced) override;
  gdiHandle copyMetafile(gdiHandle metafile, bool enhanced) override;
  std::optional<enhancedHeader> enhancedHeaderOf(gdiHandle metafile) const override;
  bool playMetafile(gdiHandle dc, gdiHandle metafile, bool enhanced, const nativeRect& rect) override;
  std::optional<std::vector<std::uint8_t>> windowsMetafileBytes(gdiHandle metafile, bool enhanced) override;
  gdiHandle metafileFromWindowsBytes(std::span<const std::uint8_t> bytes, bool enhanced) override;
  bool saveEnhancedMetafile(gdiHandle metafile, std::u16string_view path) override;
  gdiHandle loadEnhancedMetafile(std::u16string_view path) override;

  // A context of a device other than a window (a printer), made and deleted by the service that
  // owns the device.
  gdiHandle deviceContext(std::string_view device);
  bool deleteDeviceContext(gdiHandle dc);

  // The handles of every context's stock pen, brush and font.
  static constexpr gdiHandle stockPen = 0x7FFFFFF0, stockBrush = 0x7FFFFFF1, stockFont = 0x7FFFFFF2;
  // The 1 x 1 bitmap a new memory context holds, and the default palette of every context.
  static constexpr gdiHandle stockBitmap = 0x7FFFFFF3, stockPalette = 0x7FFFFFF4;

  const std::vector<std::string>& log() const { return log_; }
  // Whether calls are logged (the library's own model logs nothing: its log would grow for the
  // program's life).
  void keepLog(bool keep) { keepLog_ = keep; }
  void clearLog() { log_.clear(); }
  std::size_t liveObjects() const { return objects_.size(); }
  std::size_t liveContexts() const { return contexts_.size(); }
  std::size_t liveMetafiles() const { return metafiles_.size(); }
  // Tests: a window's pixel as a device pixel (white when never drawn).
  std::uint32_t windowPixel(windowHandle window, std::int32_t x, std::int32_t y) const;
  // Tests: the icon resources modules hold, and whether devices can transfer bitmaps.
  void addIcon(std::uint32_t module, std::uint32_t iconId) { icons_.push_back({module, iconId}); }
  bool bitmapTransfer = true;
  // Tests: the screen's colour depth, 24 bits or 8 (a palette device). On an 8-bit screen device
  // bitmaps are 8-bit, and their rows read as 8 bits take the colours of the reading context's
  // palette (the stock palette: the system palette's fixed entries), each pixel the index of its
  // colour, or of the nearest one.
  std::int32_t screenBits = 24;

  // A Windows-format metafile record: its function and its parameter words as stored.
  struct metaRecord {
    std::uint16_t function = 0;
    std::vector<std::uint16_t> parameters;
    bool operator==(const metaRecord&) const = default;
  };

private:
  // Pixels as colour values (red lowest), rows top-down.
  struct bitmapPixels {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
  };
  using logicalPalette = std::vector<paletteEntry>;
  using object =
      std::variant<logicalPen, logicalBrush, logicalFontRecord, nativeRect, bitmapPixels, logicalPalette>;
  struct drawingState {
    gdiHandle pen = 0, brush = 0, font = 0, palette = 0; // 0: the context's stock object
    std::int32_t drawMode = 13, mapMode = 1, backMode = 2, stretchMode = 1;
    std::uint32_t backColor = 0xFFFFFF, textColor = 0, textAlign = 0;
    nativePoint windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    nativePoint position{0, 0}; // the current position that moveTo sets and lineTo draws from
  };
  struct context : drawingState {
    windowHandle window = 0;
    bool paint = false, memory = false, recording = false, enhanced = false;
    gdiHandle bitmap = 0; // memory contexts: 0 is the stock 1 x 1 bitmap
    std::vector<drawingState> saved;
    std::vector<metaRecord> records; // recording contexts
    std::uint32_t recordedObjects = 0;
  };
  struct metafile {
    bool enhanced = false;
    std::vector<metaRecord> records;
  };
  context* find(gdiHandle dc);
  const context* find(gdiHandle dc) const;
  // The extents in effect: the mode's own for the fixed modes.
  static void effectiveExtents(const context& c, nativePoint& windowExt, nativePoint& viewportExt);
  bool drawn(gdiHandle dc, const std::string& what);
  void note(gdiHandle dc, const std::string& what);
  bool selectedAnywhere(gdiHandle object) const;
  std::int32_t cellHeight(const context& c) const;
  // Recording: a call appended to a metafile context's records (nothing for other contexts).
  void record(gdiHandle dc, std::uint16_t function, std::vector<std::uint16_t> parameters);
  void recordObject(gdiHandle dc, gdiHandle object);
  // Device pixels of a context: its memory bitmap, else its window's pixels.
  bitmapPixels* pixelsOf(context& c);
  const bitmapPixels* pixelsOf(const context& c) const;
  std::optional<std::uint32_t> devicePixel(const context& c, std::int32_t x, std::int32_t y) const;
  void setDevicePixel(context& c, std::int32_t x, std::int32_t y, std::uint32_t colour);
  std::uint32_t brushColour(const context& c) const;
  // The colours of the context's palette (colour values, red lowest).
  std::vector<std::uint32_t> paletteColours(const context& c) const;
  void fillRectangle(context& c, const nativeRect& rect);
  // A memory context's line in its solid pen (logical points), the end point left out.
  void drawLine(context& c, nativePoint from, nativePoint to);
  gdiHandle newMetafile(bool enhanced, std::vector<metaRecord> records);
  bool play(gdiHandle dc, const std::vector<metaRecord>& records);

  std::map<gdiHandle, object> objects_;
  std::map<gdiHandle, context> contexts_;
  std::map<gdiHandle, metafile> metafiles_;
  std::map<std::pair<windowHandle, std::pair<std::int32_t, std::int32_t>>, std::uint32_t> pixels_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> icons_;
  gdiHandle nextObject_ = 0x40000, nextContext_ = 0x50000, nextMetafile_ = 0x60000;
  std::vector<std::string> log_;
  bool keepLog_ = true;
  std::vector<std::uint32_t> systemPalette_ = std::vector<std::uint32_t>(staticColours, 0xFF000000);
};

} // namespace cvx::platform
