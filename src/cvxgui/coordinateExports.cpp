// A window's clip and coordinate mapping: the clip rectangle (answered as set once set, even when
// empty), the map mode and scale (window and viewport origins and extents), and converting points
// between device and logical units. Values go into the window record and, with a held device
// context, into that context at once.
#include "cvxgui/core/drawingTables.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/heap.h"
#include "drawingTarget.h"
#include "guiExports.h"
#include "libraryState.h"
#include "toolValues.h"

#include <array>
#include <vector>

namespace cvx::gui {
namespace {

using scalePart = platform::nativeGraphics::scalePart;

// The answer of win_GetClip for a window without a clip region. It is returned as a rectangle and
// is never selected into a context.
constexpr CVX_XGI::rect_struct noClip{-32000, -32000, 32000, 32000};

std::uint32_t* taskWords() {
  // These words belong to the task, not to a window: they hold the print window and the clip
  // region of the current owner drawing, which win_SetClip reads and replaces.
  return state().taskData.words;
}

// The record of a target whose mapping can change: a window, not the desktop, and (for the scale)
// not an open metafile.
CVX_XGI::_win_data* mappedRecord(long window, const char16_t* operation, bool refuseMetafile) {
  // The record can be null, and callers test for that before they use it.
  CVX_XGI::_win_data* record = drawingRecord(window, operation);
  if (state().validation && refuseMetafile && CVX_XGI::win_GetType(window) == wintype::metafile)
    raiseGuiError(6001, (std::u16string(operation) + u": Unsupported window type").c_str());
  return record;
}

// The print job's rectangle in device units, through the record's mapping (multiply first,
// divide truncating toward zero; wide enough that no product overflows).
CVX_XGI::rect_struct toPrinterDevice(const CVX_XGI::rect_struct& r, const CVX_XGI::_win_data& record) {
  // With window origin 100 and extent 1000, viewport origin 20 and extent 600, the value 350 gives
  // 250 * 600 / 1000 + 20 = 170. Dividing first would lose the fraction. The window extent must
  // not be 0, which win_SetClip tests before calling.
  auto x = [&](std::int32_t v) {
    return static_cast<std::int32_t>(std::int64_t{v - record.windowOrg[0]} * record.viewportExt[0] /
                                         record.windowExt[0] +
                                     record.viewportOrg[0]);
  };
  // The same steps with the vertical entries. A negative viewport extent turns the axis round:
  // with -600 in the example above, 350 gives -150 + 20 = -130.
  auto y = [&](std::int32_t v) {
    return static_cast<std::int32_t>(std::int64_t{v - record.windowOrg[1]} * record.viewportExt[1] /
                                         record.windowExt[1] +
                                     record.viewportOrg[1]);
  };
  return {x(r.left), y(r.top), x(r.right), y(r.bottom)};
}

// Replaces a region slot, deleting the region it held.
void replaceRegion(std::uint32_t& slot, platform::gdiHandle region) {
  // The slot owns its region. The comparison keeps a region that is stored again from being
  // deleted while the slot still names it.
  if (slot && slot != region) graphicsService().deleteObject(slot);
  slot = region;
}

CVX_XGI::pntlist_struct* convertPoints(long window, const CVX_XGI::pntlist_struct* points, bool toLogical,
                                       const char16_t* operation) {
  const CVX_XGI::_win_data* record = drawingRecord(window, operation);
  // A null list is not an error here; it is answered with null below.
  if (state().validation && points && points->tag != 1)
    raiseGuiError(6003, (std::u16string(operation) + u": points list cannot be empty").c_str());
  if (!points) return nullptr;
  std::vector<platform::nativePoint> converted;
  // A cell without a point counts as 0, 0, so the result has as many cells as the input and
  // positions still match.
  for (const CVX_XGI::pntlist_struct* cell = points; cell && cell->tag == 1; cell = cell->next)
    converted.push_back(cell->value ? platform::nativePoint{cell->value->x, cell->value->y}
                                    : platform::nativePoint{});
  // Without a record there is no mapping to apply, and the points are returned as they came, in
  // new cells.
  if (record) {
    drawingContext context(window);
    // The context must carry the window's mapping before the conversion, because the platform
    // converts by what is set in the context.
    context.applyMapping(*record);
    platform::nativeGraphics& g = graphicsService();
    if (toLogical)
      g.deviceToLogical(context.dc(), converted);
    else
      g.logicalToDevice(context.dc(), converted);
  }
  // One block of cells, the end cell last.
  const std::size_t count = converted.size();
  // One cell more than there are points, for the end cell. The block comes from the ordinary heap,
  // not the pointer-free one, because its cells hold pointers to the points and to each other.
  auto* cells = reinterpret_cast<CVX_XGI::pntlist_struct*>(kernel::AllocHeapWithContext(
      static_cast<std::uint32_t>((count + 1) * sizeof(CVX_XGI::pntlist_struct)), guiProfileContext, 0));
  // Every cell points to its neighbour in the block: with two points, cell 0 leads to 1 and cell 1
  // to the end cell 2.
  for (std::size_t i = 0; i < count; ++i)
    cells[i] = {1, heapRecord(CVX_XGI::pnt_struct{converted[i].x, converted[i].y}), &cells[i + 1]};
  cells[count] = {2, nullptr, nullptr};
  return cells;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL win_SetClip(long window, const rect_struct* rect) {
  _win_data* record = drawingRecord(window, u"win_SetClip", false);
  // A null rectangle leaves the present clip in force; it does not remove it.
  if (!record || !rect) return;
  // The record keeps the rectangle as the program gave it, before any conversion to device units,
  // so that win_GetClip can return the same numbers.
  record->clipRect = *rect;
  std::uint32_t* words = taskWords();
  rect_struct device = *rect;
  // Clip regions are in device units, so the print window's rectangle has to go through its
  // mapping first. A zero extent would mean dividing by zero; the rectangle is then used
  // unconverted.
  if (words[heldWord::printWindow] == static_cast<std::uint32_t>(window) && record->windowExt[0] != 0 &&
      record->windowExt[1] != 0)
    device = toPrinterDevice(*rect, *record);
  cvx::platform::nativeGraphics& g = graphicsService();
  const cvx::platform::gdiHandle region =
      g.createRectRegion({device.left, device.top, device.right, device.bottom});
  if (!region) raiseGuiError(6002, u"Not enough memory");
  drawingContext context(window, false);
  // During owner drawing the region is kept in the task's words, and the window's own clip region
  // is left as it is. Selecting a clip region copies it, so the previous one can be deleted before
  // the new one is selected.
  if (context.ownerDraw()) {
    if (words[heldWord::ownerDrawClipRegion]) g.deleteObject(words[heldWord::ownerDrawClipRegion]);
    g.selectClip(context.dc(), region);
    words[heldWord::ownerDrawClipRegion] = region;
    return;
  }
  if (!context.held()) {
    // The region itself is the "clip set" mark: an empty rectangle is a clip like any other.
    replaceRegion(record->clipRegion, region);
    return;
  }
  // While the window is being painted in this context, the clip must not reach beyond the area to
  // be updated. The record then holds two regions: clipRegion as the program set it, and
  // paintClipRegion as the part of it inside the update rectangle.
  if (record->updateRect && record->paintDC == context.dc()) {
    replaceRegion(record->clipRegion, region);
    const rect_struct& u = *record->updateRect;
    const cvx::platform::gdiHandle painted = g.createRectRegion({u.left, u.top, u.right, u.bottom});
    if (!painted) raiseGuiError(6002, u"Not enough memory");
    // The result goes into `painted`, and `region` stays whole for the record. An update area from
    // 0 to 100 and a clip from 50 to 200 leave 50 to 100.
    g.intersectRegion(painted, region);
    g.selectClip(context.dc(), painted);
    replaceRegion(record->paintClipRegion, painted);
    return;
  }
  g.selectClip(context.dc(), region);
  replaceRegion(record->clipRegion, region);
}

rect_struct* CVX_XGI_STDCALL win_GetClip(long window) {
  const _win_data* record = drawingRecord(window, u"win_GetClip");
  // The region decides, not the rectangle: a clip set to an empty rectangle is still returned as
  // such.
  return heapRecord(record && record->clipRegion ? record->clipRect : noClip);
}

void CVX_XGI_STDCALL win_SetMapMode(long window, int mode) {
  _win_data* record = drawingRecord(window, u"win_SetMapMode");
  // The mode is tested before the record, so under validation a wrong mode is an error even when
  // there is no record to change.
  if (state().validation && !isLibraryMapMode(mode))
    raiseGuiError(6010, u"win_SetMapMode: unsupported mapmode type");
  if (!record) return;
  drawingContext context(window, false);
  if (context.held()) graphicsService().setMapMode(context.dc(), mapModeToNative(mode));
  // In owner drawing the mode applies to the context in use and does not become the window's own.
  if (!context.ownerDraw()) record->mapMode = static_cast<std::uint32_t>(mode);
}

int CVX_XGI_STDCALL win_GetMapMode(long window) {
  const _win_data* record = drawingRecord(window, u"win_GetMapMode");
  if (!record) return 1;
  drawingContext context(window, false);
  // A held context is asked first because its mode can differ from the record's, as after
  // win_SetMapMode during owner drawing.
  if (context.held()) return mapModeFromNative(graphicsService().mapMode(context.dc()));
  return static_cast<int>(record->mapMode);
}

void CVX_XGI_STDCALL win_SetMapScale(long window, const pnt_struct* windowOrg, const pnt_struct* windowExt,
                                     const pnt_struct* viewportOrg, const pnt_struct* viewportExt) {
  _win_data* record = mappedRecord(window, u"win_SetMapScale", true);
  // All four points are needed; if one is null nothing is changed.
  if (!record || !windowOrg || !windowExt || !viewportOrg || !viewportExt) return;
  drawingContext context(window, false);
  // The record is written before the context is tried, so the new scale stays in it even when a
  // later setScale fails.
  if (!context.ownerDraw()) {
    record->windowOrg[0] = windowOrg->x, record->windowOrg[1] = windowOrg->y;
    record->windowExt[0] = windowExt->x, record->windowExt[1] = windowExt->y;
    record->viewportOrg[0] = viewportOrg->x, record->viewportOrg[1] = viewportOrg->y;
    record->viewportExt[0] = viewportExt->x, record->viewportExt[1] = viewportExt->y;
  }
  if (!context.held()) return;
  // The window extent comes before the viewport extent, as Windows requires in its isotropic mode,
  // where setting the viewport extent adjusts it to the window extent already present.
  const std::array<std::pair<scalePart, const pnt_struct*>, 4> parts{{{scalePart::windowOrg, windowOrg},
                                                                      {scalePart::windowExt, windowExt},
                                                                      {scalePart::viewportOrg, viewportOrg},
                                                                      {scalePart::viewportExt, viewportExt}}};
  // The first part that fails ends the call without an error; the parts set before it stay in the
  // context.
  for (const auto& [part, value] : parts)
    if (!graphicsService().setScale(context.dc(), part, {value->x, value->y})) return;
}

void CVX_XGI_STDCALL win_GetMapScale(long window, pnt_struct** windowOrg, pnt_struct** windowExt,
                                     pnt_struct** viewportOrg, pnt_struct** viewportExt) {
  const _win_data* record = mappedRecord(window, u"win_GetMapScale", true);
  // The records are made first, so each output that is asked for receives a valid point, 0, 0 when
  // nothing is known.
  pnt_struct* values[4] = {heapRecord(pnt_struct{0, 0}), heapRecord(pnt_struct{0, 0}),
                           heapRecord(pnt_struct{0, 0}), heapRecord(pnt_struct{0, 0})};
  if (record) {
    drawingContext context(window, false);
    if (context.held()) {
      // The order has to match `values` and `outs`, because one index serves all three arrays.
      const scalePart parts[4] = {scalePart::windowOrg, scalePart::windowExt, scalePart::viewportOrg,
                                  scalePart::viewportExt};
      for (int i = 0; i < 4; ++i) {
        cvx::platform::nativePoint value;
        // The parts from the failed one onwards keep their 0, 0.
        if (!graphicsService().scale(context.dc(), parts[i], value)) break;
        *values[i] = {value.x, value.y};
      }
    } else {
      *values[0] = {record->windowOrg[0], record->windowOrg[1]};
      *values[1] = {record->windowExt[0], record->windowExt[1]};
      *values[2] = {record->viewportOrg[0], record->viewportOrg[1]};
      *values[3] = {record->viewportExt[0], record->viewportExt[1]};
    }
  }
  pnt_struct** outs[4] = {windowOrg, windowExt, viewportOrg, viewportExt};
  // A null output is skipped.
  for (int i = 0; i < 4; ++i)
    if (outs[i]) *outs[i] = values[i];
}

pntlist_struct* CVX_XGI_STDCALL win_DPtoLP(long window, const pntlist_struct* points) {
  // Both conversions share convertPoints; the flag alone sets the direction, true for device to
  // logical.
  return convertPoints(window, points, true, u"win_DPtoLP");
}

pntlist_struct* CVX_XGI_STDCALL win_LPtoDP(long window, const pntlist_struct* points) {
  return convertPoints(window, points, false, u"win_LPtoDP");
}

} // namespace CVX_XGI
