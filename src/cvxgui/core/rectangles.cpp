// Rectangle arithmetic.
#include "rectangles.h"

#include <algorithm>

namespace cvx::gui {

// Computes new rectangles from edge coordinates, taking and returning values without shared state.
// Nothing reorders edges, so callers supply left ≤ right and top ≤ bottom where it matters.
rectangle offsetRect(rectangle r, std::int32_t dx, std::int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

rectangle inflateRect(rectangle r, std::int32_t dx, std::int32_t dy) {
  return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

rectangle unionRect(rectangle a, rectangle b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

rectangle intersectRect(rectangle a, rectangle b) {
  // Strict comparisons let touching edges through: {0,0,10,10} and {10,0,20,10} give {10,0,10,10},
  // which isEmptyRect reports as empty.
  if (a.top > b.bottom || b.top > a.bottom || a.left > b.right || b.left > a.right) return {};
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool pointInside(rectangle r, point p) {
  return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

bool isEmptyRect(rectangle r) {
  return r.left == r.right || r.top == r.bottom;
}

rectangle clientFromFlags(std::span<const std::uint32_t> flags, bool hasMenu, rectangle outer,
                          const std::function<std::int32_t(std::int32_t)>& metric) {
  enum : std::int32_t {
    cxBorder = 5,
    cyBorder = 6,
    cxDlgFrame = 7,
    cyDlgFrame = 8,
    cxFrame = 32,
    cyFrame = 33,
    cyCaption = 4,
    cyMenu = 15
  };
  std::int32_t bx = 1, by = 1, caption = 0;
  const std::int32_t menu = hasMenu ? metric(cyMenu) : 0;
  bool sizing = false, dialogFrame = false, captionSeen = false;
  // Each border flag overwrites bx and by, so the last one listed decides the width.
  for (std::uint32_t flag : flags) {
    if (flag == 1) bx = metric(cxBorder), by = metric(cyBorder);
    if (flag == 2) bx = metric(cxFrame), by = metric(cyFrame), sizing = true;
    if (flag == 3) bx = metric(cxDlgFrame), by = metric(cyDlgFrame), dialogFrame = true;
    if (flag == 9) caption = metric(cyCaption) - metric(cyBorder) + 1, captionSeen = true;
  }
  // Done after the loop because the caption flag may come anywhere in the list. Without a caption,
  // a dialog frame of 3 becomes 4 and a sizing border of 4 becomes 3; the dialog frame wins when
  // both flags are present.
  if (dialogFrame && !captionSeen)
    ++bx, ++by;
  else if (sizing && !captionSeen)
    --bx, --by;
  return {outer.left + bx, outer.top + by + caption + menu, outer.right - bx, outer.bottom - by};
}

} // namespace cvx::gui
