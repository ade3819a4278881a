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

// Waiting on an empty queue takes the next due tick of the running timers, moving the clock to
// it; without a timer nothing can come and the wait gives false at once. A queued message comes
// before any tick.
TEST(HeadlessUi, WaitingMovesTheClockToTheNextTick) {
  headlessUi ui;
  recorder r;
  ASSERT_TRUE(ui.registerClass(u"ZBLChild32", 8, r.procedure(ui, "child")));
  const windowHandle top = ui.createWindow({u"ZBLChild32", u"top", 0x10000000, 0, {}, 0, 0, 0});
  nativeMessage m;
  EXPECT_FALSE(ui.waitMessage(m));
  ui.setTimer(top, 1, 20);
  ui.setTimer(top, 2, 50);
  ui.post(top, 0xC00F, 0, 0);
  std::vector<std::uint32_t> seen;
  for (int n = 0; n < 5 && ui.waitMessage(m); ++n) seen.push_back(m.message == 275 ? m.wParam : m.message);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0xC00F, 1, 1, 2, 1})); // ticks at 20, 40, 50, 60
  ui.killTimer(top, 1);
  ui.killTimer(top, 2);
  EXPECT_FALSE(ui.waitMessage(m));
  ui.destroyWindow(top);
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

// A child tells every ancestor up the chain of child windows of its creation and, before its
// WM_DESTROY, of its destruction (code, id, itself); WS_EX_NOPARENTNOTIFY and dialog controls tell
// nobody. The top-level windows are listed in creation order.
TEST(HeadlessUi, ParentNotificationsAndTopLevelWindows) {
  headlessUi ui;
  recorder r;
  ASSERT_TRUE(ui.registerClass(u"frame", 8, r.procedure(ui, "frame")));
  const windowHandle top = ui.createWindow({u"frame", u"", 0x10000000, 0, {}, 0, 0, 0});
  const windowHandle middle = ui.createWindow({u"frame", u"", 0x40000000, 0, {}, top, 4, 0});
  r.calls.clear();
  const windowHandle inner = ui.createWindow({u"frame", u"", 0x40000000, 0, {}, middle, 9, 0});
  const windowHandle quiet = ui.createWindow({u"frame", u"", 0x40000000, 0x4, {}, middle, 5, 0});
  const std::string told = std::to_string(1 | 9 << 16) + " " + std::to_string(inner);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"frame 1 0 0", "frame 528 " + told, "frame 528 " + told,
                                               "frame 1 0 0"}));
  r.calls.clear();
  ui.destroyWindow(inner);
  ui.destroyWindow(quiet);
  const std::string gone = std::to_string(2 | 9 << 16) + " " + std::to_string(inner);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"frame 528 " + gone, "frame 528 " + gone, "frame 2 0 0",
                                               "frame 2 0 0"}));
  r.calls.clear();
  ASSERT_NE(ui.createDialog(twoControlDialog, 0, r.procedure(ui, "dlg"), 0), 0u);
  for (const std::string& call : r.calls) EXPECT_EQ(call.find("528"), std::string::npos) << call;
  const std::vector<windowHandle> tops = ui.topLevelWindows();
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_EQ(tops[0], top);
}

// Key presses that give characters post them behind the key (letters by Shift and Control).
TEST(HeadlessUi, TranslatedKeysPostTheirCharacters) {
  headlessUi ui;
  ASSERT_TRUE(ui.registerClass(u"frame", 8, nullptr));
  const windowHandle window = ui.createWindow({u"frame", u"", 0, 0, {}, 0, 0, 0});
  struct row {
    std::uint32_t message, key;
    std::int32_t held;      // 0: none
    std::int32_t character; // -1: nothing posted
  };
  const row rows[] = {{256, 'Q', 0, 'q'}, {256, 'Q', 0x10, 'Q'}, {256, 'Q', 0x11, 17}, {256, '4', 0, '4'},
                      {256, ' ', 0, ' '}, {256, 8, 0, 8},        {256, 27, 0, 27},     {256, 0x25, 0, -1},
                      {256, 0x70, 0, -1}, {257, 'Q', 0, -1},     {258, 'q', 0, -1}};
  for (const row& r : rows) {
    ui.system().keysHeld.clear();
    if (r.held) ui.system().keysHeld.insert(r.held);
    EXPECT_EQ(ui.translateMessage({window, r.message, r.key, 7}), r.character >= 0) << r.key;
    nativeMessage m;
    if (r.character < 0) {
      EXPECT_FALSE(ui.nextMessage(m));
      continue;
    }
    ASSERT_TRUE(ui.nextMessage(m));
    EXPECT_EQ(m.window, window);
    EXPECT_EQ(m.message, 258u);
    EXPECT_EQ(m.wParam, static_cast<std::uint32_t>(r.character)) << r.key;
    EXPECT_EQ(m.lParam, 7u);
  }
}

