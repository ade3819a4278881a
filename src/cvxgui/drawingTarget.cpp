// Drawing targets: finding a window's device context (held or fetched for the call), preparing a
// call context from the window record, the owner-draw slots and the paint context.
#include "drawingTarget.h"

#include "cvxgui/core/drawingTables.h"
#include "libraryState.h"
#include "windowRecords.h"

#include <string>

namespace cvx::gui {
namespace {

// Points into the shared task data itself, so writes through it are seen at once by heldContextOf
// and the owner-draw functions.
std::uint32_t* taskWords() {
  return state().taskData.words;
}

} // namespace

// The first match wins, and a paint in progress comes before the other contexts. Each test wants
// both the window and a nonzero context. `record` may be null: the task words are still searched,
// which is how a control without a record is found while it is the owner-draw target.
platform::gdiHandle heldContextOf(platform::windowHandle window, const CVX_XGI::_win_data* record) {
  const std::uint32_t* words = taskWords();
  if (record && record->paintWindow == window && record->paintDC) return record->paintDC;
  if (record && record->eraseWindow == window && record->eraseDC) return record->eraseDC;
  if (words[heldWord::ownerDrawWindow] == window && words[heldWord::ownerDrawDC])
    return words[heldWord::ownerDrawDC];
  if (words[heldWord::printWindow] == window && words[heldWord::printDC]) return words[heldWord::printDC];
  // Slots are searched from 0 to 3, with the metafile of a slot tried before the picture of the
  // same slot. If a window has a picture in slot 0 and a metafile in slot 1, the picture is used.
  for (int slot = 0; slot < 4; ++slot) {
    if (words[heldWord::metafileWindow + slot] == window && words[heldWord::metafileDC + slot])
      return words[heldWord::metafileDC + slot];
    if (words[heldWord::pictureWindow + slot] == window && words[heldWord::pictureDC + slot])
      return words[heldWord::pictureDC + slot];
  }
  if (record && record->nativeDC) return record->nativeDC;
  return 0;
}

namespace {

// One shared record, reset on each call, so whatever was written to it is lost and a pointer to it
// must not be kept. Its map mode and extents of 1 are the values that applyMapping skips.
CVX_XGI::_win_data& scratchRecord() {
  static CVX_XGI::_win_data scratch{};
  scratch = {};
  scratch.mapMode = 1;
  scratch.windowExt[0] = scratch.windowExt[1] = scratch.viewportExt[0] = scratch.viewportExt[1] = 1;
  return scratch;
}

} // namespace

bool isOwnerDrawTarget(long window) {
  const std::uint32_t* words = taskWords();
  // The window 0 is ruled out because 0 also marks an empty slot.
  return window != 0 && words[heldWord::ownerDrawDC] != 0 &&
         words[heldWord::ownerDrawWindow] == static_cast<std::uint32_t>(window);
}

CVX_XGI::_win_data* drawingRecord(long window, const char16_t* operation, bool checkWindow) {
  const auto handle = static_cast<platform::windowHandle>(window);
  if (checkWindow && state().validation && !windowService().isWindow(handle))
    raiseGuiError(6000, (std::u16string(operation) + u": Window handle is invalid").c_str());
  // The window's own record is preferred, even while it is the owner-draw target; the scratch
  // record stands in when there is none.
  CVX_XGI::_win_data* record = recordOf(handle);
  if (!record && isOwnerDrawTarget(window)) return &scratchRecord();
  if (!record && state().validation)
    raiseGuiError(6001, (std::u16string(operation) + u": Unsupported window type").c_str());
  return record;
}

// Sets just the values that differ from a fresh context's defaults, so it expects a context whose
// mapping has not been changed. In an anisotropic mode, a window extent of 1000 by 1000 and a
// viewport extent of 200 by 100 put the logical point (500, 500) at (100, 50) from the origin.
void applyMapping(platform::gdiHandle dc, const CVX_XGI::_win_data& record) {
  using part = platform::nativeGraphics::scalePart;
  platform::nativeGraphics& g = graphicsService();
  // The map mode goes first because GDI ignores extents set while a fixed mode is active. For the
  // isotropic mode the window extent must also precede the viewport extent, as it does below.
  if (record.mapMode != 1) g.setMapMode(dc, mapModeToNative(static_cast<std::int32_t>(record.mapMode)));
  if (record.windowOrg[0] != 0 || record.windowOrg[1] != 0)
    g.setScale(dc, part::windowOrg, {record.windowOrg[0], record.windowOrg[1]});
  if (record.windowExt[0] != 1 || record.windowExt[1] != 1)
    g.setScale(dc, part::windowExt, {record.windowExt[0], record.windowExt[1]});
  if (record.viewportOrg[0] != 0 || record.viewportOrg[1] != 0)
    g.setScale(dc, part::viewportOrg, {record.viewportOrg[0], record.viewportOrg[1]});
  if (record.viewportExt[0] != 1 || record.viewportExt[1] != 1)
    g.setScale(dc, part::viewportExt, {record.viewportExt[0], record.viewportExt[1]});
}

platform::gdiHandle applyRecordState(platform::gdiHandle dc, const CVX_XGI::_win_data& record,
                                     contextTools tools, platform::gdiHandle& oldPen,
                                     platform::gdiHandle& oldBrush, platform::gdiHandle& oldFont) {
  platform::nativeGraphics& g = graphicsService();
  applyMapping(dc, record);
  // The clip: the area being painted, within the window's own clip when it has one.
  platform::gdiHandle temporary = 0;
  if (record.updateRect) {
    const CVX_XGI::rect_struct& r = *record.updateRect;
    // A new region is made so that the intersection does not alter the window's own clip. An
    // update rectangle of (0, 0, 100, 100) and a clip of (50, 50, 200, 200) leave (50, 50, 100,
    // 100).
    temporary = g.createRectRegion({r.left, r.top, r.right, r.bottom});
    if (temporary && record.clipRegion) g.intersectRegion(temporary, record.clipRegion);
  }
  if (temporary)
    g.selectClip(dc, temporary);
  else if (record.clipRegion)
    g.selectClip(dc, record.clipRegion);
  switch (tools) {
  case contextTools::none:
    break;
  case contextTools::drawMode:
    g.setDrawMode(dc, drawModeToNative(static_cast<std::int32_t>(record.drawMode)));
    break;
  case contextTools::pen:
  case contextTools::penAndBrush:
  case contextTools::brush:
    g.setDrawMode(dc, drawModeToNative(static_cast<std::int32_t>(record.drawMode)));
    g.setBackMode(dc, backModeToNative(static_cast<std::int32_t>(record.backMode)));
    g.setBackColor(dc, record.backColor);
    // Without a pen or brush in the record the context keeps its own, and the out argument stays
    // as the caller set it. Callers start it at 0, which their clean-up skips.
    if (record.pen && tools != contextTools::brush) oldPen = g.select(dc, record.pen);
    if (record.brush && tools != contextTools::pen) oldBrush = g.select(dc, record.brush);
    break;
  case contextTools::text:
    // Colours and background mode go with the window's own font.
    if (record.font) {
      oldFont = g.select(dc, record.font);
      g.setTextColor(dc, record.foreColor);
      g.setBackColor(dc, record.backColor);
      g.setBackMode(dc, backModeToNative(static_cast<std::int32_t>(record.backMode)));
    }
    break;
  }
  // The window's own clip is never returned, since the caller deletes what it gets and that region
  // belongs to the record.
  return temporary;
}

drawingContext::drawingContext(long window, bool fetchCallContext)
    : window_(static_cast<platform::windowHandle>(window)) {
  const CVX_XGI::_win_data* record = recordOf(window_);
  ownerDraw_ = isOwnerDrawTarget(window);
  dc_ = heldContextOf(window_, record);
  // Whether the context is held is settled here once, and both the preparation and the destructor
  // go by it. dc() can still be 0 if fetching fails, so callers test it.
  held_ = dc_ != 0;
  if (!held_ && fetchCallContext) dc_ = graphicsService().windowDC(window_);
}

// To be called at most once per context: a second call would overwrite the remembered old objects
// and clip region, and the destructor could no longer restore or delete the first ones.
void drawingContext::prepare(const CVX_XGI::_win_data& record, contextTools tools) {
  if (held_ || !dc_) return;
  clipRegion_ = applyRecordState(dc_, record, tools, oldPen_, oldBrush_, oldFont_);
}

void drawingContext::applyMapping(const CVX_XGI::_win_data& record) {
  if (!held_ && dc_) cvx::gui::applyMapping(dc_, record);
}

drawingContext::~drawingContext() {
  if (held_ || !dc_) return;
  platform::nativeGraphics& g = graphicsService();
  // The record's tools must be out of the context before it is released, because they outlive it
  // and GDI does not delete an object that is still selected.
  for (const platform::gdiHandle old : {oldBrush_, oldPen_, oldFont_})
    if (old) g.select(dc_, old);
  g.releaseDC(window_, dc_);
  if (clipRegion_) g.deleteObject(clipRegion_);
}

// Call endOwnerDraw only after this gave true. After a refusal the slots still belong to the outer
// drawing, and ending it would clear them too early.
bool beginOwnerDraw(platform::gdiHandle itemDC, platform::windowHandle target) {
  std::uint32_t* words = taskWords();
  if (words[heldWord::ownerDrawWindow] != 0 || itemDC == 0) return false;
  words[heldWord::ownerDrawDC] = itemDC;
  words[heldWord::ownerDrawWindow] = target;
  return true;
}

void endOwnerDraw() {
  std::uint32_t* words = taskWords();
  platform::nativeGraphics& g = graphicsService();
  // Read before the slots are cleared, as the clean-up below still selects into this context.
  const platform::gdiHandle dc = words[heldWord::ownerDrawDC];
  const int pairs[][2] = {{heldWord::ownerDrawPen, heldWord::ownerDrawSavedPen},
                          {heldWord::ownerDrawBrush, heldWord::ownerDrawSavedBrush},
                          {heldWord::ownerDrawFont, heldWord::ownerDrawSavedFont}};
  for (const auto& [current, saved] : pairs) {
    // The saved object goes back first, which frees the current one from the context so that it
    // can be deleted. A slot of 0 means that tool was not replaced.
    if (words[saved]) g.select(dc, words[saved]);
    if (words[current]) g.deleteObject(words[current]);
    words[current] = words[saved] = 0;
  }
  if (words[heldWord::ownerDrawClipRegion]) {
    g.selectClip(dc, 0);
    g.deleteObject(words[heldWord::ownerDrawClipRegion]);
    words[heldWord::ownerDrawClipRegion] = 0;
  }
  // Cleared last: a zero window word is what lets the next beginOwnerDraw succeed.
  words[heldWord::ownerDrawDC] = words[heldWord::ownerDrawWindow] = 0;
}

paintState beginPaintContext(platform::windowHandle window, CVX_XGI::_win_data& record) {
  paintState paint;
  paint.dc = graphicsService().paintDC(window);
  // On failure the record is left untouched, and endPaintContext does nothing for a state whose
  // context is 0.
  if (!paint.dc) return paint;
  record.paintClipRegion = applyRecordState(paint.dc, record, contextTools::penAndBrush, paint.oldPen,
                                            paint.oldBrush, paint.oldFont);
  platform::nativeGraphics& g = graphicsService();
  if (record.font) {
    // The pen-and-brush preparation leaves the font alone, so oldFont is still 0 here and no
    // earlier value is lost. Background colour and mode are already set by that preparation.
    paint.oldFont = g.select(paint.dc, record.font);
    g.setTextColor(paint.dc, record.foreColor);
  }
  // From here heldContextOf can find the paint, provided that the record's paintWindow names this
  // window; that field is not set here.
  record.paintDC = paint.dc;
  return paint;
}

void endPaintContext(CVX_XGI::_win_data* record, const paintState& paint) {
  if (!paint.dc) return;
  platform::nativeGraphics& g = graphicsService();
  // The replaced objects are kept in `paint` and not in the record, so they can be put back even
  // when the window's record is gone.
  for (const platform::gdiHandle old : {paint.oldBrush, paint.oldPen, paint.oldFont})
    if (old) g.select(paint.dc, old);
  g.selectClip(paint.dc, 0);
  if (!record) return;
  if (record->paintClipRegion) g.deleteObject(record->paintClipRegion);
  record->paintClipRegion = 0;
  // Cleared so that later operations on the window no longer take the finished paint's context as
  // held.
  record->paintDC = 0;
}

} // namespace cvx::gui
