// The drawing state of a window: pen, brush, draw mode, colours, background mode, clip and map
// mode, kept in its record and applied at each drawing. A window without a pen or brush of its
// own answers the default tools (a solid black pen one pixel wide, a solid white brush); a clip
// once set is answered as set, even an empty one.
#include "cvxgui/core/drawingTables.h"
#include "cvxkern/heap.h"
#include "drawingTarget.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"

namespace cvx::gui {
namespace {

template <typename T> T* heapRecord(const T& value) {
  auto* copy = reinterpret_cast<T*>(kernel::AllocHeapWithContext(sizeof(T), guiProfileContext, 0));
  *copy = value;
  return copy;
}

// Replaces an object of the record, deleting the one it held.
void replaceObject(std::uint32_t& slot, platform::gdiHandle object) {
  if (slot) graphicsService().deleteObject(slot);
  slot = object;
}

constexpr CVX_XGI::rect_struct noClip{-32000, -32000, 32000, 32000};

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL win_SetPen(long window, const pen_struct* pen) {
  _win_data* record = drawingRecord(window, u"win_SetPen", false);
  if (!record || !pen) return;
  // A pen the service refuses is stored as none: the window then draws with the default pen.
  replaceObject(record->pen, graphicsService().createPen({pen->style, pen->width, pen->colour}));
}

pen_struct* CVX_XGI_STDCALL win_GetPen(long window) {
  const _win_data* record = drawingRecord(window, u"win_GetPen");
  const auto pen = record && record->pen ? graphicsService().penOf(record->pen) : std::nullopt;
  return heapRecord(pen ? pen_struct{pen->width, pen->style, pen->colour} : pen_struct{1, 0, 0});
}

void CVX_XGI_STDCALL win_SetBrush(long window, const brush_struct* brush) {
  _win_data* record = drawingRecord(window, u"win_SetBrush", false);
  if (!record || !brush) return;
  const nativeBrush native = brushToNative(brush->style, brush->colour);
  replaceObject(record->brush, graphicsService().createBrush({native.style, native.colour, native.hatch}));
}

brush_struct* CVX_XGI_STDCALL win_GetBrush(long window) {
  const _win_data* record = drawingRecord(window, u"win_GetBrush", false);
  const auto brush = record && record->brush ? graphicsService().brushOf(record->brush) : std::nullopt;
  if (!brush) return heapRecord(brush_struct{2, 0xFFFFFF});
  return heapRecord(
      brush_struct{brushFromNative({brush->style, brush->colour, brush->hatch}), brush->colour});
}

void CVX_XGI_STDCALL win_SetDrawMode(long window, int mode) {
  if (_win_data* record = drawingRecord(window, u"win_SetDrawMode", false))
    record->drawMode = static_cast<std::uint32_t>(mode);
}

int CVX_XGI_STDCALL win_GetDrawMode(long window) {
  const _win_data* record = drawingRecord(window, u"win_GetDrawMode", false);
  return record ? static_cast<int>(record->drawMode) : defaultDrawMode;
}

void CVX_XGI_STDCALL win_SetForeColor(long window, unsigned long colour) {
  if (_win_data* record = drawingRecord(window, u"win_SetForeColor", false))
    record->foreColor = static_cast<std::uint32_t>(colour);
}

void CVX_XGI_STDCALL win_SetBackColor(long window, unsigned long colour) {
  if (_win_data* record = drawingRecord(window, u"win_SetBackColor", false))
    record->backColor = static_cast<std::uint32_t>(colour);
}

void CVX_XGI_STDCALL win_SetBackMode(long window, int mode) {
  if (_win_data* record = drawingRecord(window, u"win_SetBackMode", false))
    record->backMode = static_cast<std::uint32_t>(mode);
}

void CVX_XGI_STDCALL win_SetClip(long window, const rect_struct* rect) {
  _win_data* record = drawingRecord(window, u"win_SetClip", false);
  if (!record || !rect) return;
  record->clipRect = *rect;
  const cvx::platform::gdiHandle region =
      graphicsService().createRectRegion({rect->left, rect->top, rect->right, rect->bottom});
  if (!region) raiseGuiError(6002, u"Not enough memory");
  // The region itself is the "clip set" mark: an empty rectangle is a clip like any other.
  replaceObject(record->clipRegion, region);
}

rect_struct* CVX_XGI_STDCALL win_GetClip(long window) {
  const _win_data* record = drawingRecord(window, u"win_GetClip");
  return heapRecord(record && record->clipRegion ? record->clipRect : noClip);
}

void CVX_XGI_STDCALL win_SetMapMode(long window, int mode) {
  _win_data* record = drawingRecord(window, u"win_SetMapMode");
  if (state().validation && !isLibraryMapMode(mode))
    raiseGuiError(6010, u"win_SetMapMode: unsupported mapmode type");
  if (record) record->mapMode = static_cast<std::uint32_t>(mode);
}

int CVX_XGI_STDCALL win_GetMapMode(long window) {
  const _win_data* record = drawingRecord(window, u"win_GetMapMode");
  return record ? static_cast<int>(record->mapMode) : 1;
}

} // namespace CVX_XGI