// The MDI client: documents become active as they are made, hear of activation changes (wParam
// the one deactivated, lParam the one activated), hand over to another when the active one is
// destroyed, change the frame's menu, and the keyboard's document commands act on the active one.
TEST(HeadlessUi, MdiClientsKeepTheirDocuments) {
  headlessUi ui;
  recorder r;
  ASSERT_TRUE(ui.registerClass(u"frame", 8, r.procedure(ui, "frame")));
  ASSERT_TRUE(
      ui.registerClass(u"doc", 8, [&](windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        if (m == 0x222) r.calls.push_back("activate " + std::to_string(wp) + " " + std::to_string(lp));
        return ui.documentDefaultProcedure(w, m, wp, lp);
      }));
  const windowHandle frame = ui.createWindow({u"frame", u"", 0x10000000, 0, {0, 0, 300, 200}, 0, 0, 0});
  const menuHandle windowMenu = ui.createMenu(true), frameMenu = ui.createMenu(false);
  const windowHandle client = ui.createMdiClient(frame, {0, 0, 300, 200}, 0x56300001, windowMenu, 9300);
  ASSERT_NE(client, 0u);
  EXPECT_EQ(ui.className(client), u"MDICLIENT");
  EXPECT_EQ(ui.mdiWindowMenu(client), windowMenu);
  r.calls.clear();
  const windowHandle first = ui.createMdiDocument(client, {u"doc", u"a", 0, 0, {}, 0, 0, 0});
  const windowHandle second = ui.createMdiDocument(client, {u"doc", u"b", 0, 0, {}, 0, 0, 0});
  EXPECT_EQ(ui.parent(first), client);
  EXPECT_EQ(ui.controlId(second), 9301u);
  EXPECT_EQ(ui.extendedStyle(first) & 0x40, 0x40u);
  EXPECT_EQ(static_cast<windowHandle>(ui.send(client, 0x229, 0, 0)), second);
  EXPECT_EQ(ui.focus(), second);
  std::vector<std::string> activations;
  for (const std::string& call : r.calls)
    if (call.rfind("activate", 0) == 0) activations.push_back(call);
  const std::string a = std::to_string(first), b = std::to_string(second);
  EXPECT_EQ(activations, (std::vector<std::string>{"activate 0 " + a, "activate " + a + " " + b,
                                                   "activate " + a + " " + b}));
  ui.send(client, 0x224, second, 0); // next
  EXPECT_EQ(static_cast<windowHandle>(ui.send(client, 0x229, 0, 0)), first);
  ui.frameDefaultProcedure(frame, client, 273, 9301, 0); // chosen in the window menu
  EXPECT_EQ(static_cast<windowHandle>(ui.send(client, 0x229, 0, 0)), second);
  EXPECT_EQ(ui.send(client, 0x230, frameMenu, 0), 0);
  EXPECT_EQ(ui.windowMenu(frame), frameMenu);
  EXPECT_EQ(ui.mdiWindowMenu(client), windowMenu);

  ui.system().keysHeld.insert(0x11);
  EXPECT_FALSE(ui.translateMdiAccelerator(client, {second, 256, 'A', 0}));
  EXPECT_TRUE(ui.translateMdiAccelerator(client, {second, 256, 0x75, 0})); // Ctrl+F6
  EXPECT_EQ(static_cast<windowHandle>(ui.send(client, 0x229, 0, 0)), first);
  EXPECT_TRUE(ui.translateMdiAccelerator(client, {first, 256, 0x73, 0})); // Ctrl+F4 closes it
  EXPECT_FALSE(ui.isWindow(first));
  EXPECT_EQ(static_cast<windowHandle>(ui.send(client, 0x229, 0, 0)), second);
  ui.send(client, 0x221, second, 0);
  EXPECT_FALSE(ui.isWindow(second));
  EXPECT_EQ(ui.send(client, 0x229, 0, 0), 0);
  EXPECT_FALSE(ui.translateMdiAccelerator(client, {client, 256, 0x73, 0}));
  EXPECT_EQ(ui.createMdiDocument(frame, {u"doc", u"", 0, 0, {}, 0, 0, 0}), 0u); // no client
}

