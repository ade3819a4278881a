// The window an operation draws into, and the call device context prepared from its record:
// the record's map mode, clip region, and (for shapes) its draw mode, background mode and colour,
// pen and brush; released, with the replaced objects selected back, when the context goes.
#pragma once

#include "guiRecords.h"
#include "platform/windowing/nativeGraphics.h"

namespace cvx::gui {

// The record of a window that can be drawn into. With validation, a handle that is no window
// raises 6000 and a window without a drawing record 6001, with `operation` naming the caller; without
// validation such a window answers null.
CVX_XGI::_win_data* drawingRecord(long window, const char16_t* operation, bool checkWindow = true);

enum class contextTools { none, pen, penAndBrush, text };

class callContext {
public:
  callContext(long window, const CVX_XGI::_win_data& record, contextTools tools);
  ~callContext();
  callContext(const callContext&) = delete;
  callContext& operator=(const callContext&) = delete;
  platform::gdiHandle dc() const { return dc_; }

private:
  platform::windowHandle window_;
  platform::gdiHandle dc_ = 0, oldPen_ = 0, oldBrush_ = 0, oldFont_ = 0;
};

} // namespace cvx::gui
