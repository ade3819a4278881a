// Scroll bars, check states, edit selections and read-only state, help calls and the MDI
// arrangement outside MDI mode, read back from the window model.
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>

namespace cvx::gui::test {
namespace {

using platform::windowHandle;

// Every test gets one window that holds its controls. Results are read through the library's own
// calls, by a message to the control, or from the log of the window model.
class ControlStates : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    raiseByThrowing();
    CVX_XGI::xgi_InitNoTaskWindow();
    const CVX_XGI::rect_struct rect{0, 0, 100, 100};
    const CVX_XGI::menu_struct noMenu{3, 0};
    window = CVX_XGI::win_Create(2, &rect, u"", &noMenu, 0, nullptr, nullptr, 0);
  }
  // Makes a small control of the given wintype in the test's window; with no flags given, the
  // library receives a null list.
  long control(int type, int id, const CVX_XGI::wsflags_struct* flags = nullptr) {
    const CVX_XGI::rect_struct rect{0, 0, 10, 10};
    return CVX_XGI::win_CreateControl(type, &rect, u"", window, flags, id);
  }
  // Searches from the newest log line back, so earlier calls of the same kind do not disturb the
  // result. rfind at position 0 matches a prefix only. Without a match the result is empty, which
  // fails the comparison in the test.
  std::string lastLine(const std::string& prefix) const {
    for (auto it = ui.log().rbegin(); it != ui.log().rend(); ++it)
      if (it->rfind(prefix, 0) == 0) return *it;
    return {};
  }
  long window = 0;
};

TEST_F(ControlStates, ScrollBars) {
  const long bar = control(12, 3);
  struct row {
    long target;
    // 0 and 1 are the horizontal and vertical bars of the window itself, 2 is a scroll bar that is
    // a control of its own.
    int bar;
  };
  for (const row r : {row{window, 0}, row{window, 1}, row{bar, 2}}) {
    CVX_XGI::win_SetScrollRange(r.target, r.bar, 10, 50);
    // The range must be set first, because the position is limited to it: 70 in 10 to 50 becomes
    // 50.
    CVX_XGI::win_SetScrollPos(r.target, r.bar, 70); // kept within the range
    CVX_XGI::win_SetScrollProportion(r.target, r.bar, 9);
    int minimum = 0, maximum = 0;
    CVX_XGI::win_GetScrollRange(r.target, r.bar, &minimum, &maximum);
    EXPECT_EQ(minimum, 10) << r.bar;
    EXPECT_EQ(maximum, 50) << r.bar;
    EXPECT_EQ(CVX_XGI::win_GetScrollPos(r.target, r.bar), 50) << r.bar;
    EXPECT_EQ(CVX_XGI::win_GetScrollProportion(r.target, r.bar), 9u) << r.bar;
  }
  // Both bars of the window stand at 50 after separate calls, hence 100.
  EXPECT_EQ(CVX_XGI::win_GetScrollPos(window, 0) + CVX_XGI::win_GetScrollPos(window, 1), 100); // two bars
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_SetScrollPos(window, 3, 1); }).text,
            u"win_SetScrollPos: unsupported scroll type");
  // The handle is refused with 6000 before the null result pointers matter.
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_GetScrollRange(0x7777, 0, nullptr, nullptr); }).code, 6000);
  state().validation = false;
  // Code 0 means that nothing was raised. The check of the bar number belongs to validation, so
  // with that off the bad number reaches the window service.
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_SetScrollPos(window, 3, 1); }).code, 0); // the service refuses it
}

