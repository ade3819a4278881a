// Drawing targets and call device contexts.
#include "drawingTarget.h"

#include "cvxgui/core/drawingTables.h"
#include "libraryState.h"
#include "windowRecords.h"

#include <string>

namespace cvx::gui {

CVX_XGI::_win_data* drawingRecord(long window, const char16_t* operation, bool checkWindow) {
  const auto handle = static_cast<platform::windowHandle>(window);
  if (checkWindow && state().validation && !windowService().isWindow(handle))
    raiseGuiError(6000, (std::u16string(operation) + u": Window handle is invalid").c_str());
  CVX_XGI::_win_data* record = recordOf(handle);
  if (!record && state().validation)
    raiseGuiError(6001, (std::u16string(operation) + u": Unsupported window type").c_str());
  return record;
}

callContext::callContext(long window, const CVX_XGI::_win_data& record, contextTools tools)
    : window_(static_cast<platform::windowHandle>(window)) {
  platform::nativeGraphics& g = graphicsService();
  dc_ = g.windowDC(window_);
  if (!dc_) return;
  if (record.mapMode != 1) g.setMapMode(dc_, mapModeToNative(static_cast<std::int32_t>(record.mapMode)));
  if (record.clipRegion) g.selectClip(dc_, record.clipRegion);
  if (tools == contextTools::pen || tools == contextTools::penAndBrush) {
    g.setDrawMode(dc_, drawModeToNative(static_cast<std::int32_t>(record.drawMode)));
    g.setBackMode(dc_, backModeToNative(static_cast<std::int32_t>(record.backMode)));
    g.setBackColor(dc_, record.backColor);
    if (record.pen) oldPen_ = g.select(dc_, record.pen);
    if (tools == contextTools::penAndBrush && record.brush) oldBrush_ = g.select(dc_, record.brush);
  } else if (tools == contextTools::text && record.font) {
    // Colours and background mode go with the window's own font.
    oldFont_ = g.select(dc_, record.font);
    g.setTextColor(dc_, record.foreColor);
    g.setBackColor(dc_, record.backColor);
    g.setBackMode(dc_, backModeToNative(static_cast<std::int32_t>(record.backMode)));
  }
}

callContext::~callContext() {
  if (!dc_) return;
  platform::nativeGraphics& g = graphicsService();
  for (const platform::gdiHandle old : {oldBrush_, oldPen_, oldFont_})
    if (old) g.select(dc_, old);
  g.releaseDC(window_, dc_);
}

} // namespace cvx::gui
