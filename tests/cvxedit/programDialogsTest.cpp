// An editor run by a program that has resources of its own (an image linked from windres
// output): its dialog 9100 replaces the built-in Find layout, with the editor's handler and
// control ids, and its icon 9012 becomes the Replace dialog's. The owner is a handler in the
// compiled convention that answers the dialog as a user would.
#include "cvxedit/editExports.h"
#include "cvxedit/editorContext.h"
#include "cvxedit/searchDialogWindows.h"
#include "programResourcesFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

extern "C" void edit_test_ownerHandler();

namespace cvx::edit::test {
namespace {

constexpr std::uint32_t eUser = 28, nativeCommandMessage = 0x111;

// What the owner saw; when the Find dialog comes it presses the dialog's first button (the
// pattern box shows the newest pattern by then).
struct OwnerLog {
  platform::headlessUi* ui = nullptr;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> userEvents;
  std::u16string findCaption;
};
OwnerLog* ownerLog = nullptr;

extern "C" int edit_test_ownerEvent(long, CVX_XGI::event_struct* event, std::int32_t* result) {
  if (event->kind != eUser || !ownerLog) return 0;
  ownerLog->userEvents.emplace_back(event->payload[0], event->payload[1]);
  if (event->payload[0] == 9100) {
    const auto dialog = static_cast<platform::windowHandle>(event->payload[1]);
    platform::headlessUi& ui = *ownerLog->ui;
    ownerLog->findCaption = ui.windowText(dialog);
    ui.post(dialog, nativeCommandMessage, 1, ui.childWithId(dialog, 1));
  }
  *result = 0;
  return 1;
}

class ProgramDialogs : public gui::test::ProgramResourcesTest {
protected:
  void SetUp() override {
    ProgramResourcesTest::SetUp();
    if (IsSkipped()) return;
    log.ui = &ui;
    ownerLog = &log;
    CVX_XGI::xgi_InitNoTaskWindow();
    const CVX_XGI::rect_struct rect{0, 0, 300, 100};
    const CVX_XGI::menu_struct noMenu{3, 0};
    const CVX_XGI::RAVAVE_EHANDLER_STRUCT owner{reinterpret_cast<const void*>(&edit_test_ownerHandler),
                                                nullptr};
    window =
        CVX_EDIT::edit_Create(1, &rect, u"t.cvx", &noMenu, 0, nullptr, nullptr, 0, 0, u"ab\ncd", 1, &owner);
    ASSERT_NE(findEditor(window), nullptr);
  }
  void TearDown() override {
    if (window && ui.isWindow(static_cast<platform::windowHandle>(window)))
      ui.destroyWindow(static_cast<platform::windowHandle>(window));
    ownerLog = nullptr;
    ProgramResourcesTest::TearDown();
  }
  OwnerLog log;
  long window = 0;
};

TEST_F(ProgramDialogs, TheProgramsFindDialogSearchesWithTheEditorsHandler) {
  CVX_EDIT::edit_Set_Search_Pattern(u"cd");
  CVX_EDIT::edit_SearchDlg(window); // modal: returns when the dialog has ended
  EXPECT_EQ(log.findCaption, u"Search the Source");
  ASSERT_GE(log.userEvents.size(), 2u);
  const std::uint32_t dialog = log.userEvents[0].second;
  EXPECT_EQ(log.userEvents[0].first, 9100u);
  EXPECT_EQ(log.userEvents.back(), std::make_pair(0u, dialog)); // found: the dialog closed
  EXPECT_FALSE(ui.isWindow(static_cast<platform::windowHandle>(dialog)));
  int fromRow = 0, fromColumn = 0, toRow = 0, toColumn = 0;
  CVX_EDIT::edit_GetSelection(window, &fromRow, &fromColumn, &toRow, &toColumn);
  EXPECT_EQ(std::vector<int>({fromRow, fromColumn, toRow, toColumn}), std::vector<int>({2, 1, 2, 3}));
}

TEST_F(ProgramDialogs, TheReplaceDialogShowsTheProgramsIcon) {
  CVX_EDIT::edit_ReplaceDlg(window); // the program has no dialog 9101: the built-in layout
  const long dialog = sdlg_OpenReplace();
  ASSERT_NE(dialog, 0);
  EXPECT_EQ(ui.windowText(static_cast<platform::windowHandle>(dialog)), u"Replace Text");
  ASSERT_EQ(ui.icons().size(), 1u);
  char handle[16];
  std::snprintf(handle, sizeof handle, "0x%X", static_cast<unsigned>(dialog));
  bool iconSent = false;
  for (const std::string& line : ui.log())
    if (line.rfind(std::string("send ") + handle + " ", 0) == 0 && line.find("0x40000") != std::string::npos)
      iconSent = true;
  EXPECT_TRUE(iconSent);
  CVX_XGI::win_Destroy(dialog);
}

} // namespace
} // namespace cvx::edit::test
