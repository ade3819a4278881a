// The window an operation draws into and the device context it draws through. A *held* context
// belongs to someone else and already carries its state (the paint in progress, the owner-draw
// item, a print job, an open picture or metafile, a native context the program took): operations
// draw into it unchanged and setters change it at once. Otherwise a *call* context is fetched for
// the operation, prepared from the window record (mapping, clip, tools) and released afterwards.
#pragma once

#include "guiRecords.h"
#include "platform/windowing/nativeGraphics.h"

namespace cvx::gui {

// Task-data words of the held contexts: open pictures' and metafiles' contexts and windows (four
// slots each), the print job's window and the printer's context, and the owner-draw slots (the
// item context, its target, {current, first replaced} pen, brush and font, and the clip region).
namespace heldWord {
inline constexpr int pictureDC = 16, pictureWindow = 20, metafileDC = 24, metafileWindow = 28,
                     printWindow = 32, printDC = 33, ownerDrawDC = 35, ownerDrawWindow = 36,
                     ownerDrawPen = 37, ownerDrawSavedPen = 38, ownerDrawBrush = 39, ownerDrawSavedBrush = 40,
                     ownerDrawFont = 41, ownerDrawSavedFont = 42, ownerDrawClipRegion = 43;
}

// The record of a window that can be drawn into. With validation, a handle that is no window
// raises 6000 and a window without a drawing record 6001, with `operation` naming the caller; without
// validation such a window answers null. The current owner-draw target is always accepted (a
// control has no record: it then answers the scratch record, which setters leave alone).
CVX_XGI::_win_data* drawingRecord(long window, const char16_t* operation, bool checkWindow = true);
// The held context of a window (0: none): the paint in progress, the owner-draw item, the print
// job, an open picture or metafile, then the native context the program took.
platform::gdiHandle heldContextOf(platform::windowHandle window, const CVX_XGI::_win_data* record);
bool isOwnerDrawTarget(long window);

enum class contextTools { none, drawMode, pen, penAndBrush, brush, text };

class drawingContext {
public:
  // The window's held context, else a call context fetched for the operation (only when
  // `fetchCallContext`: setters that merely store a value need none, and dc() is then 0).
  explicit drawingContext(long window, bool fetchCallContext = true);
  ~drawingContext();
  drawingContext(const drawingContext&) = delete;
  drawingContext& operator=(const drawingContext&) = delete;
  platform::gdiHandle dc() const { return dc_; }
  bool held() const { return held_; }
  bool ownerDraw() const { return ownerDraw_; }
  // A call context gets the record's mapping, then its clip, then the tools; the objects it
  // replaced are selected back (brush first) before the context is released. A held context is
  // left as it is.
  void prepare(const CVX_XGI::_win_data& record, contextTools tools);
  // Only the record's mapping (a call context).
  void applyMapping(const CVX_XGI::_win_data& record);

private:
  platform::windowHandle window_;
  platform::gdiHandle dc_ = 0, oldPen_ = 0, oldBrush_ = 0, oldFont_ = 0, clipRegion_ = 0;
  bool held_ = false, ownerDraw_ = false;
};

// Puts the record's mapping, clip (the update rectangle intersected with the window's clip, when
// both are there) and tools into a context. Gives the temporary clip region (0 when none), which
// the caller deletes after drawing; the replaced pen, brush and font go to the out arguments.
platform::gdiHandle applyRecordState(platform::gdiHandle dc, const CVX_XGI::_win_data& record,
                                     contextTools tools, platform::gdiHandle& oldPen,
                                     platform::gdiHandle& oldBrush, platform::gdiHandle& oldFont);
void applyMapping(platform::gdiHandle dc, const CVX_XGI::_win_data& record);

// Owner drawing: the item context and the target while one `e_ownerdraw` is delivered, and the
// clean-up after it (the saved objects selected back, the library's ones deleted, slots cleared).
// A second begin while one is in progress is refused (false).
bool beginOwnerDraw(platform::gdiHandle itemDC, platform::windowHandle target);
void endOwnerDraw();

// The paint of a library window (its update rectangle set): the paint context gets the window's
// state before `e_update` and is recorded as the window's paint context; afterwards the replaced
// objects go back and the paint's clip region is deleted (`record` is null when the handler
// destroyed the window). The caller then ends the paint and tells the graphics service.
struct paintState {
  platform::gdiHandle dc = 0, oldPen = 0, oldBrush = 0, oldFont = 0;
};
paintState beginPaintContext(platform::windowHandle window, CVX_XGI::_win_data& record);
void endPaintContext(CVX_XGI::_win_data* record, const paintState& paint);

} // namespace cvx::gui
