// The print job's fixed data: the cancel dialog's template byte by byte (worked out by hand) and
// as the template reader sees it, and the progress line within its 31 characters.
#include "cvxgui/core/printJobTables.h"

#include "cvxgui/core/dialogTemplate.h"

#include <gtest/gtest.h>

namespace cvx::gui {
namespace {

using bytes = std::vector<std::uint8_t>;

TEST(PrintJobTables, CancelDialogTemplateBytes) {
  const bytes expected{
      0x80, 0x00, 0xC8, 0x90, 0x00, 0x00, 0x00, 0x00, // popup, visible, caption, system menu, modal frame
      0x02, 0x00, 0x28, 0x00, 0x19, 0x00, 0x7E, 0x00, 0x4E, 0x00, // two items, 40, 25, 126 x 78
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                         // no menu, dialog class, no title
      0x00, 0x00, 0x01, 0x50, 0x00, 0x00, 0x00, 0x00,             // child, visible, tab stop
      0x23, 0x00, 0x35, 0x00, 0x32, 0x00, 0x0E, 0x00, 0x02, 0x00, // 35, 53, 50 x 14, id 2
      0xFF, 0xFF, 0x80, 0x00,                                     // button
      0x43, 0x00, 0x61, 0x00, 0x6E, 0x00, 0x63, 0x00, 0x65, 0x00, 0x6C, 0x00, 0x00, 0x00, // "Cancel"
      0x00, 0x00, 0x00, 0x00,                                     // no creation data, pad
      0x01, 0x00, 0x02, 0x50, 0x00, 0x00, 0x00, 0x00,             // child, visible, group, centred
      0x11, 0x00, 0x1C, 0x00, 0x5D, 0x00, 0x0E, 0x00, 0x60, 0x00, // 17, 28, 93 x 14, id 96
      0xFF, 0xFF, 0x82, 0x00, 0x00, 0x00, 0x00, 0x00,             // static, no text, no creation data
  };
  EXPECT_EQ(printCancelDialogTemplate(), expected);
  const readTemplate read = readDialogTemplate(printCancelDialogTemplate());
  ASSERT_FALSE(read.error);
  ASSERT_EQ(read.list.size(), 3u);
  EXPECT_EQ(read.list[1].controlId, 2);
  EXPECT_EQ(read.list[1].shape.title, u"Cancel");
  EXPECT_EQ(read.list[2].controlId, 96);
}

TEST(PrintJobTables, ProgressLineKeepsTheNumberWhole) {
  struct row {
    std::u16string label;
    std::int32_t page;
    std::u16string expected;
  };
  const std::u16string label29(29, u'x'), label40(40, u'y');
  const row rows[] = {
      {u"Page", 1, u"Page: 1"},
      {u"Seite", 1234, u"Seite: 1234"},
      {label29, 7, std::u16string(28, u'x') + u": 7"},             // 31 characters in all
      {label40, 1000000, std::u16string(22, u'y') + u": 1000000"}, // the label is cut, not the number
      {u"", 5, u": 5"},
  };
  for (const row& r : rows) {
    const std::u16string text = printProgressText(r.label, r.page);
    EXPECT_EQ(text, r.expected);
    EXPECT_LE(text.size(), 31u);
  }
}

} // namespace
} // namespace cvx::gui
