// The drawing state of a window: pen, brush, draw mode, colours and background mode. With a call
// device context a setter only stores the value in the window record (applied at each drawing);
// with a held context it also goes into that context at once, and for the owner-draw target into
// the item context only, its replaced objects kept in the owner-draw slots. A window without a pen
// or brush of its own answers the default tools (a solid black pen one pixel wide, a solid white
// brush).
#include "cvxgui/core/drawingTables.h"
#include "cvxgui/core/fontBinary.h"
#include "drawingTarget.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "toolValues.h"

namespace cvx::gui {
namespace {

std::uint32_t* taskWords() {
  return state().taskData.words;
}

// Puts a new pen or brush where the target keeps it: the record (deleting the one it held), and
// with a held context the context too.
void placeObject(const drawingContext& context, std::uint32_t& recordSlot, int ownerDrawSlot, int savedSlot,
                 platform::gdiHandle object) {
  platform::nativeGraphics& g = graphicsService();
  if (!context.held()) {
    if (recordSlot) g.deleteObject(recordSlot);
    recordSlot = object;
    return;
  }
  if (!object) return; // an object the service refused changes nothing in a held context
  const platform::gdiHandle replaced = g.select(context.dc(), object);
  std::uint32_t* words = taskWords();
  if (context.ownerDraw()) {
    if (!words[savedSlot])
      words[savedSlot] = replaced;
    else if (replaced)
      g.deleteObject(replaced);
    words[ownerDrawSlot] = object;
    return;
  }
  if (recordSlot && recordSlot != replaced) g.deleteObject(recordSlot);
  if (replaced) g.deleteObject(replaced);
  recordSlot = object;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL win_SetPen(long window, const pen_struct* pen) {
  _win_data* record = drawingRecord(window, u"win_SetPen", false);
  if (!record || !pen) return;
  drawingContext context(window, false);
  // A pen the service refuses is stored as none: the window then draws with the default pen.
  placeObject(context, record->pen, heldWord::ownerDrawPen, heldWord::ownerDrawSavedPen,
              graphicsService().createPen({pen->style, pen->width, pen->colour}));
}

pen_struct* CVX_XGI_STDCALL win_GetPen(long window) {
  const _win_data* record = drawingRecord(window, u"win_GetPen");
  const std::uint32_t handle = isOwnerDrawTarget(window) ? taskWords()[heldWord::ownerDrawPen]
                               : record                  ? record->pen
                                                         : 0;
  const auto pen = handle ? graphicsService().penOf(handle) : std::nullopt;
  return heapRecord(pen ? pen_struct{pen->width, pen->style, pen->colour} : defaultPen);
}

void CVX_XGI_STDCALL win_SetBrush(long window, const brush_struct* brush) {
  _win_data* record = drawingRecord(window, u"win_SetBrush", false);
  if (!record || !brush) return;
  drawingContext context(window, false);
  const nativeBrush native = brushToNative(brush->style, brush->colour);
  placeObject(context, record->brush, heldWord::ownerDrawBrush, heldWord::ownerDrawSavedBrush,
              graphicsService().createBrush({native.style, native.colour, native.hatch}));
}

brush_struct* CVX_XGI_STDCALL win_GetBrush(long window) {
  const _win_data* record = drawingRecord(window, u"win_GetBrush", false);
  const std::uint32_t handle = isOwnerDrawTarget(window) ? taskWords()[heldWord::ownerDrawBrush]
                               : record                  ? record->brush
                                                         : 0;
  const auto brush = handle ? graphicsService().brushOf(handle) : std::nullopt;
  if (!brush) return heapRecord(defaultBrush);
  return heapRecord(
      brush_struct{brushFromNative({brush->style, brush->colour, brush->hatch}), brush->colour});
}

void CVX_XGI_STDCALL win_SetDrawMode(long window, int mode) {
  _win_data* record = drawingRecord(window, u"win_SetDrawMode", false);
  if (!record) return;
  drawingContext context(window, false);
  if (context.held()) graphicsService().setDrawMode(context.dc(), drawModeToNative(mode));
  if (!context.ownerDraw()) record->drawMode = static_cast<std::uint32_t>(mode);
}

int CVX_XGI_STDCALL win_GetDrawMode(long window) {
  const _win_data* record = drawingRecord(window, u"win_GetDrawMode", false);
  if (!record) return defaultDrawMode;
  drawingContext context(window, false);
  if (context.held()) return graphicsService().drawMode(context.dc()) - 1;
  return static_cast<int>(record->drawMode);
}

void CVX_XGI_STDCALL win_SetForeColor(long window, unsigned long colour) {
  _win_data* record = drawingRecord(window, u"win_SetForeColor", false);
  if (!record) return;
  drawingContext context(window, false);
  if (context.held()) graphicsService().setTextColor(context.dc(), static_cast<std::uint32_t>(colour));
  if (!context.ownerDraw()) record->foreColor = static_cast<std::uint32_t>(colour);
}

void CVX_XGI_STDCALL win_SetBackColor(long window, unsigned long colour) {
  _win_data* record = drawingRecord(window, u"win_SetBackColor", false);
  if (!record) return;
  drawingContext context(window, false);
  if (context.held()) graphicsService().setBackColor(context.dc(), static_cast<std::uint32_t>(colour));
  if (!context.ownerDraw()) record->backColor = static_cast<std::uint32_t>(colour);
}

void CVX_XGI_STDCALL win_SetBackMode(long window, int mode) {
  _win_data* record = drawingRecord(window, u"win_SetBackMode", false);
  if (!record) return;
  drawingContext context(window, false);
  if (context.held()) graphicsService().setBackMode(context.dc(), backModeToNative(mode));
  if (!context.ownerDraw()) record->backMode = static_cast<std::uint32_t>(mode);
}

unsigned long CVX_XGI_STDCALL win_GetPixel(long window, const pnt_struct* point) {
  const _win_data* record = drawingRecord(window, u"win_GetPixel", false);
  if (!record || !point) return 0xFFFFFFFF;
  // The device pixel: no mapping is put into a call context.
  drawingContext context(window);
  return graphicsService().pixel(context.dc(), {point->x, point->y});
}

void CVX_XGI_STDCALL win_SetDrawTools(long window, const drawtools_struct* tools) {
  if (!drawingRecord(window, u"win_SetDrawTools", false) || !tools) return;
  win_SetPen(window, tools->pen);
  win_SetBrush(window, tools->brush);
  win_SetDrawMode(window, tools->drawMode);
  win_SetFont(window, tools->font);
  win_SetBackColor(window, tools->backColor);
  win_SetForeColor(window, tools->foreColor);
  win_SetBackMode(window, tools->backMode);
}

drawtools_struct* CVX_XGI_STDCALL win_GetDrawTools(long window) {
  const _win_data* record = drawingRecord(window, u"win_GetDrawTools", false);
  drawtools_struct tools{
      win_GetPen(window), win_GetBrush(window), win_GetDrawMode(window), win_GetFont(window), 0, 0xFFFFFF, 1};
  if (isOwnerDrawTarget(window)) {
    drawingContext context(window, false);
    cvx::platform::nativeGraphics& g = graphicsService();
    tools.foreColor = g.textColor(context.dc());
    tools.backColor = g.backColor(context.dc());
    tools.backMode = g.backMode(context.dc()) == 1 ? 1 : 2;
  } else if (record) {
    tools.foreColor = record->foreColor;
    tools.backColor = record->backColor;
    tools.backMode = static_cast<std::int32_t>(record->backMode);
  }
  return heapRecord(tools);
}

drawtools_struct* CVX_XGI_STDCALL win_GetDefaultDrawTools() {
  return heapRecord(defaultDrawTools());
}

} // namespace CVX_XGI
