// WM_DRAWITEM and WM_MEASUREITEM: the records the system passes become `e_ownerdraw` and
// `e_ownermeasureitem`; the item's context is the owner-draw target (the window itself for a
// menu item, else the control) only while its event is delivered, and what the program's setters
// selected into it is undone afterwards.
#include "ownerDrawing.h"

#include "cvxgui/core/eventTranslation.h"
#include "cvxgui/core/nativeConstants.h"
#include "drawingTarget.h"
#include "eventDelivery.h"

namespace cvx::gui {
namespace {

constexpr std::uint32_t odtMenu = 1;

template <typename record> record* recordAt(std::uint32_t lParam) {
  return reinterpret_cast<record*>(static_cast<std::uintptr_t>(lParam));
}

void drawItem(platform::windowHandle window, const drawItemRecord& item) {
  const platform::windowHandle target = item.controlType == odtMenu ? window : item.control;
  if (!beginOwnerDraw(item.dc, target)) return; // one owner draw at a time
  deliverEvent(window, native::wmDrawItem,
               ownerDrawEvent({item.controlType,
                               item.controlId,
                               item.itemId,
                               item.itemAction,
                               item.itemState,
                               item.control,
                               {item.left, item.top, item.right, item.bottom},
                               item.itemData}));
  endOwnerDraw();
}

void measureItem(platform::windowHandle window, measureItemRecord& item) {
  const deliveryResult r =
      deliverEvent(window, native::wmMeasureItem,
                   measureItemEvent(item.controlType, item.controlId, item.itemId, item.itemData));
  const itemSize size = measuredItemSize(r.value);
  item.itemWidth = size.width;
  item.itemHeight = size.height;
}

} // namespace

bool ownerDrawMessageTook(platform::windowHandle window, std::uint32_t message, std::uint32_t lParam,
                          std::int32_t& result) {
  if ((message != native::wmDrawItem && message != native::wmMeasureItem) || lParam == 0) return false;
  if (message == native::wmDrawItem)
    drawItem(window, *recordAt<const drawItemRecord>(lParam));
  else
    measureItem(window, *recordAt<measureItemRecord>(lParam));
  result = 1;
  return true;
}

} // namespace cvx::gui
