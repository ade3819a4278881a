// The "HTML Format" clipboard text.
#include "htmlClipboardText.h"

#include <string>

namespace cvx::gui {

namespace {

// Wraps an HTML fragment in a fixed page and puts a header of byte offsets before it. The header's
// length depends on the digits of its own numbers, so the width is settled before any text is
// written.
constexpr std::string_view pageHead = "\r<!DOCTYPE ...>\r<HTML>\r<BODY>\r<!--StartFragment-->";
constexpr std::string_view pageTail = "\r<!--EndFragment-->\r</BODY>\r</HTML>";
// Must be recounted whenever a header label below changes, or all four offsets shift.
constexpr std::size_t headerFixedLength = 59; // the header's texts without its four numbers

std::string padded(std::size_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

} // namespace

std::string buildHtmlClipboardText(std::string_view fragmentUtf8, htmlOffsets* offsetsOut) {
  std::size_t width = 6;
  htmlOffsets offsets;
  for (;;) {
    // With width 6 the page starts at 59 + 4 * 6 = 83, written as 000083.
    offsets.startHtml = headerFixedLength + 4 * width;
    offsets.startFragment = offsets.startHtml + pageHead.size();
    offsets.endFragment = offsets.startFragment + fragmentUtf8.size();
    offsets.endHtml = offsets.endFragment + pageTail.size();
    // endHtml is the largest offset, so if it fits, all do. A wider field moves every offset by 4,
    // hence the recalculation.
    if (std::to_string(offsets.endHtml).size() <= width) break;
    ++width;
  }
  std::string text = "Version:0.9\rStartHTML:" + padded(offsets.startHtml, width) +
                     "\rEndHTML:" + padded(offsets.endHtml, width) +
                     "\rStartFragment:" + padded(offsets.startFragment, width) +
                     "\rEndFragment:" + padded(offsets.endFragment, width);
  text += pageHead;
  text += fragmentUtf8;
  text += pageTail;
  if (offsetsOut) *offsetsOut = offsets;
  return text;
}

} // namespace cvx::gui
