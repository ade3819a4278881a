// The headless window manager: creation and destruction order, the queue and timers on the
// virtual clock, focus, standard controls' state, and dialogs built from classic templates
// (bytes written by hand), including templates it must refuse.
#include "platform/windowing/headlessUi.h"

#include <gtest/gtest.h>

namespace cvx::platform {
namespace {

using bytes = std::vector<std::uint8_t>;

// A modeless dialog "Ab" at (-4, 2) of 100 x 40 units with an edit (id 100) and an auto check
// box (id 7).
const bytes twoControlDialog{0x00, 0x00, 0xC0, 0x90, 0, 0, 0, 0, 0x02, 0x00, 0xFC, 0xFF, 0x02, 0x00, 0x64,
                             0x00, 0x28, 0x00, 0, 0, 0, 0, 0x41, 0x00, 0x62, 0x00, 0x00, 0x00,
                             // edit
                             0x00, 0x00, 0x81, 0x54, 0, 0, 0, 0, 0x05, 0x00, 0x05, 0x00, 0x28, 0x00, 0x0C,
                             0x00, 0x64, 0x00, 0xFF, 0xFF, 0x81, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00,
                             // check box "c"
                             0x03, 0x00, 0x01, 0x54, 0, 0, 0, 0, 0x05, 0x00, 0x14, 0x00, 0x28, 0x00, 0x0A,
                             0x00, 0x07, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0x63, 0x00, 0x00, 0x00, 0x00, 0x00};

struct recorder {
  std::vector<std::string> calls;
  windowProcedure procedure(headlessUi& ui, std::string name) {
    return [this, &ui, name](windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
      calls.push_back(name + " " + std::to_string(m) + " " + std::to_string(wp) + " " + std::to_string(lp));
      return ui.defaultProcedure(w, m, wp, lp);
    };
  }
};

TEST(HeadlessUi, DialogsFromTemplatesGetOneChildPerItem) {
  headlessUi ui;
  recorder r;
  const windowHandle dialog = ui.createDialog(twoControlDialog, 0, r.procedure(ui, "dlg"), 55);
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(ui.className(dialog), u"#32770");
  EXPECT_EQ(ui.windowText(dialog), u"Ab");
  const nativeRect d = ui.windowRect(dialog);
  EXPECT_EQ(d.left, -8); // units to pixels with 8 x 16
  EXPECT_EQ(d.top, 4);
  EXPECT_EQ(d.right, 192);
  EXPECT_EQ(d.bottom, 84);
  const windowHandle edit = ui.childWithId(dialog, 100);
  const windowHandle check = ui.childWithId(dialog, 7);
  ASSERT_NE(edit, 0u);
  ASSERT_NE(check, 0u);
  EXPECT_EQ(ui.className(edit), u"EDIT");
  EXPECT_EQ(ui.style(edit), 0x54810000u);
  EXPECT_EQ(ui.windowText(edit), u"x");
  EXPECT_EQ(ui.className(check), u"BUTTON");
  EXPECT_EQ(ui.windowRect(check).bottom, (20 + 10) * 16 / 8);
  // The dialog procedure first hears of WM_INITDIALOG, once the children exist, with the first
  // child and the parameter.
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0], "dlg 272 " + std::to_string(edit) + " 55");

  r.calls.clear();
  ui.setWindowText(edit, u"abc");
  ui.send(check, 0xF5, 0, 0); // click
  EXPECT_EQ(ui.send(check, 0xF0, 0, 0), 1);
  ui.send(check, 0xF5, 0, 0);
  EXPECT_EQ(ui.send(check, 0xF0, 0, 0), 0);
  ASSERT_EQ(r.calls.size(), 3u);
  EXPECT_EQ(r.calls[0], "dlg 273 " + std::to_string(0x03000064) + " " + std::to_string(edit)); // EN_CHANGE
  EXPECT_EQ(r.calls[1], "dlg 273 7 " + std::to_string(check));                                 // BN_CLICKED

  r.calls.clear();
  ui.send(dialog, 16, 0, 0); // WM_CLOSE, default processing destroys
  EXPECT_FALSE(ui.isWindow(dialog));
  EXPECT_FALSE(ui.isWindow(edit));
  EXPECT_EQ(r.calls.back(), "dlg 2 0 0");
}

