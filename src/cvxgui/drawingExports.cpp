// Drawing into a window through its device context (a call context prepared from its record, or
// the held context it draws into as it stands): pixels, icons, lines, arcs, shapes, polygons and
// polylines, text at a baseline and formatted text in a rectangle, clearing, and measuring text.
#include "cvxgui/core/textFormatFlags.h"
#include "cvxgui/core/windowTypes.h"
#include "drawingTarget.h"
#include "guiExports.h"
#include "libraryState.h"
#include "toolValues.h"

#include <string_view>
#include <vector>

namespace cvx::gui {
namespace {

constexpr std::uint32_t baselineAlignment = 24; // TA_BASELINE

// The fields are passed on in the order left, top, right, bottom, with no sorting of the corners
// and no conversion of units.
platform::nativeRect nativeOf(const CVX_XGI::rect_struct& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// The units of the text that an operation uses: -1, or more than the text holds, is the whole text.
std::u16string_view textPart(const char16_t* text, int length) {
  // A null text counts as an empty one. With "Hello", a length of 3 gives "Hel", 9 or -1 gives all
  // five units, and 0 gives an empty part. The result is a view, so the caller's text must outlive
  // it.
  const std::u16string_view whole = text ? text : u"";
  if (length < 0 || static_cast<std::size_t>(length) > whole.size()) return whole;
  return whole.substr(0, static_cast<std::size_t>(length));
}

// The points of a list in order; with validation an empty list raises 6003.
std::vector<platform::nativePoint> listPoints(const CVX_XGI::pntlist_struct* list, const char16_t* refusal) {
  // Without validation an empty or null list passes through and gives an empty vector, which the
  // callers then hand on as a figure without points.
  if (state().validation && (!list || list->tag != 1)) raiseGuiError(6003, refusal);
  std::vector<platform::nativePoint> points;
  // A cell with a tag other than 1 ends the walk, as does a null link. A cell whose value is null
  // is skipped, so the result can be shorter than the list.
  for (const CVX_XGI::pntlist_struct* cell = list; cell && cell->tag == 1; cell = cell->next)
    if (cell->value) points.push_back({cell->value->x, cell->value->y});
  return points;
}

// Draws with the window's tools: the record's state goes into a call context first.
template <typename Draw>
void drawWith(long window, const char16_t* operation, contextTools tools, Draw draw) {
  // The record is checked before a context is fetched, so a refused window costs no device
  // context. Without validation a window that has no record makes the drawing do nothing.
  const CVX_XGI::_win_data* record = drawingRecord(window, operation);
  if (!record) return;
  drawingContext context(window);
  if (!context.dc()) return;
  // This has no effect on a held context, which keeps the tools it already carries. For a call
  // context the destructor undoes the selections after `draw` has returned.
  context.prepare(*record, tools);
  draw(graphicsService(), context.dc());
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;
using cvx::platform::gdiHandle;
using cvx::platform::nativeGraphics;

void CVX_XGI_STDCALL draw_Pixel(long window, const pnt_struct* point, unsigned long colour) {
  if (!point) return;
  drawWith(window, u"draw_Pixel", contextTools::drawMode, [&](nativeGraphics& g, gdiHandle dc) {
    // Setting single pixels needs a device with raster transfer, so on other devices the call
    // leaves the surface as it is and raises nothing.
    if (g.canTransferBitmaps(dc)) g.setPixel(dc, {point->x, point->y}, static_cast<std::uint32_t>(colour));
  });
}

void CVX_XGI_STDCALL draw_Icon(long module, long window, int x, int y, int iconId) {
  // Starting from true keeps 6052 for a failed load: when there is no record or no context the
  // lambda does not run, and no icon error follows.
  bool drawn = true;
  drawWith(window, u"draw_Icon", contextTools::none, [&](nativeGraphics& g, gdiHandle dc) {
    // Only the low 16 bits name the icon.
    drawn = g.drawIcon(dc, static_cast<std::uint32_t>(module), static_cast<std::uint32_t>(iconId) & 0xFFFF,
                       {x, y});
  });
  // Raised after drawWith has returned, so a fetched context has already been released by the time
  // the error leaves this function.
  if (!drawn) raiseGuiError(6052, u"draw_Icon: Cannot load icon");
}

void CVX_XGI_STDCALL draw_Icon(long window, int x, int y, int iconId) {
  draw_Icon(0, window, x, y, iconId); // module 0: the program's own
}

void CVX_XGI_STDCALL draw_Arc(long window, const rect_struct* rect, int x1, int y1, int x2, int y2) {
  if (!rect) return;
  // An arc is an open curve with nothing to fill, so the brush is not selected; draw_Pie draws a
  // closed figure and takes both tools.
  drawWith(window, u"draw_Arc", contextTools::pen, [&](nativeGraphics& g, gdiHandle dc) {
    g.arc(dc, nativeOf(*rect), {x1, y1}, {x2, y2});
  });
}

void CVX_XGI_STDCALL draw_Pie(long window, const rect_struct* rect, int x1, int y1, int x2, int y2) {
  if (!rect) return;
  drawWith(window, u"draw_Pie", contextTools::penAndBrush, [&](nativeGraphics& g, gdiHandle dc) {
    g.pie(dc, nativeOf(*rect), {x1, y1}, {x2, y2});
  });
}

void CVX_XGI_STDCALL draw_Rect(long window, const rect_struct* rect) {
  if (!rect) return;
  drawWith(window, u"draw_Rect", contextTools::penAndBrush,
           [&](nativeGraphics& g, gdiHandle dc) { g.rectangle(dc, nativeOf(*rect)); });
}

void CVX_XGI_STDCALL draw_RoundRect(long window, const rect_struct* rect, int width, int height) {
  if (!rect) return;
  drawWith(window, u"draw_RoundRect", contextTools::penAndBrush, [&](nativeGraphics& g, gdiHandle dc) {
    g.roundRect(dc, nativeOf(*rect), {width, height});
  });
}

void CVX_XGI_STDCALL draw_Ellipse(long window, const rect_struct* rect) {
  if (!rect) return;
  drawWith(window, u"draw_Ellipse", contextTools::penAndBrush,
           [&](nativeGraphics& g, gdiHandle dc) { g.ellipse(dc, nativeOf(*rect)); });
}

void CVX_XGI_STDCALL draw_Line(long window, const pnt_struct* from, const pnt_struct* to) {
  if (!from || !to) return;
  drawWith(window, u"draw_Line", contextTools::pen, [&](nativeGraphics& g, gdiHandle dc) {
    // GDI draws a line from the current position, so the move has to come first. The end point
    // itself is not painted, and in a held context the current position stays at `to` afterwards.
    g.moveTo(dc, from->x, from->y);
    g.lineTo(dc, to->x, to->y);
  });
}

// The array form, which draw_Polygon also ends in. It skips the window check, so with validation a
// dead handle without a record raises 6001 here, while draw_Polygon has already raised 6000 for
// it.
void CVX_XGI_STDCALL draw_Polygon2(long window, const pnt_struct* points, int count) {
  const CVX_XGI::_win_data* record = drawingRecord(window, u"draw_Polygon", false);
  // A null array is accepted when the count is zero or less, because the copy loop below then
  // reads nothing. draw_Polygon can depend on this, as the data pointer of an empty vector may be
  // null.
  if (!record || (!points && count > 0)) return;
  std::vector<cvx::platform::nativePoint> copy;
  for (int i = 0; i < count; ++i) copy.push_back({points[i].x, points[i].y});
  drawingContext context(window);
  if (!context.dc()) return;
  context.prepare(*record, contextTools::penAndBrush);
  graphicsService().polygon(context.dc(), copy);
}

void CVX_XGI_STDCALL draw_Polygon(long window, const pntlist_struct* points) {
  // The handle is tested before the list, so a call with both a bad window and an empty list
  // reports the window.
  if (state().validation && !windowService().isWindow(static_cast<cvx::platform::windowHandle>(window)))
    raiseGuiError(6000, u"draw_Polygon: Window handle is invalid");
  const auto copy = listPoints(points, u"draw_Polygon: Points List cannot be empty");
  std::vector<pnt_struct> block;
  for (const auto& p : copy) block.push_back({p.x, p.y});
  draw_Polygon2(window, block.data(), static_cast<int>(block.size()));
}

void CVX_XGI_STDCALL draw_Polyline(long window, const pntlist_struct* points) {
  // Called for its checks alone, with the result unused: it makes window errors come before the
  // empty-list error of listPoints. drawWith looks the record up again.
  drawingRecord(window, u"draw_Polyline");
  const auto copy = listPoints(points, u"draw_Polyline: Points List cannot be empty");
  drawWith(window, u"draw_Polyline", contextTools::pen,
           [&](nativeGraphics& g, gdiHandle dc) { g.polyline(dc, copy); });
}

void CVX_XGI_STDCALL draw_FloodFill(long window, const pnt_struct* point, unsigned long colour) {
  if (!point) return;
  // The area is filled with the brush that the preparation selects; `colour` tells the fill where
  // to stop and is not the colour painted.
  drawWith(window, u"draw_FloodFill", contextTools::penAndBrush, [&](nativeGraphics& g, gdiHandle dc) {
    g.floodFill(dc, {point->x, point->y}, static_cast<std::uint32_t>(colour));
  });
}

void CVX_XGI_STDCALL draw_Text(long window, int x, int y, const char16_t* text, int length) {
  const std::u16string_view part = textPart(text, length);
  // Nothing would be drawn, but the window is still checked, so a bad handle raises the same error
  // with an empty text as with a full one.
  if (part.empty()) {
    drawingRecord(window, u"draw_Text");
    return;
  }
  drawWith(window, u"draw_Text", contextTools::text, [&](nativeGraphics& g, gdiHandle dc) {
    // With this alignment y is the line on which the letters stand, not the top of the text.
    g.setTextAlign(dc, baselineAlignment);
    g.textOut(dc, x, y, part);
    // Back to the default top-left alignment. In a held context the setting would otherwise last
    // beyond this call and shift text drawn later, such as that of draw_TextInRect.
    g.setTextAlign(dc, 0);
  });
}

void CVX_XGI_STDCALL draw_TextInRect(long window, const rect_struct* rect, const char16_t* text, int length,
                                     const ilist_struct* format) {
  // The format list is read up to its first cell without tag 1, so a null list gives no codes and
  // the flags come from an empty vector.
  std::vector<std::int32_t> codes;
  for (const ilist_struct* cell = format; cell && cell->tag == 1; cell = cell->next)
    codes.push_back(cell->value);
  // An unsupported code is found before anything is drawn.
  const textFormatFlags flags = buildTextFormatFlags(codes);
  if (flags.error) raiseGuiError(flags.error.code, flags.error.text.c_str());
  const std::u16string_view part = textPart(text, length);
  // As in draw_Text, a call with nothing to draw still has its window checked. This comes after
  // the format check, so a bad format code is reported before a bad window.
  if (!rect || part.empty()) {
    drawingRecord(window, u"draw_TextInRect");
    return;
  }
  drawWith(window, u"draw_TextInRect", contextTools::text,
           [&](nativeGraphics& g, gdiHandle dc) { g.drawText(dc, part, nativeOf(*rect), flags.flags); });
}

// Clears by swapping the window's own pen and brush for ones of the given colour, drawing a plain
// rectangle and putting the old tools back. The area is in logical units, as for draw_Rect.
void CVX_XGI_STDCALL win_Clear_1(long window, const rect_struct* rect, unsigned long colour) {
  const _win_data* record = drawingRecord(window, u"win_Clear", false);
  if (!record || !rect) return;
  // The kept tools come back as new objects equal to the old ones.
  const pen_struct keptPen = *win_GetPen(window);
  // Both tools are copied by value before the first setter runs, so the values to restore do not
  // depend on what the setters do to the records behind the pointers.
  const brush_struct keptBrush = *win_GetBrush(window);
  const brush_struct solid{2, static_cast<std::uint32_t>(colour)};
  // draw_Rect outlines with the pen as well, so the pen needs the same colour or the cleared area
  // would keep a border in the old one.
  const pen_struct outline{1, 0, static_cast<std::uint32_t>(colour)};
  win_SetBrush(window, &solid);
  win_SetPen(window, &outline);
  draw_Rect(window, rect);
  win_SetBrush(window, &keptBrush);
  win_SetPen(window, &keptPen);
}

void CVX_XGI_STDCALL win_Clear_0(long window, unsigned long colour) {
  const _win_data* record = drawingRecord(window, u"win_Clear", false);
  if (!record) return;
  // A print job has no client area to ask for, so a fixed page rectangle is cleared instead.
  if (win_GetType(window) == wintype::printJob) {
    const rect_struct page{0, 0, 28672, 28672};
    win_Clear_1(window, &page, colour);
    return;
  }
  const cvx::platform::nativeRect client =
      windowService().clientRect(static_cast<cvx::platform::windowHandle>(window));
  // The client area comes in device units while win_Clear_1 draws in logical ones, so its two
  // corners are converted first. With a viewport origin of (10, 10) and no scaling, a client area
  // of 200 by 100 becomes (-10, -10) to (190, 90).
  const pnt_struct corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
  // The list is built from its end backwards, since each cell points at the next. The cells live
  // on the stack and last until this function returns.
  const pntlist_struct end{2, nullptr, nullptr}, second{1, &corners[1], &end}, first{1, &corners[0], &second};
  const pntlist_struct* logical = win_DPtoLP(window, &first);
  const rect_struct area{logical->value->x, logical->value->y, logical->next->value->x,
                         logical->next->value->y};
  win_Clear_1(window, &area, colour);
}

void CVX_XGI_STDCALL win_GetTextExtent(long window, const char16_t* text, int length, int* width,
                                       int* height) {
  // The results are zeroed before the first check, so a window without a record, a missing context
  // or a failed measurement leaves 0 by 0. Either pointer may be null.
  if (width) *width = 0;
  if (height) *height = 0;
  const _win_data* record = drawingRecord(window, u"win_GetTextExtent", false);
  if (!record) return;
  // The length is clamped to the text: a longer one never reads past its end.
  const std::u16string_view part = textPart(text, length);
  drawingContext context(window);
  if (!context.dc()) return;
  // The size depends on the font, so the record's font is selected before measuring. A held
  // context is measured with the font it already has.
  context.prepare(*record, contextTools::text);
  std::int32_t w = 0, h = 0;
  if (graphicsService().textExtent(context.dc(), part, w, h)) {
    if (width) *width = w;
    if (height) *height = h;
  }
}

} // namespace CVX_XGI
