// What the library's window procedures do besides translating: owner-drawn items (the item's
// context as the drawing target while `e_ownerdraw` is delivered, the size a measure-item handler
// gives), the task window's active child (made by creation and clicks, shown by the task window's
// menu, receiving its menu commands), the pop-up windows' records at the task window's end, and
// the characters of key presses, through the real kernel over the headless services.
#include "cvxgui/windowProcedures.h"

#include "cvxgui/core/events.h"
#include "cvxgui/drawingTarget.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryPalette.h"
#include "cvxgui/libraryState.h"
#include "cvxgui/ownerDrawing.h"
#include "cvxgui/windowRecords.h"
#include "eventRecorder.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessUi.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::gui::test {
namespace {

using platform::windowHandle;

constexpr std::uint32_t wmDrawItem = 43, wmMeasureItem = 44, wmCommand = 273, wmParentNotify = 528,
                        wmLButtonDown = 513, wmKeyDown = 256;

std::vector<std::int32_t> listAt(std::uint32_t address) {
  std::vector<std::int32_t> values;
  for (auto* cell = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(address));
       cell && cell[0] == 1;
       cell = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(cell[2])))
    values.push_back(static_cast<std::int32_t>(cell[1]));
  return values;
}

class WindowProcedures : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    useGraphicsService(&graphics);
    CVX_XGI::xgi_InitNoTaskWindow();
    current = &events;
    const CVX_XGI::rect_struct rect{0, 0, 200, 100};
    const CVX_XGI::menu_struct noMenu{3, 0};
    window = CVX_XGI::win_Create(1, &rect, u"", &noMenu, 0, nullptr, &handler, 0);
    const CVX_XGI::rect_struct buttonRect{0, 0, 50, 20};
    button = CVX_XGI::win_CreateControl(8, &buttonRect, u"b", window, nullptr, 9);
  }
  void TearDown() override {
    current = nullptr;
    useGraphicsService(nullptr);
    headlessLibraryTest::TearDown();
  }
  windowHandle handle(long w) const { return static_cast<windowHandle>(w); }
  // A task window made as xgi_Init makes it, without running the main loop.
  windowHandle taskWindow(platform::menuHandle menu) {
    ui.registerClass(u"ZBLFrame32", 8, &frameProcedure);
    CVX_XGI::wincreate_struct creation{32, handler.code, nullptr, 0, 4, menu, menu ? 0u : 1u, 0x10CF0000};
    platform::windowCreation c;
    c.className = u"ZBLFrame32";
    c.style = 0x10CF0000;
    c.rect = {0, 0, 400, 300};
    c.createParameter = address(&creation);
    const windowHandle task = ui.createWindow(c);
    if (menu) ui.setWindowMenu(task, menu);
    return task;
  }
  long inside(int type, long parent, CVX_XGI::rect_struct rect) {
    const CVX_XGI::menu_struct noMenu{3, 0};
    return CVX_XGI::win_Create(type, &rect, u"", &noMenu, parent, nullptr, &handler, 0);
  }
  platform::menuHandle menuWith(std::uint32_t id) {
    const platform::menuHandle menu = ui.createMenu(false);
    ui.appendMenuItem(menu, 0, id, u"item");
    return menu;
  }
  std::uint32_t address(const void* p) const {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
  }
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&gui_handler_records), nullptr};
  platform::headlessGraphics graphics;
  recorder events;
  long window = 0, button = 0;
};

