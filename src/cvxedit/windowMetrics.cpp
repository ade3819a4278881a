// Text measure through the window services (see windowMetrics.h).
#include "cvxedit/windowMetrics.h"

#include "cvxedit/guiPort.h"

namespace cvx::edit {

// Measures text through the window services, with 8 per unit and a height of 15 while no window is
// set.
int WindowMetrics::width(std::u16string_view units) const {
  if (units.empty() || window == 0) return 8 * static_cast<int>(units.size());
  int w = 0, h = 0;
  guiPort().textExtent(window, units, w, h);
  return w;
}

int WindowMetrics::height() const {
  if (window == 0) return 15;
  int w = 0, h = 0;
  guiPort().textExtent(window, u"X", w, h);
  return h > 1 ? h : 15;
}

int WindowMetrics::ascent() const {
  return height() * 4 / 5;
}

int WindowMetrics::descent() const {
  // The remainder, so that both parts add up to the height: 16 gives 12 and 4.
  return height() - ascent();
}

} // namespace cvx::edit
