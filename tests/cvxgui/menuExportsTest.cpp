// Menus from the program's terms over the headless window service: a term becomes the model's item
// tree and reads back as the same term; a pop-up menu is shown at the window's point with the
// alignment asked for, posts the command its user chose, and leaves no menu behind; bad terms are
// refused without a menu left over; a window's menu bar is changed by command id and by shown text
// (items without text shift nothing), read back, replaced and given new sub-menus.
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxgui/menuBuilding.h"
#include "exportCalls.h"
#include "headlessLibraryTest.h"
#include "menuTerms.h"
#include "platform/windowing/headlessUi.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::gui::test {
namespace {

using namespace CVX_XGI;

// A term list as text: "id:text[:off][:on]" per item, "-" for a separator, sub-menus in braces.
std::string describe(const menu_item_list_struct* list) {
  std::string out;
  for (const menu_item_list_struct* cell = list; cell && cell->tag == 1; cell = cell->next) {
    if (!out.empty()) out += " ";
    const auto* item = static_cast<const menu_txt_item*>(cell->value);
    if (item->functor == menuItemFunctor::separator) {
      out += "-";
      continue;
    }
    out += std::to_string(item->id) + ":";
    for (const char16_t* c = item->text; c && *c; ++c) out.push_back(static_cast<char>(*c));
    if (!item->enabled) out += ":off";
    if (item->state & 1) out += ":on";
    if (item->subItems && item->subItems->tag == 1) out += "{" + describe(item->subItems) + "}";
  }
  return out;
}

std::string hexOf(long window) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(window));
  return text;
}

class MenuExports : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    raiseByThrowing();
    xgi_InitNoTaskWindow();
    const rect_struct rect{30, 40, 330, 240};
    const menu_struct noMenu{3, 0};
    window = win_Create(1, &rect, u"menus", &noMenu, 0, nullptr, nullptr, 0);
  }
  // The commands posted to the window since the last call.
  std::vector<std::uint32_t> postedCommands() {
    std::vector<std::uint32_t> commands;
    for (platform::nativeMessage m; ui.nextMessage(m);)
      if (m.message == 0x111) commands.push_back(m.wParam);
    return commands;
  }
  long window = 0;
  menuTerms terms;
};

TEST_F(MenuExports, ATermBecomesTheModelsTreeAndReadsBackTheSame) {
  const menu_item_list_struct* list =
      terms.list({terms.txt(1, u"&File", true, 0,
                            terms.list({terms.txt(11, u"&Open"), &terms.separatorRecord,
                                        terms.txt(12, u"Save", false), terms.txt(13, u"|Wrap", true, 1)})),
                  terms.txt(20, u"Help", true, 2), terms.txt(21, nullptr)});
  std::uint32_t windowMenuPosition = 0;
  const platform::menuHandle menu = buildNativeMenu(list, false, &windowMenuPosition);
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(windowMenuPosition, 1u);
  const platform::menuHandle file = ui.subMenu(menu, 0);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(ui.menuState(file, 1), 0x800);      // the separator
  EXPECT_EQ(ui.menuState(file, 2), 0x1);        // greyed
  EXPECT_EQ(ui.menuState(file, 3), 0x20 | 0x8); // a new column, checked
  int skipped = -1;
  // The item without text is built as a blank, which reads back as the empty text.
  EXPECT_EQ(describe(xZBL_Create_MENU_list(static_cast<long>(menu), 0, &skipped)),
            "1:&File{11:&Open - 12:Save:off 13:|Wrap:on} 20:Help 21:");
  EXPECT_EQ(skipped, 0);
  ui.destroyMenu(menu);
  EXPECT_EQ(ui.menus().liveMenus(), 0u);
  // No item marked for the window menu, or only the first: it goes at the end.
  buildNativeMenu(terms.list({terms.txt(1, u"a", true, 2), terms.txt(2, u"b")}), false, &windowMenuPosition);
  EXPECT_EQ(windowMenuPosition, 2u);
}

