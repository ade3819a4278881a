// Scroll events over the engine's view fields (see scrollEvents.h). The caret's text row stays
// topLine + caretRow - 1 throughout: caretRow follows every change of topLine.
#include "cvxedit/scrollEvents.h"

#include <algorithm>

namespace cvx::edit {
namespace {

// Turns scroll codes into a new topLine or scrollX and returns false when the clamped position is
// unchanged. Vertical codes share moveTopTo; horizontal ones work in steps of 8 pixels.
constexpr int horizontalRange = 256;

bool moveTopTo(Editor& e, int top) {
  // With 100 lines and 20 visible rows the last top is 81; a text shorter than the view gives 1.
  const int last = std::max(1, e.lineCount - std::max(e.visibleRows, 1) + 1);
  top = std::clamp(top, 1, last);
  if (top == e.topLine) return false;
  // Needs the old topLine, so it precedes the assignment: top 10 to 13 takes caretRow 5 to 2,
  // still text row 14.
  e.caretRow += e.topLine - top;
  e.topLine = top;
  return true;
}

} // namespace

bool scroll_Vertical(Editor& e, int code, int position) {
  const int page = std::max(e.visibleRows, 1);
  switch (code) {
  case 1:
    return moveTopTo(e, e.topLine - 1);
  case 2:
    return moveTopTo(e, e.topLine + 1);
  case 3:
    return moveTopTo(e, e.topLine - page);
  case 4:
    return moveTopTo(e, e.topLine + page);
  case 5:
  case 6:
    // Thumb positions count from 0, rows from 1.
    return moveTopTo(e, position + 1);
  default:
    return false;
  }
}

bool scroll_Horizontal(Editor& e, int code, int position) {
  const int q = e.scrollX / 8;
  int next = q;
  switch (code) {
  case 1:
    next = q - 1;
    break;
  case 2:
    next = q + 1;
    break;
  case 3:
    next = q < 9 ? 0 : q - 8;
    break;
  case 4:
    next = q + 8;
    break;
  case 5:
    next = position;
    break;
  default:
    return false;
  }
  next = std::clamp(next, 0, horizontalRange);
  if (next == q) return false;
  e.scrollX = next * 8;
  return true;
}

} // namespace cvx::edit