// A control's item: the event carries the record's words; while it is delivered the item's context
// is the control's held context (drawing goes into it, nested requests draw nothing), and the pen
// the handler selected is put back and deleted afterwards.
TEST_F(WindowProcedures, AnOwnerDrawnItemIsDrawnThroughItsOwnContext) {
  const platform::gdiHandle item = graphics.windowDC(handle(button));
  drawItemRecord record{4, 9, 2, 1, 0x11, handle(button), item, 1, 2, 49, 19, 0xABC};
  std::vector<std::uint32_t> words;
  std::vector<std::int32_t> actions, states, rect;
  std::uint32_t heldDC = 0, heldTarget = 0;
  const std::size_t objects = graphics.liveObjects();
  events.action = [&](long, const CVX_XGI::event_struct& e) {
    if (e.kind != static_cast<std::uint32_t>(eventKind::ownerDraw)) return;
    words.assign(e.payload, e.payload + 8);
    actions = listAt(e.payload[3]);
    states = listAt(e.payload[4]);
    const auto* r = reinterpret_cast<const std::int32_t*>(static_cast<std::uintptr_t>(e.payload[6]));
    rect.assign(r, r + 4);
    heldDC = state().taskData.words[heldWord::ownerDrawDC];
    heldTarget = state().taskData.words[heldWord::ownerDrawWindow];
    const CVX_XGI::pen_struct pen{3, 0, 0xFF};
    CVX_XGI::win_SetPen(button, &pen);
    const CVX_XGI::rect_struct box{0, 0, 4, 4};
    CVX_XGI::draw_Rect(button, &box);
    drawItemRecord nested = record;
    EXPECT_EQ(ui.send(handle(window), wmDrawItem, 9, address(&nested)), 1);
  };
  graphics.clearLog();
  EXPECT_EQ(ui.send(handle(window), wmDrawItem, 9, address(&record)), 1);
  ASSERT_EQ(words.size(), 8u);
  EXPECT_EQ(words[0], 3u); // a button
  EXPECT_EQ(words[1], 9u);
  EXPECT_EQ(words[2], 2u);
  EXPECT_EQ(actions, std::vector<std::int32_t>{1});
  EXPECT_EQ(states, (std::vector<std::int32_t>{5, 1}));
  EXPECT_EQ(words[5], handle(button));
  EXPECT_EQ(rect, (std::vector<std::int32_t>{1, 2, 49, 19}));
  EXPECT_EQ(words[7], 0xABCu);
  EXPECT_EQ(heldDC, item);
  EXPECT_EQ(heldTarget, handle(button));
  int ownerDrawEvents = 0;
  for (const seenEvent& e : events.seen)
    ownerDrawEvents += e.kind == static_cast<std::uint32_t>(eventKind::ownerDraw);
  EXPECT_EQ(ownerDrawEvents, 1); // the nested request drew nothing
  char drawn[64];
  std::snprintf(drawn, sizeof drawn, "dc 0x%X rectangle 0,0,4,4", item);
  bool drawnIntoItem = false;
  for (const std::string& line : graphics.log()) drawnIntoItem = drawnIntoItem || line == drawn;
  EXPECT_TRUE(drawnIntoItem) << drawn;
  EXPECT_EQ(state().taskData.words[heldWord::ownerDrawDC], 0u);
  EXPECT_EQ(state().taskData.words[heldWord::ownerDrawWindow], 0u);
  EXPECT_EQ(graphics.liveObjects(), objects); // the handler's pen is gone
  EXPECT_TRUE(graphics.releaseDC(handle(button), item));
}

// A menu item: the window itself is the target, and the words a menu has no use for stay 0.
TEST_F(WindowProcedures, AnOwnerDrawnMenuItemDrawsIntoTheWindow) {
  const platform::gdiHandle item = graphics.windowDC(handle(window));
  drawItemRecord record{1, 5, 300, 2, 0x04, 0x1234, item, 0, 0, 80, 16, 0x55};
  std::vector<std::uint32_t> words;
  std::uint32_t heldTarget = 0;
  events.action = [&](long, const CVX_XGI::event_struct& e) {
    words.assign(e.payload, e.payload + 8);
    heldTarget = state().taskData.words[heldWord::ownerDrawWindow];
  };
  EXPECT_EQ(ui.send(handle(window), wmDrawItem, 0, address(&record)), 1);
  ASSERT_EQ(words.size(), 8u);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], 300u);
  EXPECT_EQ(listAt(words[3]), std::vector<std::int32_t>{3});
  EXPECT_EQ(listAt(words[4]), std::vector<std::int32_t>{4});
  EXPECT_EQ(words[5], 0u);
  EXPECT_EQ(words[7], 0u);
  EXPECT_EQ(heldTarget, handle(window));
  EXPECT_TRUE(graphics.releaseDC(handle(window), item));
}