TEST_F(MenuExports, APopUpMenuPostsTheChosenCommand) {
  const menu_item_list_struct* list =
      terms.list({terms.txt(9060, u"&Undo"), &terms.separatorRecord,
                  terms.txt(1, u"More", true, 0, terms.list({terms.txt(9070, u"Deep")})),
                  terms.txt(9061, u"Paste", false), &terms.menubreakRecord, terms.txt(9062, u"Next")});
  const menu_struct menu{2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(list))};
  const pnt_struct point{5, 7};
  struct row {
    int alignment;
    std::int32_t answer;
    std::uint32_t flags;
    std::vector<std::uint32_t> posted;
  };
  for (const row& r : std::vector<row>{{0, 9070, 0x102, {9070}},
                                       {1, 9061, 0x106, {}}, // greyed: cannot be chosen
                                       {5, 0, 0x10A, {}},
                                       {0, 9062, 0x102, {9062}}}) {
    ui.system().popupMenuAnswer = r.answer;
    EXPECT_EQ(menuPopUp(window, &menu, &point, r.alignment), r.posted.empty() ? 0 : 1);
    const platform::headlessUi::shownPopup& shown = ui.popupsShown().back();
    EXPECT_EQ(shown.flags, r.flags);
    EXPECT_EQ(shown.at.x, 35); // the window's client point on the screen
    EXPECT_EQ(shown.at.y, 47);
    EXPECT_EQ(shown.owner, static_cast<platform::windowHandle>(window));
    EXPECT_EQ(postedCommands(), r.posted) << r.answer;
    EXPECT_EQ(ui.menus().liveMenus(), 0u);
  }
  const auto& items = ui.popupsShown().back().items;
  ASSERT_EQ(items.size(), 5u); // the break is no item of its own
  EXPECT_EQ(items[0].text, u"&Undo");
  EXPECT_EQ(items[1].state, 0x800u);
  EXPECT_EQ(items[3].state, 0x1u);
  EXPECT_EQ(items[4].state, 0x20u); // the next item starts a new column
  EXPECT_EQ(items[4].id, 9062);
  // menu_PopUp is menuPopUp without its answer.
  ui.system().popupMenuAnswer = 9060;
  menu_PopUp(window, &menu, &point, 0);
  EXPECT_EQ(postedCommands(), std::vector<std::uint32_t>{9060});
}

TEST_F(MenuExports, BadPopUpMenusAreRefusedAndLeaveNoMenu) {
  const pnt_struct point{0, 0};
  const menu_struct none{3, 0}, zero{0, 0};
  const menu_struct empty{2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(terms.list({})))};
  const menu_ownerdraw_item drawn{menuItemFunctor::ownerdraw,       7, 0, 1, 0,
                                  terms.list({terms.txt(8, u"x")}), 0};
  const menu_item_list_struct* withDrawn =
      terms.list({terms.txt(6, u"a"), terms.txt(1, u"b", true, 0, terms.list({&drawn}))});
  const menu_struct drawnMenu{2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(withDrawn))};
  struct row {
    long target;
    const menu_struct* menu;
    int code;
    std::u16string text;
  };
  // None of these depends on argument validation.
  xgi_ArgValidation(1);
  for (const row& r : std::vector<row>{{0x7777, &none, 6000, u"menu_PopUp: Window handle is invalid"},
                                       {window, &none, 6004, u"menuPopUp: Cannot set no menu"},
                                       {window, &zero, 6004, u"menuPopUp: Cannot set no menu"},
                                       {window, &empty, 6003, u"menuPopUp: menu item list cannot be empty"},
                                       {window, &drawnMenu, 6404, u"Ownerdraw item is not supported here"}}) {
    const raisedError e = raisedBy([&] { menuPopUp(r.target, r.menu, &point, 0); });
    EXPECT_EQ(e.code, r.code) << std::string(r.text.begin(), r.text.end());
    EXPECT_EQ(e.text, r.text);
  }
  EXPECT_EQ(ui.menus().liveMenus(), 0u);
  EXPECT_TRUE(ui.popupsShown().empty());
}

