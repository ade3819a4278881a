// The graphics service of the headless window service: objects keep their logical records,
// contexts keep what is selected into them, and every call that changes a context or draws is
// written to a log ("dc 0x… rectangle 1,2,3,4"), which tests read. Nothing is rasterised. Text is
// measured at a fixed cell: 8 pixels wide, and as high as the selected font's height (16 without
// a font); of that height a quarter (rounded down) is the descent, an eighth the internal leading.
#pragma once

#include "nativeGraphics.h"

#include <map>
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
  bool deleteObject(gdiHandle object) override;
  std::optional<logicalPen> penOf(gdiHandle pen) const override;
  std::optional<logicalBrush> brushOf(gdiHandle brush) const override;
  std::optional<logicalFontRecord> fontOf(gdiHandle font) const override;

  gdiHandle windowDC(windowHandle window) override;
  bool releaseDC(windowHandle window, gdiHandle dc) override;
  gdiHandle select(gdiHandle dc, gdiHandle object) override;
  bool selectClip(gdiHandle dc, gdiHandle region) override;
  std::int32_t setDrawMode(gdiHandle dc, std::int32_t rop2) override;
  std::int32_t setMapMode(gdiHandle dc, std::int32_t mode) override;
  std::int32_t setBackMode(gdiHandle dc, std::int32_t mode) override;
  std::uint32_t setBackColor(gdiHandle dc, std::uint32_t colour) override;
  std::uint32_t setTextColor(gdiHandle dc, std::uint32_t colour) override;
  std::uint32_t setTextAlign(gdiHandle dc, std::uint32_t align) override;

  bool rectangle(gdiHandle dc, const nativeRect& rect) override;
  bool ellipse(gdiHandle dc, const nativeRect& rect) override;
  bool moveTo(gdiHandle dc, std::int32_t x, std::int32_t y) override;
  bool lineTo(gdiHandle dc, std::int32_t x, std::int32_t y) override;
  bool textOut(gdiHandle dc, std::int32_t x, std::int32_t y, std::u16string_view text) override;
  std::int32_t drawText(gdiHandle dc, std::u16string_view text, const nativeRect& rect,
                        std::uint32_t flags) override;
  bool textExtent(gdiHandle dc, std::u16string_view text, std::int32_t& width, std::int32_t& height) override;
  bool textMetrics(gdiHandle dc, textMetricsRecord& metrics) override;

  const std::vector<std::string>& log() const { return log_; }
  // Whether calls are logged (the library's own model logs nothing: its log would grow for the
  // program's life).
  void keepLog(bool keep) { keepLog_ = keep; }
  void clearLog() { log_.clear(); }
  std::size_t liveObjects() const { return objects_.size(); }
  std::size_t liveContexts() const { return contexts_.size(); }

private:
  using object = std::variant<logicalPen, logicalBrush, logicalFontRecord, nativeRect>;
  struct context {
    windowHandle window = 0;
    gdiHandle pen = 0, brush = 0, font = 0; // 0: the context's stock object
    std::int32_t drawMode = 13, mapMode = 1, backMode = 2;
    std::uint32_t backColor = 0xFFFFFF, textColor = 0, textAlign = 0;
  };
  context* find(gdiHandle dc);
  void note(gdiHandle dc, const std::string& what);
  bool selectedAnywhere(gdiHandle object) const;
  std::int32_t cellHeight(const context& c) const;

  std::map<gdiHandle, object> objects_;
  std::map<gdiHandle, context> contexts_;
  gdiHandle nextObject_ = 0x40000, nextContext_ = 0x50000;
  std::vector<std::string> log_;
  bool keepLog_ = true;
};

} // namespace cvx::platform