// The measured size: the handler's result (width low, height high), 10 for a half that is 0 and
// for both when the handler fails.
TEST_F(WindowProcedures, AMeasureItemHandlerGivesTheItemSize) {
  struct row {
    bool fails;
    long result;
    std::uint32_t width, height;
  };
  const row rows[] = {{false, 0x00140030, 0x30, 0x14}, {false, 0x30, 0x30, 10}, {true, 0x00140030, 10, 10}};
  for (const row& r : rows) {
    events.result = r.result;
    events.failing = r.fails
                         ? std::vector<std::uint32_t>{static_cast<std::uint32_t>(eventKind::ownerMeasureItem)}
                         : std::vector<std::uint32_t>{};
    measureItemRecord item{2, 9, 4, 0, 0, 0x77};
    EXPECT_EQ(ui.send(handle(window), wmMeasureItem, 9, address(&item)), 1);
    EXPECT_EQ(item.itemWidth, r.width) << r.result;
    EXPECT_EQ(item.itemHeight, r.height) << r.result;
  }
}

// The task window's children: each top-level or child window becomes active when it is made,
// a click in the task window activates the child under it unless a window inside already acted
// on it, an active child with its own menu has the task window show that menu and receives its
// commands, and its destruction gives the task window its own menu and the focus back.
TEST_F(WindowProcedures, TheTaskWindowsActiveChildShowsItsMenuAndTakesItsCommands) {
  const platform::menuHandle taskMenu = menuWith(100), childMenu = menuWith(200);
  const windowHandle task = taskWindow(taskMenu);
  const long first = inside(1, static_cast<long>(task), {0, 0, 100, 100});
  EXPECT_EQ(state().activeChild, handle(first));
  EXPECT_EQ(ui.focus(), handle(first));
  const long second = inside(2, static_cast<long>(task), {200, 0, 300, 100});
  EXPECT_EQ(state().activeChild, handle(second));
  EXPECT_EQ(ui.windowMenu(task), taskMenu);
  const CVX_XGI::rect_struct small{0, 0, 5, 5};
  const long control = CVX_XGI::win_CreateControl(8, &small, u"", second, nullptr, 4);
  EXPECT_EQ(state().activeChild, handle(second)); // a control is never active

  // The first window gets a menu of its own; a click told by a window inside is ignored once.
  recordOf(handle(first))->menu = childMenu;
  recordOf(handle(first))->noOwnMenu = 0;
  const std::uint32_t inFirst = 50 | (50u << 16);
  ui.send(handle(first), wmParentNotify, wmLButtonDown, inFirst); // nothing under the point in it
  ui.send(task, wmParentNotify, wmLButtonDown, inFirst);
  EXPECT_EQ(state().activeChild, handle(second));
  ui.send(task, wmParentNotify, wmLButtonDown, inFirst);
  EXPECT_EQ(state().activeChild, handle(first));
  EXPECT_EQ(ui.windowMenu(task), childMenu);
  EXPECT_EQ(ui.focus(), handle(first));

  std::vector<std::pair<long, std::uint32_t>> menus;
  events.action = [&](long w, const CVX_XGI::event_struct& e) {
    if (e.kind == static_cast<std::uint32_t>(eventKind::menu)) menus.emplace_back(w, e.payload[0]);
  };
  ui.send(task, wmCommand, 200, 0);
  ui.send(task, wmCommand, 0x03000004, static_cast<std::uint32_t>(control)); // a control's command stays
  CVX_XGI::win_Destroy(first);
  EXPECT_EQ(state().activeChild, 0u);
  EXPECT_EQ(ui.windowMenu(task), taskMenu);
  EXPECT_EQ(ui.focus(), task);
  ui.send(task, wmCommand, 100, 0);
  EXPECT_EQ(menus,
            (std::vector<std::pair<long, std::uint32_t>>{{first, 200}, {static_cast<long>(task), 100}}));
  ui.destroyWindow(task);
}

