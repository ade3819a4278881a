// The headless graphics service.
#include "headlessGraphics.h"

#include "platform/textEncoding.h"

#include <cstdio>
#include <utility>

namespace cvx::platform {

namespace {

std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

std::string rectText(const nativeRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

} // namespace

gdiHandle headlessGraphics::createPen(const logicalPen& pen) {
  objects_.emplace(nextObject_, pen);
  return nextObject_++;
}

gdiHandle headlessGraphics::createBrush(const logicalBrush& brush) {
  objects_.emplace(nextObject_, brush);
  return nextObject_++;
}

gdiHandle headlessGraphics::createFont(const logicalFontRecord& font) {
  objects_.emplace(nextObject_, font);
  return nextObject_++;
}

gdiHandle headlessGraphics::createRectRegion(const nativeRect& rect) {
  objects_.emplace(nextObject_, rect);
  return nextObject_++;
}

bool headlessGraphics::selectedAnywhere(gdiHandle object) const {
  for (const auto& [handle, c] : contexts_)
    if (c.pen == object || c.brush == object || c.font == object) return true;
  return false;
}

bool headlessGraphics::deleteObject(gdiHandle object) {
  if (selectedAnywhere(object)) return false;
  return objects_.erase(object) != 0;
}

std::optional<logicalPen> headlessGraphics::penOf(gdiHandle pen) const {
  const auto found = objects_.find(pen);
  if (found == objects_.end() || !std::holds_alternative<logicalPen>(found->second)) return std::nullopt;
  return std::get<logicalPen>(found->second);
}

std::optional<logicalBrush> headlessGraphics::brushOf(gdiHandle brush) const {
  const auto found = objects_.find(brush);
  if (found == objects_.end() || !std::holds_alternative<logicalBrush>(found->second)) return std::nullopt;
  return std::get<logicalBrush>(found->second);
}

std::optional<logicalFontRecord> headlessGraphics::fontOf(gdiHandle font) const {
  const auto found = objects_.find(font);
  if (found == objects_.end() || !std::holds_alternative<logicalFontRecord>(found->second))
    return std::nullopt;
  return std::get<logicalFontRecord>(found->second);
}

headlessGraphics::context* headlessGraphics::find(gdiHandle dc) {
  const auto found = contexts_.find(dc);
  return found == contexts_.end() ? nullptr : &found->second;
}

void headlessGraphics::note(gdiHandle dc, const std::string& what) {
  if (keepLog_) log_.push_back("dc " + hex(dc) + " " + what);
}

gdiHandle headlessGraphics::windowDC(windowHandle window) {
  contexts_.emplace(nextContext_, context{window});
  note(nextContext_, "of window " + hex(window));
  return nextContext_++;
}

bool headlessGraphics::releaseDC(windowHandle window, gdiHandle dc) {
  const context* c = find(dc);
  if (!c || c->window != window) return false;
  note(dc, "released");
  contexts_.erase(dc);
  return true;
}

gdiHandle headlessGraphics::select(gdiHandle dc, gdiHandle object) {
  context* c = find(dc);
  const auto found = objects_.find(object);
  if (!c || found == objects_.end()) return 0;
  gdiHandle* slot = std::holds_alternative<logicalPen>(found->second)          ? &c->pen
                    : std::holds_alternative<logicalBrush>(found->second)      ? &c->brush
                    : std::holds_alternative<logicalFontRecord>(found->second) ? &c->font
                                                                               : nullptr;
  if (!slot) return 0;
  const gdiHandle previous = *slot != 0 ? *slot : 0x7FFFFFFF; // the stock object, as a handle
  *slot = object;
  note(dc, "select " + hex(object));
  return previous;
}

bool headlessGraphics::selectClip(gdiHandle dc, gdiHandle region) {
  if (!find(dc)) return false;
  if (region == 0) {
    note(dc, "clip none");
    return true;
  }
  const auto found = objects_.find(region);
  if (found == objects_.end() || !std::holds_alternative<nativeRect>(found->second)) return false;
  note(dc, "clip " + rectText(std::get<nativeRect>(found->second)));
  return true;
}

std::int32_t headlessGraphics::setDrawMode(gdiHandle dc, std::int32_t rop2) {
  context* c = find(dc);
  if (!c) return 0;
  note(dc, "drawmode " + std::to_string(rop2));
  return std::exchange(c->drawMode, rop2);
}

std::int32_t headlessGraphics::setMapMode(gdiHandle dc, std::int32_t mode) {
  context* c = find(dc);
  if (!c) return 0;
  note(dc, "mapmode " + std::to_string(mode));
  return std::exchange(c->mapMode, mode);
}

std::int32_t headlessGraphics::setBackMode(gdiHandle dc, std::int32_t mode) {
  context* c = find(dc);
  if (!c) return 0;
  note(dc, "backmode " + std::to_string(mode));
  return std::exchange(c->backMode, mode);
}

std::uint32_t headlessGraphics::setBackColor(gdiHandle dc, std::uint32_t colour) {
  context* c = find(dc);
  if (!c) return 0xFFFFFFFF;
  note(dc, "backcolor " + hex(colour));
  return std::exchange(c->backColor, colour);
}

std::uint32_t headlessGraphics::setTextColor(gdiHandle dc, std::uint32_t colour) {
  context* c = find(dc);
  if (!c) return 0xFFFFFFFF;
  note(dc, "textcolor " + hex(colour));
  return std::exchange(c->textColor, colour);
}

std::uint32_t headlessGraphics::setTextAlign(gdiHandle dc, std::uint32_t align) {
  context* c = find(dc);
  if (!c) return 0xFFFFFFFF;
  note(dc, "textalign " + std::to_string(align));
  return std::exchange(c->textAlign, align);
}

bool headlessGraphics::rectangle(gdiHandle dc, const nativeRect& rect) {
  if (!find(dc)) return false;
  note(dc, "rectangle " + rectText(rect));
  return true;
}

bool headlessGraphics::ellipse(gdiHandle dc, const nativeRect& rect) {
  if (!find(dc)) return false;
  note(dc, "ellipse " + rectText(rect));
  return true;
}

bool headlessGraphics::moveTo(gdiHandle dc, std::int32_t x, std::int32_t y) {
  if (!find(dc)) return false;
  note(dc, "moveto " + std::to_string(x) + "," + std::to_string(y));
  return true;
}

bool headlessGraphics::lineTo(gdiHandle dc, std::int32_t x, std::int32_t y) {
  if (!find(dc)) return false;
  note(dc, "lineto " + std::to_string(x) + "," + std::to_string(y));
  return true;
}

bool headlessGraphics::textOut(gdiHandle dc, std::int32_t x, std::int32_t y, std::u16string_view text) {
  if (!find(dc)) return false;
  note(dc, "textout " + std::to_string(x) + "," + std::to_string(y) + " \"" + utf16ToUtf8(text) + "\"");
  return true;
}

std::int32_t headlessGraphics::drawText(gdiHandle dc, std::u16string_view text, const nativeRect& rect,
                                        std::uint32_t flags) {
  if (!find(dc)) return 0;
  note(dc, "drawtext " + rectText(rect) + " " + hex(flags) + " \"" + utf16ToUtf8(text) + "\"");
  return 16;
}

std::int32_t headlessGraphics::cellHeight(const context& c) const {
  const auto font = fontOf(c.font);
  if (!font) return 16;
  const std::int32_t fontHeight = static_cast<std::int32_t>((*font)[0] | (*font)[1] << 8 | (*font)[2] << 16 |
                                                            static_cast<std::uint32_t>((*font)[3]) << 24);
  return fontHeight < 0 ? -fontHeight : fontHeight != 0 ? fontHeight : 16;
}

bool headlessGraphics::textExtent(gdiHandle dc, std::u16string_view text, std::int32_t& width,
                                  std::int32_t& height) {
  const context* c = find(dc);
  if (!c) return false;
  width = 8 * static_cast<std::int32_t>(text.size());
  height = cellHeight(*c);
  return true;
}

bool headlessGraphics::textMetrics(gdiHandle dc, textMetricsRecord& metrics) {
  const context* c = find(dc);
  if (!c) return false;
  const std::int32_t height = cellHeight(*c);
  metrics = {height, height - height / 4, height / 4, height / 8, 0};
  return true;
}

} // namespace cvx::platform