// Owners: a window without WS_CHILD made with a parent is owned by it, a child is not. A minimised
// document gets an icon title below the client, owned by the document, hidden while the document
// is restored and destroyed with it.
TEST(HeadlessUi, OwnedPopUpsAndIconTitles) {
  headlessUi ui;
  ASSERT_TRUE(ui.registerClass(u"w", 8, nullptr));
  ASSERT_TRUE(
      ui.registerClass(u"doc", 8, [&](windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        return ui.documentDefaultProcedure(w, m, wp, lp);
      }));
  const windowHandle frame = ui.createWindow({u"w", u"", 0x10000000, 0, {0, 0, 300, 200}, 0, 0, 0});
  const windowHandle popup = ui.createWindow({u"w", u"", 0x80000000, 0, {}, frame, 0, 0});
  const windowHandle child = ui.createWindow({u"w", u"", 0x40000000, 0, {}, frame, 0, 0});
  EXPECT_EQ(ui.owner(popup), frame);
  EXPECT_EQ(ui.owner(child), 0u);
  EXPECT_EQ(ui.owner(frame), 0u);
  EXPECT_EQ(ui.owner(0x999), 0u);

  const windowHandle client = ui.createMdiClient(frame, {0, 0, 300, 200}, 0x56300001, 0, 9300);
  const windowHandle document = ui.createMdiDocument(client, {u"doc", u"a", 0, 0, {}, 0, 0, 0});
  const auto titles = [&] {
    std::vector<windowHandle> found;
    for (windowHandle w : ui.descendants(client))
      if (ui.owner(w) == document) found.push_back(w);
    return found;
  };
  ui.showWindow(document, 1);
  EXPECT_TRUE(titles().empty());
  ui.showWindow(document, 2);
  ASSERT_EQ(titles().size(), 1u);
  const windowHandle title = titles()[0];
  EXPECT_EQ(ui.className(title), u"#32772");
  EXPECT_EQ(ui.parent(title), client);
  EXPECT_EQ(ui.windowText(title), u"a");
  EXPECT_TRUE(ui.isVisible(title));
  ui.send(client, 0x223, document, 0); // restored
  EXPECT_FALSE(ui.isVisible(title));
  ui.showWindow(document, 7);
  EXPECT_EQ(titles(), std::vector<windowHandle>{title}); // made once
  EXPECT_TRUE(ui.isVisible(title));
  EXPECT_EQ(ui.send(client, 0x229, 0, 0), static_cast<std::int32_t>(document)); // never a document
  ui.send(client, 0x221, document, 0);
  EXPECT_FALSE(ui.isWindow(title));
}