// Edit-change suppression (attribute 10007): while it is set, an edit field's EN_CHANGE and a list
// edit's CBN_EDITCHANGE give no event; their other notifications still do.
TEST_F(WindowProcedures, EditChangeSuppressionDropsTheChangeNotifications) {
  const CVX_XGI::rect_struct small{0, 0, 50, 20};
  const long edit = CVX_XGI::win_CreateControl(13, &small, u"", window, nullptr, 21);
  const long listEdit = CVX_XGI::win_CreateControl(17, &small, u"", window, nullptr, 22);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> heard; // control id, controlInfo functor
  events.action = [&](long, const CVX_XGI::event_struct& e) {
    if (e.kind != static_cast<std::uint32_t>(eventKind::control)) return;
    const auto* info = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(e.payload[3]));
    heard.emplace_back(e.payload[0], info ? info[0] : 0);
  };
  struct Case {
    long suppression;
    long control;
    std::uint32_t id, notification;
    bool heard;
  };
  const Case cases[] = {
      {0, edit, 21, 0x300, true},  {0, listEdit, 22, 5, true}, {1, edit, 21, 0x300, false},
      {1, listEdit, 22, 5, false}, {1, edit, 21, 0x100, true}, {1, listEdit, 22, 3, true},
  };
  for (const Case& c : cases) {
    CVX_XGI::xgi_SetAttrVal(10007, c.suppression);
    EXPECT_EQ(CVX_XGI::xgi_GetAttrVal(10007), c.suppression);
    heard.clear();
    ui.send(handle(window), wmCommand, c.id | c.notification << 16, static_cast<std::uint32_t>(c.control));
    EXPECT_EQ(heard.size(), c.heard ? 1u : 0u) << c.id << " " << c.notification << " " << c.suppression;
  }
  CVX_XGI::xgi_SetAttrVal(10007, 0);
}

// The task window's end releases the records of the library's pop-up windows and the windows in
// them (which live on without events); windows of other classes keep theirs.
TEST_F(WindowProcedures, TheTaskWindowsEndReleasesThePopUpsRecords) {
  const windowHandle task = taskWindow(0);
  const long popup = inside(1, 0, {0, 0, 50, 50});
  const long child = inside(2, popup, {0, 0, 10, 10});
  CVX_XGI::class_Create(u"Gauge", &handler);
  platform::windowCreation c;
  c.className = u"Gauge";
  c.style = 0x80000000;
  const windowHandle gauge = ui.createWindow(c);
  ASSERT_NE(recordOf(handle(popup)), nullptr);
  ASSERT_NE(recordOf(gauge), nullptr);
  ui.destroyWindow(task);
  EXPECT_TRUE(ui.isWindow(handle(popup)));
  EXPECT_EQ(recordOf(handle(popup)), nullptr);
  EXPECT_EQ(recordOf(handle(child)), nullptr);
  EXPECT_EQ(recordOf(handle(window)), nullptr); // the fixture's window is such a pop-up too
  EXPECT_NE(recordOf(gauge), nullptr);
  platform::nativeMessage m;
  bool quit = false;
  while (ui.nextMessage(m)) quit = quit || m.message == platform::quitMessage;
  EXPECT_TRUE(quit);
}

// A key that gives a character is followed by its character message once the loop dispatched it.
TEST_F(WindowProcedures, KeyPressesBringTheirCharacters) {
  struct row {
    std::uint32_t key;
    bool shift;
    std::vector<std::uint32_t> kinds;
    std::uint32_t character;
  };
  const row rows[] = {
      {'A', false, {15, 14}, 'a'}, {'A', true, {15, 14}, 'A'},       {'7', false, {15, 14}, '7'},
      {13, false, {15, 14}, 13},   {0x70, false, {15, 14}, 0x10070}, // F1: its own code only
  };
  for (const row& r : rows) {
    events.seen.clear();
    std::uint32_t character = 0;
    events.action = [&](long, const CVX_XGI::event_struct& e) {
      if (e.kind == static_cast<std::uint32_t>(eventKind::character)) character = e.payload[0];
    };
    if (r.shift) ui.system().keysHeld.insert(0x10);
    ui.post(handle(window), wmKeyDown, r.key, 0);
    CVX_XGI::xgi_ProcessEvents(2, 1);
    ui.system().keysHeld.clear();
    std::vector<std::uint32_t> kinds;
    for (const seenEvent& e : events.seen) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, r.kinds) << r.key;
    EXPECT_EQ(character, r.character) << r.key;
  }
}

