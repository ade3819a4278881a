// Drawing into a window through a call device context prepared from its record: rectangles,
// ellipses, lines, text at a baseline and formatted text in a rectangle, and measuring text.
#include "cvxgui/core/textFormatFlags.h"
#include "drawingTarget.h"
#include "guiExports.h"
#include "libraryState.h"

#include <string_view>
#include <vector>

namespace cvx::gui {
namespace {

constexpr std::uint32_t baselineAlignment = 24; // TA_BASELINE

platform::nativeRect nativeOf(const CVX_XGI::rect_struct& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// The units of the text that an operation uses: -1, or more than the text holds, is the whole text.
std::u16string_view textPart(const char16_t* text, int length) {
  const std::u16string_view whole = text ? text : u"";
  if (length < 0 || static_cast<std::size_t>(length) > whole.size()) return whole;
  return whole.substr(0, static_cast<std::size_t>(length));
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL draw_Rect(long window, const rect_struct* rect) {
  const _win_data* record = drawingRecord(window, u"draw_Rect");
  if (!record || !rect) return;
  callContext context(window, *record, contextTools::penAndBrush);
  graphicsService().rectangle(context.dc(), nativeOf(*rect));
}

void CVX_XGI_STDCALL draw_Ellipse(long window, const rect_struct* rect) {
  const _win_data* record = drawingRecord(window, u"draw_Ellipse");
  if (!record || !rect) return;
  callContext context(window, *record, contextTools::penAndBrush);
  graphicsService().ellipse(context.dc(), nativeOf(*rect));
}

void CVX_XGI_STDCALL draw_Line(long window, const pnt_struct* from, const pnt_struct* to) {
  const _win_data* record = drawingRecord(window, u"draw_Line");
  if (!record || !from || !to) return;
  callContext context(window, *record, contextTools::pen);
  graphicsService().moveTo(context.dc(), from->x, from->y);
  graphicsService().lineTo(context.dc(), to->x, to->y);
}

void CVX_XGI_STDCALL draw_Text(long window, int x, int y, const char16_t* text, int length) {
  const _win_data* record = drawingRecord(window, u"draw_Text");
  const std::u16string_view part = textPart(text, length);
  if (!record || part.empty()) return;
  callContext context(window, *record, contextTools::text);
  cvx::platform::nativeGraphics& g = graphicsService();
  g.setTextAlign(context.dc(), baselineAlignment);
  g.textOut(context.dc(), x, y, part);
  g.setTextAlign(context.dc(), 0);
}

void CVX_XGI_STDCALL draw_TextInRect(long window, const rect_struct* rect, const char16_t* text, int length,
                                     const ilist_struct* format) {
  const _win_data* record = drawingRecord(window, u"draw_TextInRect");
  std::vector<std::int32_t> codes;
  for (const ilist_struct* cell = format; cell && cell->tag == 1; cell = cell->next)
    codes.push_back(cell->value);
  // An unsupported code is found before anything is drawn.
  const textFormatFlags flags = buildTextFormatFlags(codes);
  if (flags.error) raiseGuiError(flags.error.code, flags.error.text.c_str());
  const std::u16string_view part = textPart(text, length);
  if (!record || !rect || part.empty()) return;
  callContext context(window, *record, contextTools::text);
  graphicsService().drawText(context.dc(), part, nativeOf(*rect), flags.flags);
}

void CVX_XGI_STDCALL win_GetTextExtent(long window, const char16_t* text, int length, int* width,
                                       int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  const _win_data* record = drawingRecord(window, u"win_GetTextExtent", false);
  if (!record) return;
  // The length is clamped to the text: a longer one never reads past its end.
  const std::u16string_view part = textPart(text, length);
  callContext context(window, *record, contextTools::text);
  std::int32_t w = 0, h = 0;
  if (graphicsService().textExtent(context.dc(), part, w, h)) {
    if (width) *width = w;
    if (height) *height = h;
  }
}

} // namespace CVX_XGI
