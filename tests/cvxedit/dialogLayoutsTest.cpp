// The dialogs' window-definition lists: the Go To dialogs item by item, the control order of Find
// and Replace, and the heap terms the GUI library receives (read back word by word and by the
// library's own reader).
#include "cvxedit/dialogLayouts.h"

#include "cvxgui/core/windefTerms.h"

#include <gtest/gtest.h>

namespace cvx::edit::test {
namespace {

using gui::windefKind;

// Item 0 of a list is the dialog itself with its font, and the items after it are its controls.
// The list for 0 is compared item by item, while for 1 two titles are enough.
TEST(DialogLayouts, GoToLineNumberItemByItem) {
  const gui::windowDefinitionList list = sdlg_Layout(0);
  // This has to be an ASSERT: the lines below index up to item 5, and a shorter list would be read
  // past its end.
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0].kind, windefKind::dlgfont);
  EXPECT_EQ(list[0].shape, (gui::windowShape{6, {56, 22, 214, 74}, u"Go To Line Number", 2}));
  EXPECT_EQ(list[0].faceName, u"MS Sans Serif");
  EXPECT_EQ(list[0].pointSize, 8u);
  EXPECT_EQ(list[0].flags, (std::vector<std::uint32_t>{9, 4}));
  struct Row {
    std::int32_t id, wintype;
    const char16_t* text;
    gui::rectangle rect;
    std::vector<std::uint32_t> flags;
  } rows[] = {
      {5, 14, u"&Enter New Line Number", {5, 10, 83, 19}, {}},
      {4, 17, u"", {85, 9, 139, 68}, {46, 8, 25, 26}},
      {1, 8, u"&Go to", {5, 36, 41, 48}, {23, 25, 26}},
      {2, 8, u"Close", {54, 36, 90, 48}, {25, 26}},
      {3, 8, u"&Help", {104, 36, 140, 48}, {25, 26}},
  };
  // rows holds controls only, so rows[i] belongs to list[i + 1]: the "&Go to" button, rows[2], is
  // item 3.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const gui::windowDefinition& item = list[i + 1];
    EXPECT_EQ(item.kind, windefKind::ctl);
    EXPECT_EQ(item.controlId, rows[i].id);
    EXPECT_EQ(item.shape, (gui::windowShape{rows[i].wintype, rows[i].rect, rows[i].text, 2}));
    // Vectors compare in order, so {46, 8, 25, 26} must come in just this sequence.
    EXPECT_EQ(item.flags, rows[i].flags);
  }
  EXPECT_EQ(sdlg_Layout(1)[1].shape.title, u"&Enter Position Number");
  EXPECT_EQ(sdlg_Layout(1)[0].shape.title, u"Go To Position");
  // A number without a layout gives an empty list, so callers must check before they take item 0.
  EXPECT_TRUE(sdlg_Layout(4).empty());
}

TEST(DialogLayouts, FindAndReplaceControlsInCreationOrder) {
  auto ids = [](const gui::windowDefinitionList& list) {
    std::vector<std::int32_t> out;
    // Starting at 1 skips the dialog item, and an empty list gives no ids.
    for (std::size_t i = 1; i < list.size(); ++i) out.push_back(list[i].controlId);
    return out;
  };
  const auto find = sdlg_Layout(2), replace = sdlg_Layout(3);
  EXPECT_EQ(ids(find), (std::vector<std::int32_t>{5, 4, 14, 19, 15, 11, 12, 8, 9, 21, 1, 2, 3, 7, 10, 13}));
  EXPECT_EQ(ids(replace), (std::vector<std::int32_t>{5, 4,  18, 6,  15, 14, 19, 11, 12, 8,
                                                     9, 21, 1,  20, 17, 2,  3,  7,  13, 10}));
  EXPECT_EQ(find[0].shape, (gui::windowShape{6, {63, 43, 286, 148}, u"Find Text", 2}));
  EXPECT_EQ(replace[0].shape, (gui::windowShape{7, {55, 22, 270, 154}, u"Replace Text", 2}));
  // Indexes count the dialog item: replace[15] is the 15th control, id 17, and find[10] below is
  // the 10th, id 21.
  EXPECT_EQ(replace[15].shape.title, u"Change &All");
  EXPECT_EQ(replace[15].shape.rect, (gui::rectangle{166, 74, 208, 86}));
  EXPECT_EQ(find[10].shape.title, u"&Use Regular Expressions");
  EXPECT_EQ(find[10].shape.wintype, 10); // a check box
}

TEST(DialogLayouts, HeapTermsAsTheLibraryReadsThem) {
  const auto* list = sdlg_DialogDef(3);
  // The result is dereferenced next, so a null must end the test here.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->tag, 1u);
  const auto* dialog = static_cast<const std::uint32_t*>(list->value);
  EXPECT_EQ(dialog[0], 3u); // functor: dialog with font
  const auto back = gui::windefListFromTerm(
      runtime::TermMemory(0), static_cast<runtime::TermWord>(reinterpret_cast<std::uintptr_t>(list)));
  EXPECT_FALSE(back.error);
  // Comparing the whole list shows that the way into terms and back loses no shape, flag or order.
  EXPECT_EQ(back.list, sdlg_Layout(3));
}

} // namespace
} // namespace cvx::edit::test