// The background's erase: delivered with its context as the window's drawing target and taken when
// handled; left to default processing when not; neither delivered nor erased with the
// erase-background events off.
TEST_F(WindowProcedures, EraseBackgroundEventsDrawIntoTheErasesContext) {
  const platform::gdiHandle dc = graphics.windowDC(handle(window));
  std::uint32_t erasing = 0;
  events.action = [&](long, const CVX_XGI::event_struct& e) {
    if (e.kind != static_cast<std::uint32_t>(eventKind::eraseBackground)) return;
    erasing = CVX_XGI::XZBL_GetWinData(window)->eraseWindow;
    const CVX_XGI::rect_struct box{0, 0, 9, 9};
    CVX_XGI::draw_Rect(window, &box);
  };
  graphics.clearLog();
  EXPECT_EQ(ui.send(handle(window), 20, dc, 0), 0);
  EXPECT_EQ(erasing, handle(window));
  char drawn[64];
  std::snprintf(drawn, sizeof drawn, "dc 0x%X rectangle 0,0,9,9", dc);
  EXPECT_NE(std::find(graphics.log().begin(), graphics.log().end(), drawn), graphics.log().end()) << drawn;
  EXPECT_EQ(CVX_XGI::XZBL_GetWinData(window)->eraseWindow, 0u);
  EXPECT_EQ(CVX_XGI::XZBL_GetWinData(window)->eraseDC, 0u);

  events.seen.clear();
  state().taskData.words[2] = 0; // the erase-background events off
  EXPECT_EQ(ui.send(handle(window), 20, dc, 0), 0);
  EXPECT_TRUE(events.seen.empty());
  EXPECT_TRUE(graphics.releaseDC(handle(window), dc));
}

// Before the events: the caret goes with the focus, and a press takes the focus into the window
// unless it is already there.
TEST_F(WindowProcedures, PressesTakeTheFocusAndTheCaretGoesWithIt) {
  const CVX_XGI::rect_struct rect{0, 0, 10, 10};
  const CVX_XGI::menu_struct noMenu{3, 0};
  const long other = CVX_XGI::win_Create(1, &rect, u"", &noMenu, 0, nullptr, &handler, 0);
  struct row {
    std::uint32_t message;
    long focusBefore, focusAfter;
  };
  const row rows[] = {
      {wmLButtonDown, other, window},  {516, other, window}, {519, other, window}, {523, other, window},
      {wmLButtonDown, button, button}, {514, other, other}};
  for (const row& r : rows) {
    ui.setFocus(handle(r.focusBefore));
    ui.send(handle(window), r.message, 0, 0);
    EXPECT_EQ(ui.focus(), handle(r.focusAfter)) << r.message;
  }
  ASSERT_TRUE(ui.createCaret(handle(window), 2, 10));
  ui.send(handle(window), 8, 0, 0);
  platform::nativePoint at;
  EXPECT_FALSE(ui.caretPosition(at));
}

// A list box the program subclassed and then gave a font: the list box's own steps (Enter told to
// the parent) go behind the library's subclass procedure, so the program's handler still hears
// the list box first; a subclassed window with draw tools is painted by the program.
TEST_F(WindowProcedures, SubclassedWindowsKeepTheirHandlerFirst) {
  platform::windowCreation c;
  c.className = u"LISTBOX";
  c.style = 0x50000000;
  c.parent = handle(window);
  c.id = 30;
  c.rect = {0, 0, 60, 60};
  const windowHandle list = ui.createWindow(c);
  CVX_XGI::win_SetSubClassHandler(static_cast<long>(list), &handler, 1);
  CVX_XGI::win_SetFont(static_cast<long>(list), CVX_XGI::win_GetDefaultDrawTools()->font);
  std::vector<std::pair<long, std::uint32_t>> heard;
  events.action = [&](long w, const CVX_XGI::event_struct& e) { heard.emplace_back(w, e.kind); };
  events.failing = {static_cast<std::uint32_t>(eventKind::keyDown)}; // passed on to the list box
  ui.send(list, 258, 'x', 0);
  ui.send(list, wmKeyDown, 13, 0);
  EXPECT_EQ(heard, (std::vector<std::pair<long, std::uint32_t>>{
                       {static_cast<long>(list), 14}, {static_cast<long>(list), 15}, {window, 21}}));

  // Draw tools: the paint is the program's, delivered with the area painted.
  const CVX_XGI::rect_struct buttonRect{0, 0, 40, 20};
  const long drawn = CVX_XGI::win_CreateControl(8, &buttonRect, u"", window, nullptr, 31);
  CVX_XGI::win_SetSubClassHandler(drawn, &handler, 2);
  events.seen.clear();
  ui.invalidate(handle(drawn), nullptr, false);
  ui.send(handle(drawn), 15, 0, 0);
  ASSERT_EQ(events.seen.size(), 1u);
  EXPECT_EQ(events.seen[0].kind, static_cast<std::uint32_t>(eventKind::update));
  EXPECT_EQ(events.seen[0].rect, (std::vector<int>{0, 0, 40, 20}));
}