// The window menu ends with the client's documents after a separator, numbered in creation order
// with ids from the first document id, the active one checked; picking one activates it. The list
// follows titles, activation, destruction (ids close up) and a new window menu, shows nine
// documents at most and goes with the client.
TEST(HeadlessUi, MdiWindowMenusListTheDocuments) {
  headlessUi ui;
  ASSERT_TRUE(ui.registerClass(u"w", 8, nullptr));
  ASSERT_TRUE(
      ui.registerClass(u"doc", 8, [&](windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        return ui.documentDefaultProcedure(w, m, wp, lp);
      }));
  const windowHandle frame = ui.createWindow({u"w", u"", 0x10000000, 0, {0, 0, 300, 200}, 0, 0, 0});
  const menuHandle windowMenu = ui.createMenu(true), other = ui.createMenu(true);
  ASSERT_TRUE(ui.appendMenuItem(windowMenu, 0, 9201, u"&Tile"));
  const windowHandle client = ui.createMdiClient(frame, {0, 0, 300, 200}, 0x56300001, windowMenu, 9300);
  const auto items = [&](menuHandle menu) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < ui.menuItemCount(menu); ++i) {
      const auto position = static_cast<std::uint32_t>(i);
      std::u16string text(64, u'\0');
      text.resize(static_cast<std::size_t>(ui.menuItemText(menu, position, text, 64)));
      const std::int32_t state = ui.menuState(menu, position);
      out.push_back((state & 0x800) ? "-"
                                    : std::to_string(ui.menuItemId(menu, position)) +
                                          ((state & 8) ? "* " : " ") + std::string(text.begin(), text.end()));
    }
    return out;
  };
  using texts = std::vector<std::string>;
  EXPECT_EQ(items(windowMenu), texts{"9201 &Tile"});
  const windowHandle a = ui.createMdiDocument(client, {u"doc", u"a", 0, 0, {}, 0, 0, 0});
  const windowHandle b = ui.createMdiDocument(client, {u"doc", u"b", 0, 0, {}, 0, 0, 0});
  EXPECT_EQ(items(windowMenu), (texts{"9201 &Tile", "-", "9300 &1 a", "9301* &2 b"}));
  ui.frameDefaultProcedure(frame, client, 273, 9300, 0); // picked in the window menu
  EXPECT_EQ(ui.send(client, 0x229, 0, 0), static_cast<std::int32_t>(a));
  EXPECT_EQ(items(windowMenu), (texts{"9201 &Tile", "-", "9300* &1 a", "9301 &2 b"}));
  ui.setWindowText(b, u"bee");
  EXPECT_EQ(items(windowMenu), (texts{"9201 &Tile", "-", "9300* &1 a", "9301 &2 bee"}));

  ui.send(client, 0x230, 0, other); // a new window menu takes the list
  EXPECT_EQ(items(windowMenu), texts{"9201 &Tile"});
  EXPECT_EQ(items(other), (texts{"9300* &1 a", "9301 &2 bee"}));
  ui.send(client, 0x221, a, 0);
  EXPECT_EQ(items(other), texts{"9300* &1 bee"});
  EXPECT_EQ(ui.controlId(b), 9300u);
  ui.frameDefaultProcedure(frame, client, 273, 9301, 0); // no such document any more
  EXPECT_EQ(ui.send(client, 0x229, 0, 0), static_cast<std::int32_t>(b));

  for (int i = 0; i < 9; ++i) ui.createMdiDocument(client, {u"doc", u"d", 0, 0, {}, 0, 0, 0});
  const texts ten = items(other);
  ASSERT_EQ(ten.size(), 9u);
  EXPECT_EQ(ten.front(), "9300 &1 bee");
  EXPECT_EQ(ten.back(), "9308 &9 d");
  ui.destroyWindow(client);
  EXPECT_EQ(ui.menuItemCount(other), 0);
}

// A window's system menu is made once, holds the system's commands and goes with the window.
TEST(HeadlessUi, SystemMenus) {
  headlessUi ui;
  ASSERT_TRUE(ui.registerClass(u"frame", 8, nullptr));
  const windowHandle window = ui.createWindow({u"frame", u"", 0, 0, {}, 0, 0, 0});
  const menuHandle menu = ui.systemMenu(window);
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(ui.systemMenu(window), menu);
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 0; i < ui.menuItemCount(menu); ++i)
    ids.push_back(ui.menuItemId(menu, static_cast<std::uint32_t>(i)));
  EXPECT_EQ(ids, (std::vector<std::int32_t>{0xF120, 0xF010, 0xF000, 0xF020, 0xF030, 0, 0xF060}));
  EXPECT_EQ(ui.systemMenu(0x999), 0u);
  ui.destroyWindow(window);
  EXPECT_EQ(ui.menuItemCount(menu), -1);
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
