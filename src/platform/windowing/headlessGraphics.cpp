// The headless graphics service.
#include "headlessGraphics.h"

#include "platform/textEncoding.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace cvx::platform {

namespace {

// Models a drawing service with two maps: objects (pens, brushes, fonts, bitmaps, rectangular
// regions) and device contexts, both keyed by growing handles. Drawing calls look up their
// context, write a readable log line through note() and mostly pass a function number with 16-bit
// parameters to record(); some also change pixels. Mapping between logical and device units goes
// through effectiveExtents(), which the point conversions and text measuring share. An object has
// to be selected out of every context before deleteObject() accepts it, and each kind of context
// has its own way to end: releaseDC(), paintEnded() or deleteDeviceContext().
std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

std::string rectText(const nativeRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::string pointText(const nativePoint& p) {
  return std::to_string(p.x) + "," + std::to_string(p.y);
}

std::string pointsText(std::span<const nativePoint> points) {
  std::string text;
  // The separator depends on the text so far, so two points read "1,2 3,4" with no blank at the
  // ends.
  for (const nativePoint& p : points) text += (text.empty() ? "" : " ") + pointText(p);
  return text;
}

} // namespace

gdiHandle headlessGraphics::createPen(const logicalPen& pen) {
  // The type stored in the variant is the object's kind; penOf(), select() and the region calls
  // test it later.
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
  // A region is just its rectangle, which is why intersectRegion() can work with minima and
  // maxima.
  objects_.emplace(nextObject_, rect);
  return nextObject_++;
}

bool headlessGraphics::intersectRegion(gdiHandle into, gdiHandle other) {
  const auto a = objects_.find(into), b = objects_.find(other);
  if (a == objects_.end() || b == objects_.end() || !std::holds_alternative<nativeRect>(a->second) ||
      !std::holds_alternative<nativeRect>(b->second))
    return false;
  nativeRect& r = std::get<nativeRect>(a->second);
  const nativeRect& o = std::get<nativeRect>(b->second);
  // The new value is complete before it is assigned, so passing the same region twice works. For
  // example 0,0,10,10 with 5,5,20,20 gives 5,5,10,10.
  r = {std::max(r.left, o.left), std::max(r.top, o.top), std::min(r.right, o.right),
       std::min(r.bottom, o.bottom)};
  // Regions that do not overlap leave crossed edges, such as left 8 and right 5; these become the
  // all-zero rectangle, and the call still succeeds.
  if (r.left >= r.right || r.top >= r.bottom) r = {};
  return true;
}

bool headlessGraphics::selectedAnywhere(gdiHandle object) const {
  // Looks through the slots of every context. Regions have no slot, so selectClip() never keeps
  // one from being deleted.
  for (const auto& [handle, c] : contexts_)
    if (c.pen == object || c.brush == object || c.font == object || c.bitmap == object || c.palette == object)
      return true;
  return false;
}

bool headlessGraphics::deleteObject(gdiHandle object) {
  // A selected object is refused, so that no context is left with the handle of an erased object.
  if (selectedAnywhere(object)) return false;
  return objects_.erase(object) != 0;
}

std::optional<logicalPen> headlessGraphics::penOf(gdiHandle pen) const {
  const auto found = objects_.find(pen);
  // Checking the kind first keeps std::get from throwing when the handle names another sort of
  // object.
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

const headlessGraphics::context* headlessGraphics::find(gdiHandle dc) const {
  const auto found = contexts_.find(dc);
  return found == contexts_.end() ? nullptr : &found->second;
}

void headlessGraphics::note(gdiHandle dc, const std::string& what) {
  if (keepLog_) log_.push_back("dc " + hex(dc) + " " + what);
}

gdiHandle headlessGraphics::windowDC(windowHandle window) {
  // Each call makes a new context, even for the same window, so each needs its own releaseDC().
  context c;
  c.window = window;
  contexts_.emplace(nextContext_, c);
  note(nextContext_, "of window " + hex(window));
  return nextContext_++;
}

bool headlessGraphics::releaseDC(windowHandle window, gdiHandle dc) {
  const context* c = find(dc);
  // The window must be the one the context was made for. Paint contexts are refused because
  // paintEnded() removes them.
  if (!c || c->window != window || c->paint) return false;
  note(dc, "released");
  contexts_.erase(dc);
  return true;
}

gdiHandle headlessGraphics::paintDC(windowHandle window) {
  // A window has at most one paint context: repeated calls return the same handle until
  // paintEnded().
  for (const auto& [handle, c] : contexts_)
    if (c.paint && c.window == window) return handle;
  context c;
  c.window = window;
  c.paint = true;
  contexts_.emplace(nextContext_, c);
  note(nextContext_, "paint of window " + hex(window));
  return nextContext_++;
}

void headlessGraphics::paintEnded(windowHandle window) {
  for (auto it = contexts_.begin(); it != contexts_.end(); ++it)
    if (it->second.paint && it->second.window == window) {
      note(it->first, "paint ended");
      // Erasing invalidates the iterator, so the function must return before the loop advances.
      contexts_.erase(it);
      return;
    }
}

gdiHandle headlessGraphics::deviceContext(std::string_view device) {
  contexts_.emplace(nextContext_, context{});
  note(nextContext_, "of device " + std::string(device));
  return nextContext_++;
}

bool headlessGraphics::deleteDeviceContext(gdiHandle dc) {
  const context* c = find(dc);
  // Contexts tied to a window are refused here; they end through releaseDC() or paintEnded().
  if (!c || c->window != 0 || c->paint) return false;
  note(dc, "deleted");
  contexts_.erase(dc);
  return true;
}

gdiHandle headlessGraphics::select(gdiHandle dc, gdiHandle object) {
  context* c = find(dc);
  if (!c) return 0;
  // A context's stock pen, brush and font have handles of their own, so they can be selected back.
  gdiHandle* slot = object == stockPen      ? &c->pen
                    : object == stockBrush  ? &c->brush
                    : object == stockFont   ? &c->font
                    : object == stockBitmap ? &c->bitmap
                                            : nullptr;
  // For a stock handle stock equals object, which makes the assignment below reset the slot to 0.
  // For a created object it is replaced by the stock handle of the same kind.
  gdiHandle stock = object;
  if (!slot) {
    const auto found = objects_.find(object);
    if (found == objects_.end()) return 0;
    // At most one of these is true. A region matches none of them and is refused below; it goes
    // through selectClip().
    const bool pen = std::holds_alternative<logicalPen>(found->second),
               brush = std::holds_alternative<logicalBrush>(found->second),
               font = std::holds_alternative<logicalFontRecord>(found->second),
               bitmap = std::holds_alternative<bitmapPixels>(found->second);
    // A bitmap goes only into a memory context, and into one at a time.
    if (bitmap && (!c->memory || selectedAnywhere(object))) return 0;
    slot = pen ? &c->pen : brush ? &c->brush : font ? &c->font : bitmap ? &c->bitmap : nullptr;
    stock = pen ? stockPen : brush ? stockBrush : font ? stockFont : stockBitmap;
    if (!slot) return 0;
  }
  // Created bitmaps were checked above; this stops the stock bitmap from going into a context that
  // is not a memory context.
  if (slot == &c->bitmap && !c->memory) return 0;
  // Bitmap selections are logged but not passed to recordObject().
  if (slot != &c->bitmap) recordObject(dc, object);
  // A slot of 0 stands for the stock object and is reported by its stock handle. With the pen slot
  // at 0, selecting pen 5 returns stockPen and stores 5; selecting stockPen then returns 5 and
  // stores 0, after which pen 5 is free to be deleted.
  const gdiHandle previous = *slot != 0 ? *slot : stock;
  *slot = object == stock ? 0 : object;
  note(dc, "select " + hex(object));
  return previous;
}

bool headlessGraphics::selectClip(gdiHandle dc, gdiHandle region) {
  if (!find(dc)) return false;
  // Region 0 removes the clip. Either way only a log line results and the context keeps no region
  // handle, so the caller still owns the region.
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
  // The setters share one pattern: log, record, then std::exchange() stores the new value and
  // returns the old one, so callers can restore it. A result of 0 means an unknown context.
  context* c = find(dc);
  if (!c) return 0;
  note(dc, "drawmode " + std::to_string(rop2));
  record(dc, 0x0104, {static_cast<std::uint16_t>(rop2)});
  return std::exchange(c->drawMode, rop2);
}

std::int32_t headlessGraphics::setMapMode(gdiHandle dc, std::int32_t mode) {
  context* c = find(dc);
  if (!c) return 0;
  note(dc, "mapmode " + std::to_string(mode));
  record(dc, 0x0103, {static_cast<std::uint16_t>(mode)});
  return std::exchange(c->mapMode, mode);
}

std::int32_t headlessGraphics::setBackMode(gdiHandle dc, std::int32_t mode) {
  context* c = find(dc);
  if (!c) return 0;
  note(dc, "backmode " + std::to_string(mode));
  record(dc, 0x0102, {static_cast<std::uint16_t>(mode)});
  return std::exchange(c->backMode, mode);
}

std::uint32_t headlessGraphics::setBackColor(gdiHandle dc, std::uint32_t colour) {
  context* c = find(dc);
  // 0 is a valid colour (black), so an unknown context is reported with all bits set.
  if (!c) return 0xFFFFFFFF;
  note(dc, "backcolor " + hex(colour));
  // The colour is split into two words, low half first: 0x123456 gives 0x3456 and 0x0012.
  record(dc, 0x0201, {static_cast<std::uint16_t>(colour), static_cast<std::uint16_t>(colour >> 16)});
  return std::exchange(c->backColor, colour);
}

std::uint32_t headlessGraphics::setTextColor(gdiHandle dc, std::uint32_t colour) {
  context* c = find(dc);
  if (!c) return 0xFFFFFFFF;
  note(dc, "textcolor " + hex(colour));
  record(dc, 0x0209, {static_cast<std::uint16_t>(colour), static_cast<std::uint16_t>(colour >> 16)});
  return std::exchange(c->textColor, colour);
}

std::uint32_t headlessGraphics::setTextAlign(gdiHandle dc, std::uint32_t align) {
  context* c = find(dc);
  if (!c) return 0xFFFFFFFF;
  note(dc, "textalign " + std::to_string(align));
  return std::exchange(c->textAlign, align);
}

std::int32_t headlessGraphics::drawMode(gdiHandle dc) const {
  const context* c = find(dc);
  return c ? c->drawMode : 0;
}

std::int32_t headlessGraphics::mapMode(gdiHandle dc) const {
  const context* c = find(dc);
  return c ? c->mapMode : 0;
}

std::uint32_t headlessGraphics::textColor(gdiHandle dc) const {
  const context* c = find(dc);
  return c ? c->textColor : 0xFFFFFFFF;
}

std::uint32_t headlessGraphics::backColor(gdiHandle dc) const {
  const context* c = find(dc);
  return c ? c->backColor : 0xFFFFFFFF;
}

std::int32_t headlessGraphics::backMode(gdiHandle dc) const {
  const context* c = find(dc);
  return c ? c->backMode : 0;
}

namespace {

// Returns a reference so that setScale() can write through it and scale() can read from it. The
// last alternative also takes any value not named before it.
nativePoint& partOf(nativePoint& windowOrg, nativePoint& windowExt, nativePoint& viewportOrg,
                    nativePoint& viewportExt, nativeGraphics::scalePart part) {
  using p = nativeGraphics::scalePart;
  return part == p::windowOrg     ? windowOrg
         : part == p::windowExt   ? windowExt
         : part == p::viewportOrg ? viewportOrg
                                  : viewportExt;
}

const char* partName(nativeGraphics::scalePart part) {
  using p = nativeGraphics::scalePart;
  return part == p::windowOrg     ? "windoworg"
         : part == p::windowExt   ? "windowext"
         : part == p::viewportOrg ? "viewportorg"
                                  : "viewportext";
}

} // namespace

bool headlessGraphics::setScale(gdiHandle dc, scalePart part, const nativePoint& value) {
  context* c = find(dc);
  const bool extent = part == scalePart::windowExt || part == scalePart::viewportExt;
  // Extents of zero are refused, as the native calls refuse them.
  if (!c || (extent && (value.x == 0 || value.y == 0))) return false;
  // The value is stored in every mapping mode, but extents take effect only in the modes where
  // effectiveExtents() reads them.
  partOf(c->windowOrg, c->windowExt, c->viewportOrg, c->viewportExt, part) = value;
  note(dc, std::string(partName(part)) + " " + pointText(value));
  // Indexed by the numeric value of scalePart, so the order here must follow the enumerators.
  static constexpr std::uint16_t functions[] = {0x020B, 0x020C, 0x020D, 0x020E};
  record(dc, functions[static_cast<int>(part)],
         {static_cast<std::uint16_t>(value.y), static_cast<std::uint16_t>(value.x)});
  return true;
}

bool headlessGraphics::scale(gdiHandle dc, scalePart part, nativePoint& value) const {
  const context* c = find(dc);
  if (!c) return false;
  // Works on a copy because the effective extents replace the stored ones in the answer only. In
  // mode 2 the window extent reads 254,254 whatever was set before.
  context copy = *c;
  effectiveExtents(*c, copy.windowExt, copy.viewportExt);
  value = partOf(copy.windowOrg, copy.windowExt, copy.viewportOrg, copy.viewportExt, part);
  return true;
}

void headlessGraphics::effectiveExtents(const context& c, nativePoint& windowExt, nativePoint& viewportExt) {
  // Logical units per inch of the fixed modes (MM_LOMETRIC to MM_TWIPS), at 96 device pixels.
  static constexpr std::int32_t unitsPerInch[] = {254, 2540, 100, 1000, 1440};
  // Only these two modes use the extents set by setScale().
  if (c.mapMode == 7 || c.mapMode == 8) {
    windowExt = c.windowExt;
    viewportExt = c.viewportExt;
  } else if (c.mapMode >= 2 && c.mapMode <= 6) {
    // Mode 2 is the first entry: 254 units for 96 pixels, or a tenth of a millimetre per unit.
    const std::int32_t units = unitsPerInch[c.mapMode - 2];
    windowExt = {units, units};
    // The negative y extent makes logical y grow upwards while device y grows downwards.
    viewportExt = {96, -96};
  } else {
    // In the remaining modes one logical unit is one pixel, and only the origins shift points.
    windowExt = viewportExt = {1, 1};
  }
}

bool headlessGraphics::deviceToLogical(gdiHandle dc, std::span<nativePoint> points) const {
  const context* c = find(dc);
  if (!c) return false;
  nativePoint we, ve;
  effectiveExtents(*c, we, ve);
  for (nativePoint& p : points) {
    // Takes off the viewport origin, scales, then adds the window origin. The product is 64-bit so
    // that large coordinates do not overflow it, and the division drops the fraction. In mode 2
    // with zero origins, device 48,48 becomes 48 * 254 / 96 = 127 and 48 * 254 / -96 = -127. The
    // extents are divisors, so setScale() has to keep refusing zeros.
    p.x = static_cast<std::int32_t>(std::int64_t{p.x - c->viewportOrg.x} * we.x / ve.x + c->windowOrg.x);
    p.y = static_cast<std::int32_t>(std::int64_t{p.y - c->viewportOrg.y} * we.y / ve.y + c->windowOrg.y);
  }
  return true;
}

bool headlessGraphics::logicalToDevice(gdiHandle dc, std::span<nativePoint> points) const {
  const context* c = find(dc);
  if (!c) return false;
  nativePoint we, ve;
  effectiveExtents(*c, we, ve);
  for (nativePoint& p : points) {
    // The reverse of deviceToLogical(), with the extents swapped: in mode 2 with zero origins, x
    // 127 gives 127 * 96 / 254 = 48. Fractions are dropped, so x 1 lands on pixel 0 and a round
    // trip can lose units.
    p.x = static_cast<std::int32_t>(std::int64_t{p.x - c->windowOrg.x} * ve.x / we.x + c->viewportOrg.x);
    p.y = static_cast<std::int32_t>(std::int64_t{p.y - c->windowOrg.y} * ve.y / we.y + c->viewportOrg.y);
  }
  return true;
}

bool headlessGraphics::drawn(gdiHandle dc, const std::string& what) {
  // The check for the context sits here, so shapes that end in drawn() report an unknown context
  // without testing it themselves.
  if (!find(dc)) return false;
  note(dc, what);
  return true;
}

namespace {

std::uint16_t word(std::int32_t v) {
  // Keeps the low 16 bits, so -1 is stored as 0xFFFF and larger coordinates wrap.
  return static_cast<std::uint16_t>(v);
}

// Parameters as stored: the last coordinate first.
std::vector<std::uint16_t> reversedWords(std::initializer_list<std::int32_t> values) {
  std::vector<std::uint16_t> words;
  // Values 1, 2, 3 come out as 3, 2, 1, so callers can list parameters in their natural order.
  for (auto at = std::rbegin(values); at != std::rend(values); ++at) words.push_back(word(*at));
  return words;
}

std::vector<std::uint16_t> pointWords(std::span<const nativePoint> points) {
  // Point lists are not reversed: the count comes first, then x and y of each point. The points
  // 1,2 and 3,4 give 2, 1, 2, 3, 4.
  std::vector<std::uint16_t> words{word(static_cast<std::int32_t>(points.size()))};
  for (const nativePoint& p : points) {
    words.push_back(word(p.x));
    words.push_back(word(p.y));
  }
  return words;
}

} // namespace

bool headlessGraphics::arc(gdiHandle dc, const nativeRect& rect, const nativePoint& start,
                           const nativePoint& end) {
  // After the reversal end.y is the first stored word and rect.left the last.
  record(dc, 0x0817,
         reversedWords({rect.left, rect.top, rect.right, rect.bottom, start.x, start.y, end.x, end.y}));
  return drawn(dc, "arc " + rectText(rect) + " " + pointText(start) + " " + pointText(end));
}

bool headlessGraphics::pie(gdiHandle dc, const nativeRect& rect, const nativePoint& start,
                           const nativePoint& end) {
  record(dc, 0x081A,
         reversedWords({rect.left, rect.top, rect.right, rect.bottom, start.x, start.y, end.x, end.y}));
  return drawn(dc, "pie " + rectText(rect) + " " + pointText(start) + " " + pointText(end));
}

bool headlessGraphics::roundRect(gdiHandle dc, const nativeRect& rect, const nativePoint& corner) {
  record(dc, 0x061C, reversedWords({rect.left, rect.top, rect.right, rect.bottom, corner.x, corner.y}));
  return drawn(dc, "roundrect " + rectText(rect) + " " + pointText(corner));
}

bool headlessGraphics::polygon(gdiHandle dc, std::span<const nativePoint> points) {
  record(dc, 0x0324, pointWords(points));
  return drawn(dc, "polygon " + pointsText(points));
}

bool headlessGraphics::polyline(gdiHandle dc, std::span<const nativePoint> points) {
  record(dc, 0x0325, pointWords(points));
  return drawn(dc, "polyline " + pointsText(points));
}

bool headlessGraphics::floodFill(gdiHandle dc, const nativePoint& at, std::uint32_t border) {
  return drawn(dc, "floodfill " + pointText(at) + " " + hex(border));
}

bool headlessGraphics::canTransferBitmaps(gdiHandle dc) const {
  // Needs both a known context and the bitmapTransfer switch.
  return find(dc) && bitmapTransfer;
}

bool headlessGraphics::setPixel(gdiHandle dc, const nativePoint& at, std::uint32_t colour) {
  context* c = find(dc);
  if (!c) return false;
  // Pixels are kept by device position, so the logical point is converted on a copy; the log and
  // the record keep the caller's coordinates.
  nativePoint device = at;
  logicalToDevice(dc, {&device, 1});
  // A recording context takes the call into its record without touching pixels. The top byte is
  // dropped so that a stored colour can never equal the 0xFFFFFFFF that pixel() returns for
  // failure.
  if (!c->recording) setDevicePixel(*c, device.x, device.y, colour & 0xFFFFFF);
  record(
      dc, 0x041F,
      {static_cast<std::uint16_t>(colour), static_cast<std::uint16_t>(colour >> 16), word(at.y), word(at.x)});
  note(dc, "pixel " + pointText(at) + " " + hex(colour));
  return true;
}

std::uint32_t headlessGraphics::pixel(gdiHandle dc, const nativePoint& at) const {
  const context* c = find(dc);
  if (!c) return 0xFFFFFFFF;
  nativePoint device = at;
  logicalToDevice(dc, {&device, 1});
  // A position without a pixel gives the same value as an unknown context.
  return devicePixel(*c, device.x, device.y).value_or(0xFFFFFFFF);
}

std::uint32_t headlessGraphics::windowPixel(windowHandle window, std::int32_t x, std::int32_t y) const {
  const auto found = pixels_.find({window, {x, y}});
  return found == pixels_.end() ? 0xFFFFFF : found->second; // an untouched pixel is white
}

bool headlessGraphics::drawIcon(gdiHandle dc, std::uint32_t module, std::uint32_t iconId,
                                const nativePoint& at) {
  // The icon must be listed under both its module and its id, otherwise nothing is logged.
  if (!find(dc) || std::find(icons_.begin(), icons_.end(), std::pair{module, iconId}) == icons_.end())
    return false;
  return drawn(dc, "icon " + std::to_string(iconId) + " " + pointText(at));
}

bool headlessGraphics::rectangle(gdiHandle dc, const nativeRect& rect) {
  context* c = find(dc);
  if (!c) return false;
  note(dc, "rectangle " + rectText(rect));
  record(dc, 0x041B, reversedWords({rect.left, rect.top, rect.right, rect.bottom}));
  // Only memory contexts get pixels from this shape; for others the log and the record are the
  // whole effect.
  if (c->memory) fillRectangle(*c, rect);
  return true;
}

bool headlessGraphics::ellipse(gdiHandle dc, const nativeRect& rect) {
  if (!find(dc)) return false;
  note(dc, "ellipse " + rectText(rect));
  record(dc, 0x0418, reversedWords({rect.left, rect.top, rect.right, rect.bottom}));
  return true;
}

bool headlessGraphics::moveTo(gdiHandle dc, std::int32_t x, std::int32_t y) {
  context* c = find(dc);
  if (!c) return false;
  // The position is kept in logical units as the start of the next lineTo().
  c->position = {x, y};
  note(dc, "moveto " + std::to_string(x) + "," + std::to_string(y));
  record(dc, 0x0214, {word(y), word(x)});
  return true;
}

bool headlessGraphics::lineTo(gdiHandle dc, std::int32_t x, std::int32_t y) {
  context* c = find(dc);
  if (!c) return false;
  note(dc, "lineto " + std::to_string(x) + "," + std::to_string(y));
  record(dc, 0x0213, {word(y), word(x)});
  // Must run before the position is updated, as the old position is the start of the line.
  if (c->memory) drawLine(*c, c->position, {x, y});
  c->position = {x, y};
  return true;
}

bool headlessGraphics::textOut(gdiHandle dc, std::int32_t x, std::int32_t y, std::u16string_view text) {
  if (!find(dc)) return false;
  note(dc, "textout " + std::to_string(x) + "," + std::to_string(y) + " \"" + utf16ToUtf8(text) + "\"");
  // The record holds 8-bit text: code units above 0xFF become '?'.
  std::vector<std::uint16_t> words{word(static_cast<std::int32_t>(text.size()))};
  // Packs two characters into a word, the first in the low byte. "ABC" gives the count 3, then
  // 0x4241 and 0x0043; narrow() supplies the 0 that fills an odd end.
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto narrow = [&](std::size_t at) -> std::uint16_t {
      return at >= text.size() ? 0 : text[at] > 0xFF ? u'?' : text[at];
    };
    words.push_back(static_cast<std::uint16_t>(narrow(i) | narrow(i + 1) << 8));
  }
  // The position follows the text, y before x.
  words.push_back(word(y));
  words.push_back(word(x));
  record(dc, 0x0521, std::move(words));
  return true;
}

std::int32_t headlessGraphics::drawText(gdiHandle dc, std::u16string_view text, const nativeRect& rect,
                                        std::uint32_t flags) {
  if (!find(dc)) return 0;
  note(dc, "drawtext " + rectText(rect) + " " + hex(flags) + " \"" + utf16ToUtf8(text) + "\"");
  // A fixed line height, whatever the text, font or rectangle; 0 is kept for an unknown context.
  return 16;
}

std::int32_t headlessGraphics::cellHeight(const context& c) const {
  // Without a created font in the slot, the height is 16 pixels.
  const auto font = fontOf(c.font);
  if (!font) return 16;
  // The record's first four bytes are the height as a signed number, low byte first: F4 FF FF FF
  // is -12.
  const std::int32_t fontHeight = static_cast<std::int32_t>((*font)[0] | (*font)[1] << 8 | (*font)[2] << 16 |
                                                            static_cast<std::uint32_t>((*font)[3]) << 24);
  // The sign is dropped, so -12 and 12 both give 12; a height of 0 falls back to 16.
  return fontHeight < 0 ? -fontHeight : fontHeight != 0 ? fontHeight : 16;
}

bool headlessGraphics::textExtent(gdiHandle dc, std::u16string_view text, std::int32_t& width,
                                  std::int32_t& height) {
  const context* c = find(dc);
  if (!c) return false;
  // Measured in device pixels, answered in the context's logical units.
  nativePoint we, ve;
  effectiveExtents(*c, we, ve);
  // Every UTF-16 unit counts as 8 pixels wide, whatever the font.
  const std::int64_t deviceWidth = 8 * static_cast<std::int64_t>(text.size()), deviceHeight = cellHeight(*c);
  // std::abs is needed because the fixed modes have a negative y extent. In mode 2, ten units at
  // height 16 give 80 * 254 / 96 = 211 and 16 * 254 / 96 = 42 after truncation.
  width = static_cast<std::int32_t>(std::abs(deviceWidth * we.x / ve.x));
  height = static_cast<std::int32_t>(std::abs(deviceHeight * we.y / ve.y));
  return true;
}

bool headlessGraphics::textMetrics(gdiHandle dc, textMetricsRecord& metrics) {
  const context* c = find(dc);
  if (!c) return false;
  const std::int32_t height = cellHeight(*c);
  // The second value is the height less the same truncated quarter that forms the third, so the
  // two always add up to the height: 18 gives 14 and 4. A height of 16 gives 16, 12, 4, 2, 0.
  metrics = {height, height - height / 4, height / 4, height / 8, 0};
  return true;
}

} // namespace cvx::platform