TEST_F(MenuExports, AWindowsMenuBarByCommandAndByText) {
  const std::uint32_t controlS[] = {2, 'S', 2};
  // The first entry has no text: the list leaves it out, the native bar keeps it at position 0.
  const menu_item_list_struct* list =
      terms.list({terms.txt(30, u""),
                  terms.txt(1, u"&File", true, 0,
                            terms.list({terms.txt(11, u"&Open"),
                                        terms.txt(12, u"Save\tCtrl+S", true, 0, nullptr, controlS)})),
                  terms.txt(20, u"Help")});
  const menu_struct bar{2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(list))};
  // A top-level window on the screen shows the bar it was made with.
  const rect_struct rect{0, 0, 100, 100};
  const long window = win_Create(1, &rect, u"with menu", &bar, 0, nullptr, nullptr, 0);
  const auto menu = static_cast<platform::menuHandle>(menu_GetNativeHandle(window));
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(ui.windowMenu(static_cast<platform::windowHandle>(window)), menu);
  EXPECT_EQ(describe(dynamicMenuItems(menu_Get(window))), "1:&File{11:&Open 12:Save\tCtrl+S} 20:Help");

  menu_Check_1(window, u"open", 2); // "&" and case do not count
  menu_Check_0(window, 12, 2);
  menu_Enable_1(window, u"HELP", 1);
  menu_SetText_1(window, u"Save\tCtrl+S", u"Save &as"); // a command item keeps its id and state
  menu_SetText_1(window, u"file", u"&Document");        // a pop-up keeps its sub-menu
  EXPECT_EQ(describe(dynamicMenuItems(menu_Get(window))),
            "1:&Document{11:&Open:on 12:Save &as:on} 20:Help:off");
  EXPECT_EQ(ui.menuState(menu, 2), 0x1); // Help, at its native position
  menu_SetText_0(window, 11, u"Open &file");
  menu_Enable_0(window, 11, 1);
  EXPECT_EQ(describe(dynamicMenuItems(menu_Get(window))),
            "1:&Document{11:Open &file:off 12:Save &as:on} 20:Help:off");
  const raisedError missing = raisedBy([&] { menu_Check_1(window, u"Save", 2); }); // the tab is part of it
  EXPECT_EQ(missing.code, 6403);
  EXPECT_EQ(missing.text, u"menu_Check: menu item is not found");

  // A new sub-menu for the item with a text; the one it replaces goes.
  const std::size_t menusBefore = ui.menus().liveMenus();
  menu_ChangeSubMenu(window, u"document", terms.list({terms.txt(13, u"Close")}));
  EXPECT_EQ(describe(dynamicMenuItems(menu_Get(window))), "1:&Document{13:Close} 20:Help:off");
  EXPECT_EQ(ui.menus().liveMenus(), menusBefore);

  // Each new bar replaces the old one and adds its accelerators to the library's table.
  menu_Set(window, &bar);
  EXPECT_EQ(ui.menus().liveMenus(), menusBefore);
  EXPECT_NE(static_cast<platform::menuHandle>(menu_GetNativeHandle(window)), menu);
  int keys = 0;
  for (const _accel_list* cell = getAccelerators(); cell->tag == 1; cell = cell->next) {
    EXPECT_EQ(cell->value->command, 12u);
    ++keys;
  }
  EXPECT_EQ(keys, 2);
  menu_Update(window);
  EXPECT_EQ(ui.log().back(), "drawmenubar " + hexOf(window));
  // The window's bar goes with it.
  win_Destroy(window);
  EXPECT_EQ(ui.menus().liveMenus(), 0u);
}