TEST_F(ControlStates, ChecksAndRadioButtons) {
  const CVX_XGI::wsflags_struct end{2, 0, nullptr};
  const long box = control(10, 5), first = control(9, 6), second = control(9, 7),
             unaddressed = control(10, 0);
  CVX_XGI::win_Check(box, 2);
  EXPECT_EQ(CVX_XGI::win_IsChecked(box), 2);
  CVX_XGI::win_Check(unaddressed, 1); // a control without identifier is left alone
  // Reads the state with BM_GETCHECK straight from the button, where 0 is unchecked.
  EXPECT_EQ(ui.send(static_cast<windowHandle>(unaddressed), 0xF0, 0, 0), 0);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_Check(box, 3); }).code, 6010);
  // Cells of tag 1 hold the window handles, and the end is recognised by tag 2 as in the other
  // lists.
  const CVX_XGI::winlist_struct tail{1, second, reinterpret_cast<const CVX_XGI::winlist_struct*>(&end)},
      both{1, first, &tail};
  CVX_XGI::win_CheckRadioButton(second, &both);
  // Packs two answers into one number: 1 means first is 0 and second is 1, while 10 would mean the
  // reverse.
  EXPECT_EQ(CVX_XGI::win_IsChecked(first) * 10 + CVX_XGI::win_IsChecked(second), 1);
  CVX_XGI::win_CheckRadioButton(box, &both); // not in the list: every listed button is unchecked
  EXPECT_EQ(CVX_XGI::win_IsChecked(first) + CVX_XGI::win_IsChecked(second), 0);
  // A null list raises 6003, unlike a list that merely does not contain the button.
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_CheckRadioButton(box, nullptr); }).code, 6003);
}

TEST_F(ControlStates, SelectionsAndReadOnly) {
  const long edit = control(13, 8), combo = control(17, 9), list = control(15, 10);
  CVX_XGI::win_SelectText(combo, 2, 5);
  EXPECT_NE(lastLine("send").find("0x142 0x0 0x50002"), std::string::npos); // CB_SETEDITSEL 5 * 65536 + 2
  int first = 0, last = 0;
  CVX_XGI::win_GetTextSelection(combo, &first, &last);
  // Start 2 and end 5 give 2 * 10 + 5 = 25. Both ends travel in one 32-bit word for a combo box,
  // 16 bits apiece.
  EXPECT_EQ(first * 10 + last, 25);
  // 70000 is above 65535, so it would not survive in a 16-bit half. For an edit control the end
  // comes back whole.
  CVX_XGI::win_SelectText(edit, 1, 70000);
  CVX_XGI::win_GetTextSelection(edit, &first, &last);
  EXPECT_EQ(last, 70000);
  // A start behind the end is refused with 6314.
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_SelectText(edit, 5, 4); }).code, 6314);
  // The state is 1 for writable and 2 for read-only, the same values that the setter takes.
  EXPECT_EQ(CVX_XGI::win_GetEditCtlReadOnly(edit), 1);
  CVX_XGI::win_SetEditCtlReadOnly(edit, 2);
  EXPECT_EQ(CVX_XGI::win_GetEditCtlReadOnly(edit), 2);
  EXPECT_EQ(CVX_XGI::win_GetEditCtlReadOnly(combo), 1); // no edit field of its own here
  state().validation = false;                           // the kind is checked whatever the validation
  // The message carries the setter's name even though the getter was called.
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_GetEditCtlReadOnly(list); }).text,
            u"win_SetEditCtlReadOnly: Unsupported window type");
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_SelectText(list, 0, 1); }).code, 6001);
}

TEST_F(ControlStates, HelpAndMdiArrangement) {
  CVX_XGI::xgi_ShowHelp(u"app.hlp");
  // After the file name come the help command and its data: 0x3 opens the contents, 0x1 a context
  // number, 0x101 a keyword and 0x2 closes help.
  EXPECT_EQ(lastLine("help"), "help 0x0 \"app.hlp\" 0x3 0 \"\"");
  CVX_XGI::xgi_ShowHelpContext(u"app.hlp", 42);
  EXPECT_EQ(lastLine("help"), "help 0x0 \"app.hlp\" 0x1 42 \"\"");
  // Longer than the library passes on: of the 300 characters, 256 reach the help call.
  const std::u16string keyword(300, u'k');
  CVX_XGI::xgi_ShowHelpKeyWord(u"app.hlp", keyword.c_str());
  EXPECT_EQ(lastLine("help"), "help 0x0 \"app.hlp\" 0x101 0 \"" + std::string(256, 'k') + "\"");
  CVX_XGI::xgi_HelpClose();
  EXPECT_EQ(lastLine("help"), "help 0x0 \"\" 0x2 0 \"\"");
  // An unchanged log length shows that neither call reached the window model.
  const std::size_t before = ui.log().size();
  CVX_XGI::xgi_MoveMDIWindowsTile(nullptr);
  CVX_XGI::xgi_ArrangeMDIIcons();
  EXPECT_EQ(ui.log().size(), before); // not in MDI mode: nothing
}

} // namespace
} // namespace cvx::gui::test
