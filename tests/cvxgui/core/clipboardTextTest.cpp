// The "HTML Format" clipboard text: the published offsets for a small fragment, a fragment
// outside ASCII, and fragments whose offsets need more than six digits.
#include "cvxgui/core/htmlClipboardText.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::gui {
namespace {

TEST(HtmlClipboardText, OffsetsOfAbc) {
  htmlOffsets offsets;
  const std::string text = buildHtmlClipboardText("abc", &offsets);
  EXPECT_EQ(
      text,
      "Version:0.9\rStartHTML:000083\rEndHTML:000171\rStartFragment:000133\rEndFragment:000136"
      "\r<!DOCTYPE ...>\r<HTML>\r<BODY>\r<!--StartFragment-->abc\r<!--EndFragment-->\r</BODY>\r</HTML>");
  EXPECT_EQ(text.size(), 171u);
  EXPECT_EQ(text.substr(133, 3), "abc");
  EXPECT_EQ(text[83], '\r');
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(offsets.endFragment, 136u);
}

TEST(HtmlClipboardText, Utf8LengthMovesTheEnd) {
  htmlOffsets offsets;
  const std::string fragment = "\xC3\xA9t\xC3\xA9"; // three characters, five bytes
  const std::string text = buildHtmlClipboardText(fragment, &offsets);
  EXPECT_EQ(offsets.endFragment, 138u);
  EXPECT_EQ(offsets.endHtml, 173u);
  EXPECT_EQ(text.size(), 173u);
  EXPECT_NE(text.find("EndFragment:000138"), std::string::npos);
}

TEST(HtmlClipboardText, LongFragmentsWidenTheNumbers) {
  htmlOffsets offsets;
  const std::string fragment(1000000, 'x');
  const std::string text = buildHtmlClipboardText(fragment, &offsets);
  // Seven digits each: the header is 4 units longer, and every offset counts it.
  EXPECT_EQ(offsets.startHtml, 87u);
  EXPECT_EQ(offsets.startFragment, 137u);
  EXPECT_EQ(text.substr(offsets.startFragment, 3), "xxx");
  EXPECT_EQ(offsets.endHtml, text.size());
  EXPECT_EQ(text.compare(0, 34, "Version:0.9\rStartHTML:0000087\rEndH"), 0);
  EXPECT_EQ(text.compare(offsets.endFragment, 19, "\r<!--EndFragment-->"), 0);
}

} // namespace
} // namespace cvx::gui