TEST_F(MenuExports, AMenuBarThatCannotBeBuiltWholeIsNotInstalled) {
  // Four items to add: "a", then "c" and "d" into the pop-up, then the pop-up "b" into the bar.
  const menu_item_list_struct* items =
      terms.list({terms.txt(1, u"a"),
                  terms.txt(2, u"b", true, 0, terms.list({terms.txt(3, u"c"), terms.txt(4, u"d")}))});
  const menu_struct bar{2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(items))};
  const rect_struct rect{0, 0, 100, 100};
  const long window = win_Create(1, &rect, u"with menu", &bar, 0, nullptr, nullptr, 0);
  const long shown = menu_GetNativeHandle(window);
  ASSERT_NE(shown, 0);
  const std::size_t menus = ui.menus().liveMenus();
  for (const std::size_t allowed : {0u, 1u, 2u, 3u}) { // each item in turn is the one refused
    ui.menuItemsAllowed = allowed;
    EXPECT_EQ(raisedBy([&] { menu_Set(window, &bar); }).text, u"menu_Set: Cannot create menu") << allowed;
    EXPECT_EQ(menu_GetNativeHandle(window), shown) << allowed;
    EXPECT_EQ(ui.windowMenu(static_cast<platform::windowHandle>(window)),
              static_cast<platform::menuHandle>(shown));
    EXPECT_EQ(ui.menus().liveMenus(), menus) << "nothing half built is left, " << allowed;
  }
  ui.menuItemsAllowed = SIZE_MAX;
}

TEST_F(MenuExports, MenuOperationsRefuseWindowsWithoutAMenuBar) {
  const rect_struct rect{0, 0, 10, 10};
  const menu_struct noMenu{3, 0};
  const long child = win_Create(2, &rect, u"c", &noMenu, window, nullptr, nullptr, 0);
  const menu_struct bar{
      2, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(terms.list({terms.txt(5, u"a")})))};
  struct row {
    std::function<void()> call;
    int code;
    std::u16string text;
  };
  const long withMenu = win_Create(1, &rect, u"m", &bar, 0, nullptr, nullptr, 0);
  const menu_struct resource{1, 300};
  for (const row& r : std::vector<row>{
           {[&] { menu_Check_0(window, 5, 2); }, 6402, u"menu_Check: Window has no menu"},
           {[&] { menu_Enable_1(window, u"a", 2); }, 6402, u"menu_Enable: Window has no menu"},
           {[&] { menu_Get(window); }, 6402, u"menu_Get: Window has no menu"},
           {[&] { menu_Set(window, &bar); }, 6402, u"menu_Set: Window has no menu"},
           {[&] { menu_Set(child, &bar); }, 6001, u"menu_Set: Unsupported window type"},
           {[&] { menu_Set(withMenu, &noMenu); }, 6004, u"menu_Set: Cannot set no menu"},
           // A missing menu resource: the loader's own refusal while validation is on.
           {[&] { menu_Set(withMenu, &resource); }, 6053, u"Cannot load menu"},
           {[&] { win_Create(1, &rect, u"r", &resource, 0, nullptr, nullptr, 0); }, 6053,
            u"Cannot load menu"},
       }) {
    const raisedError e = raisedBy(r.call);
    EXPECT_EQ(e.code, r.code);
    EXPECT_EQ(e.text, r.text);
  }
  xgi_ArgValidation(1);
  EXPECT_EQ(raisedBy([&] { menu_Set(withMenu, &resource); }).text, u"menu_Set: Cannot create menu");
  EXPECT_EQ(raisedBy([&] { win_Create(1, &rect, u"r", &resource, 0, nullptr, nullptr, 0); }).text,
            u"Cannot find menu");
  xgi_ArgValidation(2);
  menu_ChangeSubMenu(window, u"a", terms.list({terms.txt(6, u"b")})); // no menu: nothing, no error
  EXPECT_EQ(ui.menus().liveMenus(), 1u);                              // the bar of withMenu alone
}

} // namespace
} // namespace cvx::gui::test
