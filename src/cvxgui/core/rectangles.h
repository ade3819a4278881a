// Rectangle arithmetic for programs (rect_Offset and its companions) and the client rectangle that
// a window with given flags would have inside an outer rectangle. Edges are inclusive where a
// point is tested; a rectangle is empty when its width or height is exactly zero.
#pragma once

#include "windowTypes.h"

#include <cstdint>
#include <functional>
#include <span>

namespace cvx::gui {

rectangle offsetRect(rectangle r, std::int32_t dx, std::int32_t dy);
rectangle inflateRect(rectangle r, std::int32_t dx, std::int32_t dy);
rectangle unionRect(rectangle a, rectangle b);
// {0,0,0,0} when the two are apart; rectangles that only touch give a zero width or height.
rectangle intersectRect(rectangle a, rectangle b);
bool pointInside(rectangle r, point p);
bool isEmptyRect(rectangle r);

// The client rectangle of a window with these window flags inside `outer`: borders from the flags
// (1 border, 2 sizing border, 3 dialog frame), the caption (9) and a menu bar when `hasMenu`.
// `metric` answers system metrics by their SM_ index.
rectangle clientFromFlags(std::span<const std::uint32_t> flags, bool hasMenu, rectangle outer,
                          const std::function<std::int32_t(std::int32_t)>& metric);

} // namespace cvx::gui