TEST(HeadlessUi, RefusesTemplatesItCannotRead) {
  bytes lying = twoControlDialog;
  lying[8] = 3;
  bytes extended = twoControlDialog;
  extended[0] = 1, extended[1] = 0, extended[2] = 0xFF, extended[3] = 0xFF;
  bytes unknownClass = twoControlDialog;
  unknownClass[46] = 0x41; // the edit's class becomes the name "A", which no one registered
  unknownClass[47] = 0x00;
  unknownClass[48] = 0x00;
  unknownClass[49] = 0x00;
  for (const bytes& b :
       {lying, extended, bytes(twoControlDialog.begin(), twoControlDialog.begin() + 30), bytes{}}) {
    headlessUi ui;
    recorder r;
    EXPECT_EQ(ui.createDialog(b, 0, r.procedure(ui, "dlg"), 0), 0u);
    // Nothing is left behind, and the dialog never heard of initialisation.
    for (const auto& call : r.calls) EXPECT_NE(call.rfind("dlg 272", 0), 0u);
  }
}

TEST(HeadlessUi, DestroyOrderQueueTimersAndFocus) {
  headlessUi ui;
  recorder r;
  ASSERT_TRUE(ui.registerClass(u"ZBLChild32", 8, r.procedure(ui, "child")));
  EXPECT_FALSE(ui.registerClass(u"zblchild32", 8, nullptr));
  EXPECT_FALSE(ui.registerClass(u"button", 8, nullptr));
  const windowHandle top = ui.createWindow({u"ZBLChild32", u"top", 0x10000000, 0, {}, 0, 0, 77});
  windowCreation childCreation{u"ZBLChild32", u"c", 0x50000000, 0, {}, top, 3, 0};
  const windowHandle child = ui.createWindow(childCreation);
  ASSERT_NE(child, 0u);
  EXPECT_EQ(r.calls[0], "child 1 0 77");
  EXPECT_EQ(ui.createWindow({u"nothing", u"", 0, 0, {}, 0, 0, 0}), 0u);

  ui.post(top, 0xC00F, 1, 2);
  EXPECT_EQ(ui.setTimer(child, 900, 50), 900u);
  ui.advanceClock(120); // two ticks
  std::vector<std::uint32_t> seen;
  for (nativeMessage m; ui.nextMessage(m);) seen.push_back(m.message);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0xC00F, 275, 275}));
  EXPECT_TRUE(ui.killTimer(child, 900));
  EXPECT_FALSE(ui.killTimer(child, 900));

  ui.setFocus(child);
  ui.setFocus(top);
  EXPECT_EQ(ui.focus(), top);

  r.calls.clear();
  EXPECT_TRUE(ui.destroyWindow(top));
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0], "child 2 0 0");
  EXPECT_FALSE(ui.isWindow(child));
  EXPECT_EQ(ui.focus(), 0u);
  EXPECT_FALSE(ui.destroyWindow(top));
  EXPECT_EQ(ui.send(top, 16, 0, 0), 0);

  const std::size_t lines = ui.log().size();
  ui.keepLog(false);
  ui.createWindow({u"ZBLChild32", u"quiet", 0, 0, {}, 0, 0, 0});
  EXPECT_EQ(ui.log().size(), lines);
}

// A menu from a standard template (bytes by hand): a pop-up "F" holding a grey item and a
// separator, then a checked item after a break. States by position as the native call gives them.
TEST(HeadlessUi, MenusFromTemplatesAnswerByPosition) {
  headlessUi ui;
  const bytes menuTemplate{0,    0, 0,   0,                        // header
                           0x10, 0, 'F', 0, 0,   0,                // pop-up "F"
                           0x01, 0, 11,  0, 'a', 0, 0,   0,        //   grey "a", id 11
                           0x80, 0, 0,   0, 0,   0,                //   separator, last
                           0xA8, 0, 12,  0, 'b', 0, 'c', 0, 0, 0}; // checked "bc" after a break, last
  const menuHandle menu = ui.loadMenuIndirect(menuTemplate);
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(ui.menuItemCount(menu), 2);
  EXPECT_EQ(ui.menuState(menu, 0), 0x210); // two items, MF_POPUP
  EXPECT_EQ(ui.menuItemId(menu, 0), -1);
  const menuHandle popup = ui.subMenu(menu, 0);
  EXPECT_EQ(ui.menuState(popup, 0), 0x1);
  EXPECT_EQ(ui.menuItemId(popup, 0), 11);
  EXPECT_EQ(ui.menuState(popup, 1), 0x800);
  EXPECT_EQ(ui.menuState(menu, 1), 0x28);
  EXPECT_EQ(ui.menuState(menu, 2), -1);
  EXPECT_EQ(ui.subMenu(menu, 1), 0u);
  std::u16string text;
  EXPECT_EQ(ui.menuItemText(menu, 1, text, 2), 1); // room for one unit and the terminator
  EXPECT_EQ(text, u"b");
  EXPECT_EQ(ui.menuItemText(menu, 1, text, 250), 2);
  EXPECT_EQ(ui.menuItemText(menu, 5, text, 250), 0);
  EXPECT_TRUE(ui.destroyMenu(menu));
  EXPECT_EQ(ui.menuItemCount(popup), -1); // destroyed with its parent
  EXPECT_EQ(ui.menus().liveMenus(), 0u);

  // Refused: the extended form, every cut of the template, nesting beyond the deepest level.
  bytes extended = menuTemplate;
  extended[0] = 1;
  EXPECT_EQ(ui.loadMenuIndirect(extended), 0u);
  for (std::size_t cut = 0; cut < menuTemplate.size(); ++cut)
    EXPECT_EQ(ui.loadMenuIndirect(bytes(menuTemplate.begin(), menuTemplate.begin() + static_cast<long>(cut))),
              0u)
        << cut;
  bytes deep{0, 0, 0, 0};
  for (std::size_t level = 0; level <= headlessMenus::deepestLevel; ++level)
    deep.insert(deep.end(), {0x90, 0, 0, 0});
  EXPECT_EQ(ui.loadMenuIndirect(deep), 0u);
  EXPECT_EQ(ui.menus().liveMenus(), 0u); // nothing is left of refused templates
}

