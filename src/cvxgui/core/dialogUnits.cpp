// Unit conversion of rectangles; C++ integer division truncates toward zero, as the format asks.
#include "dialogUnits.h"

namespace cvx::gui {

namespace {
bool usable(baseUnits u) {
  return u.x > 0 && u.y > 0;
}
std::int32_t scale(std::int32_t value, std::int32_t numerator, std::int32_t denominator) {
  // 64-bit product: a large rectangle must not overflow before the division.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * numerator / denominator);
}
} // namespace

rectangle pixelsToDialog(rectangle r, baseUnits u) {
  if (!usable(u)) return r;
  return {scale(r.left, 4, u.x), scale(r.top, 8, u.y), scale(r.right, 4, u.x), scale(r.bottom, 8, u.y)};
}

rectangle dialogToPixels(rectangle r, baseUnits u) {
  if (!usable(u)) return r;
  return {scale(r.left, u.x, 4), scale(r.top, u.y, 8), scale(r.right, u.x, 4), scale(r.bottom, u.y, 8)};
}

point dialogRatio(baseUnits system, baseUnits dialogFont) {
  if (!usable(system) || !usable(dialogFont)) return {100, 100};
  rectangle probe{400 / system.x, 800 / system.y, 440 / system.x, 880 / system.y};
  rectangle mapped = dialogToPixels(probe, dialogFont);
  return {mapped.left, mapped.top};
}

} // namespace cvx::gui
