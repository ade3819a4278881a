// Line-end conversion of control texts.
#include "lineEnds.h"

namespace cvx::gui {

std::u16string lfToCrLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\n') out.push_back(u'\r');
    out.push_back(c);
  }
  return out;
}

} // namespace cvx::gui
