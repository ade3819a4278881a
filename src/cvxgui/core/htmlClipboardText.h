// The "HTML Format" clipboard text around an HTML fragment: a header of four byte offsets
// (StartHTML, EndHTML, StartFragment, EndFragment, six digits each), the page around the
// fragment and the fragment, every line ended by a single CR, in UTF-8 with a terminating NUL.
// Offsets that need more than six digits widen all four numbers alike, so the offsets always
// count the real header.
#pragma once

#include <string>
#include <string_view>

namespace cvx::gui {

struct htmlOffsets {
  std::size_t startHtml = 0, endHtml = 0, startFragment = 0, endFragment = 0;
};

// The text (without its NUL) and its offsets, for a fragment given in UTF-8.
std::string buildHtmlClipboardText(std::string_view fragmentUtf8, htmlOffsets* offsets = nullptr);

} // namespace cvx::gui