// The library's palette is realised in a window's own context on the palette messages: in the
// foreground when the window is about to get the focus, in the background when another window
// changed the system's palette (never for the window's own change). A window whose entries changed
// is invalidated whole; the result is the number of changed entries. Without a palette nothing is
// done. A palette that replaces another deletes it.
TEST_F(WindowProcedures, TheLibraryPaletteIsRealisedOnPaletteMessages) {
  constexpr std::uint32_t wmQueryNewPalette = 783, wmPaletteChanged = 785;
  const auto count = [](const std::vector<std::string>& log, const std::string& line) {
    return std::count(log.begin(), log.end(), line);
  };
  const windowHandle w = handle(window);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", w);
  const std::string invalidated = std::string("invalidate ") + hex + " all erase";
  EXPECT_EQ(ui.send(w, wmQueryNewPalette, 0, 0), 0); // no palette yet
  const platform::gdiHandle first = graphics.createPalette(std::vector<platform::paletteEntry>{{1, 2, 3, 0}});
  setLibraryPalette(first);
  const platform::gdiHandle palette =
      graphics.createPalette(std::vector<platform::paletteEntry>{{1, 2, 3, 0}, {4, 5, 6, 0}, {1, 2, 3, 0}});
  setLibraryPalette(palette);
  EXPECT_FALSE(graphics.paletteOf(first));
  graphics.clearLog();
  const std::size_t contexts = graphics.liveContexts();
  EXPECT_EQ(ui.send(w, wmQueryNewPalette, 0, 0), 2);
  EXPECT_EQ(count(ui.log(), invalidated), 1);
  EXPECT_EQ(ui.send(w, wmQueryNewPalette, 0, 0), 0); // realised already: nothing changes
  EXPECT_EQ(ui.send(w, wmPaletteChanged, w, 0), 0);  // its own change
  EXPECT_EQ(ui.send(w, wmPaletteChanged, 0x999, 0), 0);
  EXPECT_EQ(count(ui.log(), invalidated), 1);
  EXPECT_EQ(graphics.liveContexts(), contexts);
  std::vector<std::string> selections;
  for (const std::string& line : graphics.log())
    if (line.find("selectpalette") != std::string::npos)
      selections.push_back(line.substr(line.find("selectpalette")));
  char p[16];
  std::snprintf(p, sizeof p, "0x%X", palette);
  const std::string fore = std::string("selectpalette ") + p + " foreground",
                    back = std::string("selectpalette ") + p + " background";
  std::snprintf(p, sizeof p, "0x%X", platform::headlessGraphics::stockPalette);
  const std::string foreAgain = std::string("selectpalette ") + p + " foreground",
                    backAgain = std::string("selectpalette ") + p + " background";
  EXPECT_EQ(selections, (std::vector<std::string>{fore, foreAgain, fore, foreAgain, back, backAgain}));
  EXPECT_TRUE(graphics.paletteOf(palette));
}

// A wheel notch without Control scrolls as many lines as the system's setting says, or a page
// when the setting says so.
TEST_F(WindowProcedures, TheWheelScrollsTheSystemsLines) {
  constexpr std::uint32_t wmMouseWheel = 522, notchAway = 0x00780000, notchTowards = 0xFF880000;
  struct row {
    std::int32_t setting;
    std::uint32_t wParam;
    std::vector<std::uint32_t> codes; // of the e_vscroll events
  };
  const row rows[] = {
      {3, notchAway, {1, 1, 1}}, {1, notchTowards, {2}},  {0, notchAway, {}},
      {-1, notchAway, {3}},      {-1, notchTowards, {4}},
  };
  for (const row& r : rows) {
    ui.system().wheelScrollLines = r.setting;
    std::vector<std::uint32_t> codes;
    events.action = [&](long, const CVX_XGI::event_struct& e) {
      if (e.kind == static_cast<std::uint32_t>(eventKind::vScroll)) codes.push_back(e.payload[0]);
    };
    ui.send(handle(window), wmMouseWheel, r.wParam, 0);
    EXPECT_EQ(codes, r.codes) << r.setting;
  }
}

} // namespace
} // namespace cvx::gui::test