// Cursors keep their planes; destroying the one shown leaves none shown.
TEST(HeadlessUi, CursorsFromPlanes) {
  headlessUi ui;
  const bytes plane(4 * 32, 0xAA), shortPlane(4 * 31, 0);
  EXPECT_EQ(ui.createCursor(0, 1, 2, 32, 32, plane, shortPlane), 0u);
  const cursorHandle cursor = ui.createCursor(7, 1, 2, 32, 32, plane, plane);
  ASSERT_NE(cursor, 0u);
  EXPECT_EQ(ui.setCursor(cursor), 0u);
  EXPECT_EQ(ui.cursors().shown(), cursor);
  EXPECT_EQ(ui.cursors().find(cursor)->instance, 7u);
  EXPECT_TRUE(ui.destroyCursor(cursor));
  EXPECT_EQ(ui.cursors().shown(), 0u);
  EXPECT_FALSE(ui.destroyCursor(cursor));
}

} // namespace
} // namespace cvx::platform

namespace cvx::platform {
namespace {

TEST(HeadlessUi, UpdateRegionsComeBackAsOnePaintPerInvalidation) {
  headlessUi ui;
  int paints = 0;
  ui.registerClass(u"lazy", 0, [&](windowHandle, std::uint32_t m, std::uint32_t, std::uint32_t) {
    if (m == 15) ++paints; // never begins a paint: its region stays invalid
    return 0;
  });
  const windowHandle w = ui.createWindow({u"lazy", u"", 0, 0, {0, 0, 50, 40}, 0, 0, 0});
  const nativeRect corner{40, 30, 60, 60}, hole{0, 0, 10, 10};
  ui.invalidate(w, &corner, true);
  ui.invalidate(w, &hole, false);
  ui.validate(w, &hole);
  nativeRect r;
  ASSERT_TRUE(ui.updateRect(w, r));
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
            (std::vector<int>{40, 30, 50, 40})); // clipped
  nativeMessage m;
  while (ui.nextMessage(m)) ui.dispatch(m);
  EXPECT_EQ(paints, 1); // asked once, although the region is still there
  EXPECT_TRUE(ui.updateRect(w, r));
  ui.invalidate(w, nullptr, false);
  while (ui.nextMessage(m)) ui.dispatch(m);
  EXPECT_EQ(paints, 2);
  bool erase = false;
  ui.beginPaint(w, erase);
  ui.endPaint(w);
  EXPECT_FALSE(ui.updateRect(w, r));
  EXPECT_TRUE(erase); // the class has no erasing of its own
}

TEST(HeadlessUi, ShowingEnablingAndVisibilityThroughParents) {
  headlessUi ui;
  ui.registerClass(u"plain", 0, [&](windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
    return ui.defaultProcedure(w, m, wp, lp);
  });
  const windowHandle outer = ui.createWindow({u"plain", u"", 0x10000000u, 0, {}, 0, 0, 0});
  const windowHandle inner = ui.createWindow({u"plain", u"", 0x50000000u, 0, {}, outer, 1, 0});
  EXPECT_TRUE(ui.isVisible(inner));
  EXPECT_TRUE(ui.showWindow(outer, 0)); // was visible
  EXPECT_FALSE(ui.isVisible(inner));    // its parent is hidden
  ui.showWindow(outer, 3);
  EXPECT_EQ(ui.style(outer) & 0x31000000u, 0x11000000u); // visible and maximised
  ui.showWindow(outer, 2);
  EXPECT_EQ(ui.style(outer) & 0x31000000u, 0x30000000u); // minimised
  ui.setFocus(inner);
  EXPECT_FALSE(ui.enableWindow(inner, false));
  EXPECT_FALSE(ui.isEnabled(inner));
  EXPECT_EQ(ui.focus(), 0u); // a disabled window keeps no focus
}

} // namespace
} // namespace cvx::platform
