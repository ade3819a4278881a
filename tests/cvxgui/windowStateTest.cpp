// Window state and repainting through the real kernel: win_SetState's native actions and the
// state events the window's handler hears, win_GetState read back, the default push button, the
// focus leaving a hidden or disabled window; paint requests delivered as e_update (the paint in
// progress as win_NeedsUpdate sees it, a request during the paint kept for later); geometry,
// scrolling and the active window.
#include "cvxgui/core/events.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxkern/engine.h"
#include "eventRecorder.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessUi.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace cvx::gui::test {
namespace {

using platform::windowHandle;

// What an error raised by the library carried. Code 0 is the default and means that nothing was
// raised.
struct raised {
  int code = 0;
  std::u16string text;
};
// Installed as the library's error handler: it turns a raised error into a C++ exception, which
// unwinds out of the export back to raisedBy. A null text becomes an empty one.
void throwRaised(int code, const char16_t* text) {
  throw raised{code, text ? text : u""};
}
// Returns the error the call raised, or a default value with code 0 if it came back normally, so
// comparing the code with 0 checks that nothing was raised. Kernel failures without an error code
// are tested with fails instead.
raised raisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const raised& e) {
    return e;
  }
  return {};
}

// True if the contained call ended as failed. Exports that answer yes or no do so by succeeding or
// failing, so a negated result reads as yes.
bool fails(const std::function<void()>& call) {
  return kernel::RunContained([](void* p) { (*static_cast<const std::function<void()>*>(p))(); },
                              const_cast<std::function<void()>*>(&call)) ==
         static_cast<int>(kernel::ContainedEnd::failed);
}

// A flag list as the program lays it out.
struct flagList {
  // One cell more than there are values, allocated before linking so that the addresses stay put.
  // {10, 11} becomes {1, 10}, {1, 11}, {2, end}; no values leave just the end cell. The links
  // point into this object's own vector, so a copy would still link to the original's cells.
  explicit flagList(std::vector<std::uint32_t> values) : cells(values.size() + 1) {
    for (std::size_t i = 0; i < values.size(); ++i) cells[i] = {1, values[i], &cells[i + 1]};
    cells.back() = {2, 0, nullptr};
  }
  // Valid as long as the flagList lives; keep the object in a variable while the pointer is in
  // use.
  const CVX_XGI::wsflags_struct* list() const { return cells.data(); }
  std::vector<CVX_XGI::wsflags_struct> cells;
};

// The reverse of flagList: collects values until a cell whose tag is not 1, and gives an empty
// vector for null.
std::vector<std::uint32_t> valuesOf(const CVX_XGI::wsflags_struct* list) {
  std::vector<std::uint32_t> values;
  for (; list && list->tag == 1; list = list->next) values.push_back(list->value);
  return values;
}

// Flattens a rectangle to left, top, right, bottom, so a mismatch prints as numbers. The pointer
// must not be null.
std::vector<int> corners(const CVX_XGI::rect_struct* r) {
  return {r->left, r->top, r->right, r->bottom};
}

// Compares whole log lines, so the handle and arguments in the expected text must match exactly.
bool logHas(const platform::headlessUi& ui, const std::string& line) {
  return std::find(ui.log().begin(), ui.log().end(), line) != ui.log().end();
}

// Fixture whose windows share one handler and one recorder. Library errors arrive as exceptions,
// and events collect in events.seen until a test clears it; events.action lets a test act during
// delivery, and events.failing names the kinds the handler declines.
class WindowState : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    state().errorHandler = &throwRaised;
    CVX_XGI::xgi_InitNoTaskWindow();
    // Directs recording to this fixture's recorder; it is set before a test creates its first
    // window, so creation events are caught as well.
    current = &events;
  }
  void TearDown() override {
    // Cleared before the base class tears down, so that current no longer refers to this fixture's
    // recorder by then.
    current = nullptr;
    headlessLibraryTest::TearDown();
  }
  // Creates a window of the given type with the recording handler and no menu. The flag list is a
  // local, so it is only there for the duration of the create call.
  long window(int type, long parent, CVX_XGI::rect_struct rect, std::vector<std::uint32_t> flags = {}) {
    const CVX_XGI::menu_struct noMenu{3, 0};
    const flagList list(std::move(flags));
    return CVX_XGI::win_Create(type, &rect, u"", &noMenu, parent, list.list(), &handler, 0);
  }
  // Takes no handler: what happens to a control is heard through its parent's, as an event of kind
  // control.
  long control(int type, long parent, std::vector<std::uint32_t> flags, int id) {
    const CVX_XGI::rect_struct rect{0, 0, 10, 10};
    const flagList list(std::move(flags));
    return CVX_XGI::win_CreateControl(type, &rect, u"", parent, list.list(), id);
  }
  // Picks the state events out of the recording, in the order they arrived, so creation, size and
  // focus events do not disturb the comparison.
  std::vector<seenEvent> stateEvents() const {
    std::vector<seenEvent> found;
    for (const seenEvent& e : events.seen)
      if (e.kind == static_cast<std::uint32_t>(eventKind::state)) found.push_back(e);
    return found;
  }
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&gui_handler_records), nullptr};
  recorder events;
};

constexpr std::uint32_t stateKind = static_cast<std::uint32_t>(eventKind::state);

TEST_F(WindowState, StateFlagsActAndTheHandlerHearsEach) {
  const long desktop = static_cast<long>(ui.desktopWindow());
  const long top = window(1, desktop, {0, 0, 100, 80}, {9, 2});
  // Flags act one after another: 10 shows the window and gives state event 6, then 11 hides it and
  // gives 5. Swapping them would leave it visible.
  const flagList shownThenHidden({10, 11});
  CVX_XGI::win_SetState(top, shownThenHidden.list());
  EXPECT_EQ(stateEvents(), (std::vector<seenEvent>{{stateKind, 6, {}}, {stateKind, 5, {}}}));
  EXPECT_FALSE(ui.isVisible(static_cast<windowHandle>(top)));
  // 0x10000000 is the native visible style bit. The library keeps its own copy of the style, which
  // has to follow the real window.
  EXPECT_EQ(CVX_XGI::XZBL_GetWinData(top)->style & 0x10000000u, 0u); // the remembered style too
  const std::vector<std::uint32_t> read = valuesOf(CVX_XGI::win_GetState(top));
  // Guards the iterator arithmetic below: two flags are read from the front and three from the
  // end.
  ASSERT_GE(read.size(), 5u);
  // The window was created with {9, 2}, so the order read back is the library's own and not the
  // caller's.
  EXPECT_EQ((std::vector<std::uint32_t>(read.begin(), read.begin() + 2)), (std::vector<std::uint32_t>{2, 9}));
  // The last three flags are the state: size (14 maximised, 15 minimised, 16 neither), visibility
  // (10 shown, 11 hidden) and input (12 disabled, 13 enabled).
  EXPECT_EQ((std::vector<std::uint32_t>(read.end() - 3, read.end())),
            (std::vector<std::uint32_t>{16, 11, 13}));

  events.seen.clear();
  const flagList disabledMaximised({12, 14});
  CVX_XGI::win_SetState(top, disabledMaximised.list());
  // Two flags, but a single state event. The window was hidden before, and maximising also made it
  // visible, as the 10 read back below shows, without an event 6 for it.
  EXPECT_EQ(stateEvents(), (std::vector<seenEvent>{{stateKind, 3, {}}}));
  EXPECT_FALSE(ui.isEnabled(static_cast<windowHandle>(top)));
  const std::vector<std::uint32_t> after = valuesOf(CVX_XGI::win_GetState(top));
  EXPECT_EQ((std::vector<std::uint32_t>(after.end() - 3, after.end())),
            (std::vector<std::uint32_t>{14, 10, 12}));
  const flagList enabledMinimised({13, 15});
  CVX_XGI::win_SetState(top, enabledMinimised.list());
  const std::vector<std::uint32_t> last = valuesOf(CVX_XGI::win_GetState(top));
  // A minimised window still counts as visible, hence 15 together with 10.
  EXPECT_EQ((std::vector<std::uint32_t>(last.end() - 3, last.end())),
            (std::vector<std::uint32_t>{15, 10, 13}));
}

TEST_F(WindowState, FocusLeavesAHiddenOrDisabledWindowForItsParent) {
  // 11 hides and 12 disables. Each gets a new pair of windows, so the second pass does not start
  // from the first one's state.
  for (const std::uint32_t flag : {11u, 12u}) {
    const long parent = window(2, 0, {0, 0, 50, 50});
    const long inner = window(2, parent, {0, 0, 10, 10});
    CVX_XGI::win_SetFocus(inner);
    const flagList change({flag});
    CVX_XGI::win_SetState(inner, change.list());
    EXPECT_EQ(ui.focus(), static_cast<windowHandle>(parent)) << flag;
  }
}

TEST_F(WindowState, UnsupportedStatesAndTheDefaultButtonOutsideAPushButton) {
  const long parent = window(2, 0, {0, 0, 50, 50});
  const long check = control(10, parent, {}, 5);
  // 17 is no state win_SetState accepts; 23 makes a push button the default one, which a control
  // of type 10 cannot be.
  const flagList unsupported({17}), defaultButton({23});
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_SetState(parent, unsupported.list()); }).code, 6010);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_SetState(check, defaultButton.list()); }).text,
            u"win_SetState: Unsupported window type");
  // With this setting flag 17 is passed over silently, yet the default button on the wrong control
  // still raises 6001: that check does not depend on the setting.
  CVX_XGI::xgi_ArgValidation(1);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_SetState(parent, unsupported.list()); }).code, 0); // skipped
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_SetState(check, defaultButton.list()); }).code, 6001);
  CVX_XGI::xgi_ArgValidation(2);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_GetState(0x7777); }).code, 6000);
}

TEST_F(WindowState, TheDefaultButtonMovesAndTheParentLearnsItsIdentifier) {
  const long parent = window(2, 0, {0, 0, 50, 50});
  const long first = control(8, parent, {23}, 1);
  const long second = control(8, parent, {}, 2);
  // The low four style bits hold the button kind: 1 is a default push button, 0 a plain one.
  // Creating the control with flag 23 is enough to set it.
  EXPECT_EQ(ui.style(static_cast<windowHandle>(first)) & 15, 1u);
  const flagList defaultButton({23});
  CVX_XGI::win_SetState(second, defaultButton.list());
  // Moving the default must also demote the old button, otherwise two would be drawn as default.
  EXPECT_EQ(ui.style(static_cast<windowHandle>(first)) & 15, 0u);
  EXPECT_EQ(ui.style(static_cast<windowHandle>(second)) & 15, 1u);
  char line[64];
  // The dialog manager keeps the default by identifier, so the message carries 2, the second
  // button's identifier, and not its handle.
  std::snprintf(line, sizeof line, "send 0x%lX DM_SETDEFID 0x2 0x0", parent);
  EXPECT_TRUE(logHas(ui, line));
}

TEST_F(WindowState, ControlsReadTheirStyleFlagsBehindTheirState) {
  const long parent = window(2, 0, {0, 0, 50, 50});
  struct row {
    int type;
    std::vector<std::uint32_t> flags;
    std::uint32_t first; // the flag the control's kind puts in front
  };
  // Types 13 and 10 each with a flag of their own, then two without one. In the latter case
  // nothing precedes the state, and the first flag read is its size part, 16.
  const row rows[] = {{13, {28}, 28}, {10, {50}, 50}, {13, {}, 16}, {8, {}, 16}};
  int id = 10;
  for (const row& r : rows) {
    const long made = control(r.type, parent, r.flags, ++id);
    const std::vector<std::uint32_t> read = valuesOf(CVX_XGI::win_GetState(made));
    ASSERT_GE(read.size(), 3u) << r.type;
    EXPECT_EQ(read.front(), r.first) << r.type;
    // Skips the control's own flag where there is one. For type 13 with flag 28 the list starts
    // 28, 16, 10, 13, so the state begins at index 1.
    const std::size_t state = r.first == 16 ? 0 : 1;
    EXPECT_EQ((std::vector<std::uint32_t>(read.begin() + state, read.begin() + state + 3)),
              (std::vector<std::uint32_t>{16, 10, 13}))
        << r.type;
  }
}

TEST_F(WindowState, PaintRequestsBecomeUpdateEventsWithThePaintInProgress) {
  const long w = window(2, 0, {0, 0, 40, 30});
  const CVX_XGI::rect_struct area{5, 6, 15, 16};
  CVX_XGI::win_Invalidate_1(w, &area);
  EXPECT_EQ(corners(CVX_XGI::win_GetInvalidRect(w)), (std::vector<int>{5, 6, 15, 16}));
  const CVX_XGI::rect_struct inside{10, 10, 12, 12}, outside{20, 20, 30, 30};
  // Both start as the opposite of what is expected, so a handler that is not called cannot pass
  // the checks.
  bool insideNeeded = false, outsideNeeded = true;
  int paints = 0;
  events.action = [&](long window, const CVX_XGI::event_struct& e) {
    if (e.kind != static_cast<std::uint32_t>(eventKind::update)) return;
    // Asked during delivery, the query tests against the rectangle being painted, {5, 6, 15, 16}:
    // {10, 10, 12, 12} lies in it, {20, 20, 30, 30} lies outside.
    insideNeeded = !fails([&] { CVX_XGI::win_NeedsUpdate(window, &inside); });
    outsideNeeded = !fails([&] { CVX_XGI::win_NeedsUpdate(window, &outside); });
    // Only the first paint asks for another one; asking each time would keep leaving a new area to
    // paint.
    if (++paints == 1) {
      // A paint asked for while this one is delivered waits for the next paint.
      const CVX_XGI::rect_struct again{0, 0, 2, 2};
      CVX_XGI::win_Invalidate_1(window, &again);
      CVX_XGI::win_Update(window);
    }
  };
  CVX_XGI::win_Update(w);
  // The nested win_Update did not deliver a second event; its request stays behind as the invalid
  // rectangle {0, 0, 2, 2}.
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(insideNeeded);
  EXPECT_FALSE(outsideNeeded);
  EXPECT_TRUE(fails([&] { CVX_XGI::win_NeedsUpdate(w, &inside); })); // no paint in progress now
  EXPECT_EQ(corners(CVX_XGI::win_GetInvalidRect(w)), (std::vector<int>{0, 0, 2, 2}));
  // The message loop paints the rest.
  EXPECT_EQ(CVX_XGI::xgi_ProcessEvents(1, 1), 2);
  EXPECT_EQ(paints, 2);
  // Nothing left to paint reads as all zeros rather than as an error.
  EXPECT_EQ(corners(CVX_XGI::win_GetInvalidRect(w)), (std::vector<int>{0, 0, 0, 0}));
  std::vector<seenEvent> updates;
  for (const seenEvent& e : events.seen)
    if (e.kind == static_cast<std::uint32_t>(eventKind::update)) updates.push_back(e);
  ASSERT_EQ(updates.size(), 2u);
  // Each event carries the area it was sent for, so the two requests were not merged.
  EXPECT_EQ(updates[0].rect, (std::vector<int>{5, 6, 15, 16}));
  EXPECT_EQ(updates[1].rect, (std::vector<int>{0, 0, 2, 2}));
}

TEST_F(WindowState, ValidatingAndScrolling) {
  const long w = window(2, 0, {0, 0, 40, 30});
  CVX_XGI::win_Invalidate_0(w);
  const CVX_XGI::rect_struct leftHalf{0, 0, 20, 30};
  CVX_XGI::win_ValidateRect(w, &leftHalf);
  // Taking the left half out of {0, 0, 40, 30} leaves {20, 0, 40, 30}.
  EXPECT_EQ(corners(CVX_XGI::win_GetInvalidRect(w)), (std::vector<int>{20, 0, 40, 30}));
  // Validating an area that is already valid changes nothing; the right half alone then clears the
  // rest.
  CVX_XGI::win_ValidateRect(w, &leftHalf);
  const CVX_XGI::rect_struct rightHalf{20, 0, 40, 30};
  CVX_XGI::win_ValidateRect(w, &rightHalf);
  EXPECT_EQ(corners(CVX_XGI::win_GetInvalidRect(w)), (std::vector<int>{0, 0, 0, 0}));

  struct row {
    int dx, dy;
    std::vector<int> uncovered;
  };
  const CVX_XGI::rect_struct text{0, 10, 40, 30};
  // The strip the text moved away from becomes invalid: 8 down uncovers rows 10 to 18, 5 left
  // uncovers columns 35 to 40. Moving 3,3 uncovers a top and a left strip, whose bounding
  // rectangle is the whole area. Moving 50 exceeds the height of 20, and the result stays within
  // the scrolled rectangle.
  const row rows[] = {{0, 8, {0, 10, 40, 18}},   {0, -8, {0, 22, 40, 30}}, {5, 0, {0, 10, 5, 30}},
                      {-5, 0, {35, 10, 40, 30}}, {3, 3, {0, 10, 40, 30}},  {0, 50, {0, 10, 40, 30}}};
  for (const row& r : rows) {
    // Drops what the previous row left invalid, which would otherwise be joined to this row's
    // strip.
    ui.validate(static_cast<windowHandle>(w), nullptr);
    CVX_XGI::win_Scroll(w, &text, r.dx, r.dy);
    EXPECT_EQ(corners(CVX_XGI::win_GetInvalidRect(w)), r.uncovered) << r.dx << "," << r.dy;
  }
  // A scroll by 0,0 must not reach the window service, so its log may not grow.
  const std::size_t before = ui.log().size();
  CVX_XGI::win_Scroll(w, &text, 0, 0);
  EXPECT_EQ(ui.log().size(), before); // nothing happens
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_Scroll(0x7777, &text, 1, 1); }).text,
            u"win_Scroll: Window handle is invalid");
}

TEST_F(WindowState, OuterRectanglesAndMappedPoints) {
  const long outer = window(2, 0, {10, 20, 110, 120});
  const long inner = window(2, outer, {5, 6, 25, 36});
  // Relative to the parent: inner's rectangle comes back as it was created, without outer's offset
  // of 10,20.
  EXPECT_EQ(corners(CVX_XGI::win_GetOuterRect(inner)), (std::vector<int>{5, 6, 25, 36}));
  EXPECT_EQ(corners(CVX_XGI::win_GetOuterRect(outer)), (std::vector<int>{10, 20, 110, 120}));

  const CVX_XGI::pnt_struct a{1, 2}, b{-3, 4};
  CVX_XGI::pntlist_struct cells[3] = {{1, &a, &cells[1]}, {1, &b, &cells[2]}, {2, nullptr, nullptr}};
  std::vector<std::pair<int, int>> mapped;
  for (const CVX_XGI::pntlist_struct* p = CVX_XGI::win_MapPoints(inner, outer, cells); p->tag == 1;
       p = p->next)
    mapped.emplace_back(p->value->x, p->value->y);
  // Mapping from inner to outer adds inner's position 5,6: 1,2 becomes 6,8 and -3,4 becomes 2,10.
  // Negative coordinates are valid, and the order of the list is kept.
  EXPECT_EQ(mapped, (std::vector<std::pair<int, int>>{{6, 8}, {2, 10}}));
  const CVX_XGI::pntlist_struct empty{2, nullptr, nullptr};
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_MapPoints(inner, 0x7777, &cells[0]); }).code, 6000);
  CVX_XGI::xgi_ArgValidation(1);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_MapPoints(inner, outer, &empty); }).text,
            u"win_MapPoints: points list cannot be empty");
  CVX_XGI::xgi_ArgValidation(2);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_GetOuterRect(0x7777); }).code, 6000);
}

TEST_F(WindowState, ActiveOwnAndTopWindows) {
  // Having no active window is an error with its own code, 6317, not a handle of 0.
  EXPECT_EQ(raisedBy([] { CVX_XGI::win_GetActiveWindow(); }).code, 6317);
  const long desktop = static_cast<long>(ui.desktopWindow());
  const long top = window(1, desktop, {0, 0, 100, 80});
  CVX_XGI::win_SetActiveWindow(top);
  EXPECT_EQ(CVX_XGI::win_GetActiveWindow(), top);
  EXPECT_FALSE(fails([&] { CVX_XGI::win_IsOwn(top); }));
  // Makes the model treat the window as another program's. The export then answers no by failing,
  // whereas an invalid handle raises an error with a text.
  ui.markForeign(static_cast<windowHandle>(top));
  EXPECT_TRUE(fails([&] { CVX_XGI::win_IsOwn(top); }));
  EXPECT_EQ(raisedBy([] { CVX_XGI::win_IsOwn(0x7777); }).text, u"win_IsOwn: Window handle is invalid");
  // Destroying the active window leaves none active, so the query raises 6317 again.
  CVX_XGI::win_Destroy(top);
  EXPECT_EQ(raisedBy([] { CVX_XGI::win_GetActiveWindow(); }).code, 6317);
  const long other = window(1, desktop, {0, 0, 100, 80});
  CVX_XGI::win_BringToTop(other);
  // Bringing a window to the top also activates it.
  EXPECT_EQ(CVX_XGI::win_GetActiveWindow(), other);
  EXPECT_EQ(raisedBy([] { CVX_XGI::win_BringToTop(0x7777); }).code, 6000);
}

// A modeless dialog "" without items.
alignas(4) const std::uint8_t emptyDialog[] = {0x00, 0x00, 0xC0, 0x90, 0,    0, 0, 0, 0, 0, 0, 0,
                                               0,    0,    0x64, 0,    0x28, 0, 0, 0, 0, 0, 0, 0};

constexpr std::uint32_t keyDownMessage = 0x100, vkF1 = 0x70, vkTab = 9, vkReturn = 13, vkEscape = 27;
constexpr std::uint32_t menuKind = static_cast<std::uint32_t>(eventKind::menu),
                        keyDownKind = static_cast<std::uint32_t>(eventKind::keyDown),
                        characterKind = static_cast<std::uint32_t>(eventKind::character),
                        controlKind = static_cast<std::uint32_t>(eventKind::control);

std::vector<std::uint32_t> kindsOf(const std::vector<seenEvent>& seen) {
  std::vector<std::uint32_t> kinds;
  for (const seenEvent& e : seen) kinds.push_back(e.kind);
  return kinds;
}

TEST_F(WindowState, TheLoopsTranslateAcceleratorsForTheTaskWindow) {
  const long task = window(2, 0, {0, 0, 100, 80});
  // The fixture initialises without a task window, so the test names one itself.
  state().taskWindow = static_cast<windowHandle>(task); // the loops send commands to it
  // F1 together with Control, bound to command 100.
  const CVX_XGI::accelerator_struct controlF1{0x10000 + static_cast<std::int32_t>(vkF1), 2, 100};
  const CVX_XGI::_accel_list table[2] = {{1, &controlF1, &table[1]}, {2, nullptr, nullptr}};
  CVX_XGI::setAccelerators(table);
  struct row {
    bool controlHeld;
    std::vector<std::uint32_t> kinds;
  };
  // With Control held the accelerator consumes the key and just a menu event arrives. Without it
  // the key is delivered as usual, as a key down followed by a character.
  for (const row& r : {row{true, {menuKind}}, row{false, {keyDownKind, characterKind}}}) {
    events.seen.clear();
    ui.system().keysHeld.clear();
    if (r.controlHeld) ui.system().keysHeld.insert(0x11);
    ui.post(static_cast<windowHandle>(task), keyDownMessage, vkF1, 0);
    CVX_XGI::xgi_ProcessEvents(2, 1);
    EXPECT_EQ(kindsOf(events.seen), r.kinds) << r.controlHeld;
  }
}

TEST_F(WindowState, TheCurrentDialogsManagerTakesItsKeys) {
  const long dialog =
      CVX_XGI::win_CreateDynDialog(0, CVX_XGI::XZBL_GetWindefFromTemplate(emptyDialog), &handler, 0);
  // Flag 26 makes a control a tab stop. The third control has none, so Tab from the second passes
  // over it and wraps to the first.
  const long first = control(13, dialog, {26}, 4);
  const long second = control(8, dialog, {26, 23}, 5);
  control(8, dialog, {}, 6);     // no tab stop
  CVX_XGI::win_SetFocus(dialog); // the dialog becomes the current one
  CVX_XGI::win_SetFocus(first);
  // The focus has moved on to a control inside the dialog, and the dialog remains the current one.
  EXPECT_EQ(state().taskData.words[47], static_cast<std::uint32_t>(dialog));
  struct row {
    std::uint32_t key;
    bool shift;
    long focusAfter;
    std::vector<std::uint32_t> kinds;
  };
  // The rows build on each other, since the focus stays where the previous key put it: first,
  // second, back to first, then backwards to second. Enter and Escape leave it there, so
  // reordering the rows changes the expected windows.
  const row rows[] = {{vkTab, false, second, {}},
                      {vkTab, false, first, {}},
                      {vkTab, true, second, {}},
                      {vkReturn, false, second, {controlKind}}, // the default push button's command
                      {vkEscape, false, second, {menuKind}}};   // IDCANCEL
  for (const row& r : rows) {
    events.seen.clear();
    ui.system().keysHeld.clear();
    if (r.shift) ui.system().keysHeld.insert(0x10);
    ui.post(ui.focus(), keyDownMessage, r.key, 0);
    CVX_XGI::xgi_ProcessEvents(2, 1);
    EXPECT_EQ(static_cast<long>(ui.focus()), r.focusAfter) << r.key;
    std::vector<std::uint32_t> kinds;
    // Moving the focus produces focus events of its own; they are left out so that the row shows
    // just what the key caused.
    for (const seenEvent& e : events.seen)
      if (e.kind != static_cast<std::uint32_t>(eventKind::getFocus) &&
          e.kind != static_cast<std::uint32_t>(eventKind::loseFocus))
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, r.kinds) << r.key;
  }
  // Help asked for in the dialog: its help button (identifier 3) is reported as activated.
  events.seen.clear();
  // 83 is the native help message.
  ui.send(static_cast<windowHandle>(dialog), 83, 0, 0);
  EXPECT_EQ(kindsOf(events.seen), (std::vector<std::uint32_t>{controlKind}));
  // Deactivated, the dialog is no longer the current one.
  ui.send(static_cast<windowHandle>(dialog), 6, 0, 0);
  EXPECT_EQ(state().taskData.words[47], 0u);
}

TEST_F(WindowState, ANativeHookHearsEveryMessageFirst) {
  const long w = window(2, 0, {0, 0, 40, 30});
  const auto handle = static_cast<windowHandle>(w);
  CVX_XGI::win_EnableHook(w, 2);
  events.seen.clear();
  // -1 is no result the loop gives here, so it shows whether the hook was reached at all.
  int pumped = -1;
  events.action = [&](long, const CVX_XGI::event_struct& e) {
    if (e.kind == static_cast<std::uint32_t>(eventKind::native)) pumped = CVX_XGI::xgi_ProcessEvents(2, 1);
  };
  const std::uint32_t nativeKind = static_cast<std::uint32_t>(eventKind::native),
                      sizeKind = static_cast<std::uint32_t>(eventKind::size);
  // 5 is the native size message; its last argument packs height 0x10 and width 0x20. While the
  // hook takes the message, no size event follows.
  EXPECT_EQ(ui.send(handle, 5, 0, 0x00100020), 77); // the handler's result, nothing else
  EXPECT_EQ(kindsOf(events.seen), (std::vector<std::uint32_t>{nativeKind}));
  EXPECT_EQ(pumped, 1); // no pumping inside the hook: false
  EXPECT_EQ(state().taskData.words[9], 0u);
  // A failing hook handler leaves the message to the normal processing; a native message of the
  // library's own range is then not heard a second time.
  events.seen.clear();
  // The handler now declines native events. The size message then goes on to normal processing and
  // adds a size event, while 0xC010 yields one native event, although normal processing would
  // report it as native too.
  events.failing = {nativeKind};
  ui.send(handle, 5, 0, 0x00100020);
  ui.send(handle, 0xC010, 1, 2);
  EXPECT_EQ(kindsOf(events.seen), (std::vector<std::uint32_t>{nativeKind, sizeKind, nativeKind}));
  // 1 switches the hook off and 2 on; afterwards the size message gives just its ordinary event.
  CVX_XGI::win_EnableHook(w, 1);
  events.seen.clear();
  ui.send(handle, 5, 0, 0x00100020);
  EXPECT_EQ(kindsOf(events.seen), (std::vector<std::uint32_t>{sizeKind}));
  const long button = control(8, w, {}, 3);
  CVX_XGI::xgi_ArgValidation(1);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_EnableHook(button, 2); }).text,
            u"win_EnableHook: Unsupported window type");
  CVX_XGI::xgi_ArgValidation(2);
  EXPECT_EQ(raisedBy([] { CVX_XGI::win_EnableHook(0x7777, 2); }).code, 6000);
}

TEST_F(WindowState, ProgramClassWindowsDeliverToTheClassHandler) {
  CVX_XGI::class_Create(u"gauge", &handler);
  // The null handler must not replace the first one: the events expected further down still have
  // to arrive.
  CVX_XGI::class_Create(u"gauge", nullptr); // registered once, its handler kept
  EXPECT_EQ(std::count(ui.log().begin(), ui.log().end(), "registerclass gauge 0x4008"), 1);
  CVX_XGI::class_Destroy(u"nothing"); // an unknown name changes nothing
  const long parent = window(2, 0, {0, 0, 50, 50});
  events.seen.clear();
  // Created through the window service by class name, not through win_Create. The library meets
  // the window only through the class, and still reports its type and sends the create event.
  const auto gauge = ui.createWindow(
      {u"gauge", u"", 0x50000000u, 0, {1, 1, 20, 20}, static_cast<windowHandle>(parent), 9, 0});
  ASSERT_NE(gauge, 0u);
  EXPECT_EQ(CVX_XGI::win_GetType(static_cast<long>(gauge)), 20);
  EXPECT_EQ(kindsOf(events.seen),
            (std::vector<std::uint32_t>{static_cast<std::uint32_t>(eventKind::create)}));
  EXPECT_EQ(valuesOf(CVX_XGI::win_GetState(static_cast<long>(gauge))).back(), 13u); // enabled
  // Without a dialog frame its close request goes to its parent.
  events.seen.clear();
  // 16 is the native close message. The window stays alive and the request is posted to the
  // parent, so it has to be fetched from the queue.
  ui.send(gauge, 16, 0, 0);
  EXPECT_TRUE(ui.isWindow(gauge));
  platform::nativeMessage posted;
  ASSERT_TRUE(ui.nextMessage(posted));
  EXPECT_EQ(posted.window, static_cast<windowHandle>(parent));
  EXPECT_EQ(posted.message, 16u);
  // A key or press the handler takes gets no default processing (result 1); one it fails does.
  EXPECT_EQ(ui.send(gauge, 256, 'A', 0), 1);
  EXPECT_EQ(ui.send(gauge, 513, 0, 0), 1);
  // Failing is how a handler declines an event: the same key that gave 1 above now gets default
  // processing and its result, 0.
  events.failing = {static_cast<std::uint32_t>(eventKind::keyDown)};
  EXPECT_EQ(ui.send(gauge, 256, 'A', 0), 0);
  events.failing.clear();
  events.seen.clear();
  ui.destroyWindow(gauge);
  EXPECT_EQ(kindsOf(events.seen),
            (std::vector<std::uint32_t>{static_cast<std::uint32_t>(eventKind::destroy)}));
  // The class goes after its last window; Windows refuses to unregister a class that still has
  // windows.
  CVX_XGI::class_Destroy(u"gauge");
  EXPECT_FALSE(ui.classExists(u"gauge"));
}

TEST_F(WindowState, TabAndEnterInAProgramClassWindow) {
  CVX_XGI::class_Create(u"gauge", &handler);
  const long parent = window(2, 0, {0, 0, 80, 80});
  const auto panel = static_cast<windowHandle>(parent);
  // 0x50010000 is a visible child with the tab stop bit, so the window takes part in the tab order
  // itself, ahead of the controls created after it.
  const windowHandle gauge = ui.createWindow({u"gauge", u"", 0x50010000u, 0, {0, 0, 9, 9}, panel, 1, 0});
  const auto edit = static_cast<windowHandle>(control(13, parent, {26}, 2));
  control(8, parent, {}, 3); // no tab stop
  const auto button = static_cast<windowHandle>(control(8, parent, {26, 23}, 4));
  events.failing = {static_cast<std::uint32_t>(eventKind::character)}; // the handler leaves Tab and Enter
  struct row {
    bool shift;
    windowHandle focusAfter;
  };
  // From the first tab stop, Tab goes to the edit control, and Shift+Tab wraps backwards to the
  // last stop, the button.
  for (const row& r : {row{false, edit}, row{true, button}}) {
    ui.setFocus(gauge);
    ui.system().keysHeld.clear();
    if (r.shift) ui.system().keysHeld.insert(0x10);
    ui.send(gauge, 0x102, 9, 0);
    EXPECT_EQ(ui.focus(), r.focusAfter) << r.shift;
  }
  // A handler that takes Tab keeps the focus where it is.
  events.failing.clear();
  // Back to the starting window, as the loop left the focus on the button.
  ui.setFocus(gauge);
  ui.send(gauge, 0x102, 9, 0);
  EXPECT_EQ(ui.focus(), gauge);
  // Enter not taken: the default push button's command goes to the parent.
  events.failing = {static_cast<std::uint32_t>(eventKind::character)};
  // 13 is Enter as a character. The command message 0x111 is posted, not sent, and carries the
  // button's identifier 4 and its handle.
  ui.send(gauge, 0x102, 13, 0);
  platform::nativeMessage posted;
  ASSERT_TRUE(ui.nextMessage(posted));
  EXPECT_EQ(posted.window, panel);
  EXPECT_EQ(posted.message, 0x111u);
  EXPECT_EQ(posted.wParam, 4u);
  EXPECT_EQ(posted.lParam, button);
  // The next control asked for by handle, or the next tab stop after the focus.
  ui.send(gauge, 0x28, edit, 1);
  EXPECT_EQ(ui.focus(), edit);
  // The loop's last row left Shift held.
  ui.system().keysHeld.clear();
  // From the edit control the next stop is the button, as the control with identifier 3 is no tab
  // stop.
  ui.send(gauge, 0x28, 0, 0);
  EXPECT_EQ(ui.focus(), button);
}

TEST_F(WindowState, TheTaskWindowShowsItsInitialState) {
  struct row {
    std::vector<std::uint32_t> flags;
    std::vector<std::string> shows; // the window service's show calls, in order
    std::int32_t systemMenuItems;   // -1: the system menu is left alone, else its items left
  };
  // Show calls are native numbers: 3 maximises, 2 minimises, 7 minimises without activating, 0
  // hides. So 14 with 11 is shown maximised and then hidden, while 15 with 11 takes a single call.
  // Flag 9 alone makes no call, and flag 5 in the last row keeps the system menu untouched.
  const row rows[] = {{{9, 14}, {"3"}, 5},  {{9, 14, 11}, {"3", "0"}, 5},
                      {{9, 15}, {"2"}, -1}, {{9, 15, 11}, {"7"}, -1},
                      {{9}, {}, -1},        {{9, 5, 14}, {"3"}, -1}};
  for (const row& r : rows) {
    // Each row runs the library from initialisation to end, so it gets a new window model and a
    // new library state. Resetting the state also drops the error handler, which is why it is
    // installed again.
    platform::headlessUi fresh;
    useWindowService(&fresh);
    state() = libraryState{};
    state().errorHandler = &throwRaised;
    const flagList flags(r.flags);
    const CVX_XGI::menu_struct noMenu{3, 0};
    std::vector<std::int32_t> commands; // the system menu's, read as the task window goes
    bool asked = false;
    events.action = [&](long w, const CVX_XGI::event_struct& e) {
      // The menu has to be read while the task window is being destroyed, because it is gone once
      // xgi_Init returns. Type 4 picks out the task window.
      if (e.kind != static_cast<std::uint32_t>(eventKind::destroy) || CVX_XGI::win_GetType(w) != 4) return;
      // The log is searched before the test asks for the menu itself, so that its own request
      // cannot be taken for the library's.
      for (const std::string& line : fresh.log()) asked = asked || line.rfind("systemmenu ", 0) == 0;
      const platform::menuHandle menu = fresh.systemMenu(static_cast<windowHandle>(w));
      for (std::int32_t i = 0; i < fresh.menuItemCount(menu); ++i)
        commands.push_back(fresh.menuItemId(menu, static_cast<std::uint32_t>(i)));
    };
    CVX_XGI::xgi_Init(flags.list(), &handler, &noMenu, nullptr, u"Demo");
    // The action refers to locals of this loop pass, so it must not outlive them.
    events.action = nullptr;
    std::vector<std::string> shows;
    // Keeps what follows the last space of a show line, the show number, and drops the handle.
    for (const std::string& line : fresh.log())
      if (line.rfind("show ", 0) == 0) shows.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(shows, r.shows) << r.flags.back();
    // Maximised without a maximise box, the task window's system menu loses Move and Size.
    EXPECT_EQ(asked, r.systemMenuItems >= 0) << r.flags.back();
    if (r.systemMenuItems >= 0) {
      // The commands left are restore, minimise, maximise, a separator with identifier 0, and
      // close.
      EXPECT_EQ(commands, (std::vector<std::int32_t>{0xF120, 0xF020, 0xF030, 0, 0xF060})) << r.flags.back();
    }
  }
}

} // namespace
} // namespace cvx::gui::test

namespace cvx::gui::test {
namespace {

constexpr std::uint32_t mouseDownKind = static_cast<std::uint32_t>(eventKind::mouseDown);
constexpr std::uint32_t mouseMoveKind = static_cast<std::uint32_t>(eventKind::mouseMove);
constexpr std::uint32_t destroyKind = static_cast<std::uint32_t>(eventKind::destroy);

TEST_F(WindowState, SubclassedWindowsHearTheirEventsBeforeTheirOwnProcedure) {
  std::vector<std::uint32_t> ownSeen; // the messages the window's own procedure saw
  // A class the library knows nothing about. Its procedure notes each message before the default
  // processing, which shows what gets past the subclass handler.
  ui.registerClass(u"foreign", 0, [&](windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
    ownSeen.push_back(m);
    return ui.defaultProcedure(w, m, wp, lp);
  });
  const long top = window(1, static_cast<long>(ui.desktopWindow()), {0, 0, 100, 80});
  const auto foreign =
      ui.createWindow({u"foreign", u"", 0x50000000, 0, {0, 0, 20, 20}, static_cast<windowHandle>(top), 5, 0});
  const long other = static_cast<long>(foreign);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_GetHandler(other); }).code, 6001); // not yet the library's
  // Switched off just for this check and restored at once, as the calls below need an initialised
  // library.
  state().initialised = false;
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_SetSubClassHandler(other, &handler, 1); }).text,
            u"win_SetSubClassHandler: XGI is not initialized");
  state().initialised = true;
  // The target must be a foreign window; one the library created itself is refused.
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_SetSubClassHandler(top, &handler, 1); }).text,
            u"win_SetSubClassHandler: Unsupported window type");

  CVX_XGI::win_SetSubClassHandler(other, &handler, 1);
  EXPECT_EQ(CVX_XGI::win_GetHandler(other)->code, handler.code);
  // Once subclassed, the window is accepted by the exports that work on the library's own windows,
  // and its cursor starts as number 1.
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_EnableHook(other, 1); }).code, 0);
  EXPECT_EQ(raisedBy([&] { CVX_XGI::win_GetState(other); }).code, 0);
  EXPECT_EQ(CVX_XGI::cursor_Get(other), 1);

  struct row {
    const char* what;
    std::uint32_t message, wParam, lParam;
    std::vector<std::uint32_t> failing;
    std::vector<std::uint32_t> heard; // event kinds
    // The rows depend on their order. The first click gives the window the focus, hence the extra
    // focus event; at the second it already has it, so only the press is heard.
    bool passedOn;
  } rows[] = {
      {"a handled click stays with the handler, and the window has the focus first",
       0x201,
       1,
       0x00050005,
       {},
       {static_cast<std::uint32_t>(eventKind::getFocus), mouseDownKind},
       false},
      {"a click the handler fails reaches the window",
       0x201,
       1,
       0x00050005,
       {mouseDownKind},
       {mouseDownKind},
       true},
      {"mouse moves always reach the window", 0x200, 0, 0x00050005, {}, {mouseMoveKind}, true},
      {"no paint events without draw tools", 0x0F, 0, 0, {}, {}, true},
  };
  for (const row& r : rows) {
    events.seen.clear();
    events.failing = r.failing;
    ownSeen.clear();
    ui.send(foreign, r.message, r.wParam, r.lParam);
    std::vector<std::uint32_t> kinds;
    for (const seenEvent& e : events.seen) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, r.heard) << r.what;
    // Looks for the row's own message, because a click may bring others, such as those for the
    // focus, to the window's procedure.
    EXPECT_EQ(std::find(ownSeen.begin(), ownSeen.end(), r.message) != ownSeen.end(), r.passedOn) << r.what;
  }
  events.failing.clear();

  // Over its own client area the window shows the cursor its record names.
  ownSeen.clear();
  // 0x20 is the native cursor request and the final 1 means the client area. The result 1 says it
  // was dealt with, so the window's own procedure does not see it.
  EXPECT_EQ(ui.send(foreign, 0x20, foreign, 1), 1);
  EXPECT_EQ(ui.cursors().shown(), 32512u);
  EXPECT_TRUE(ownSeen.empty());

  // Destroyed: the handler hears it, the window's own procedure too, and the record is gone.
  events.seen.clear();
  ownSeen.clear();
  ui.destroyWindow(foreign);
  ASSERT_FALSE(events.seen.empty());
  // Only the first event is checked, as others may follow it.
  EXPECT_EQ(events.seen.front().kind, destroyKind);
  EXPECT_NE(std::find(ownSeen.begin(), ownSeen.end(), 2u), ownSeen.end());
  // Without this removal a later window that received the same handle would be taken for a
  // subclassed one.
  EXPECT_TRUE(state().subclasses.empty());
}

} // namespace
} // namespace cvx::gui::test

namespace cvx::gui::test {
namespace {

TEST_F(WindowState, CursorEndOfSessionAndApplicationActivation) {
  const long top = window(1, static_cast<long>(ui.desktopWindow()), {0, 0, 100, 80});
  const long inner = window(2, top, {5, 5, 20, 20});
  const auto handle = static_cast<windowHandle>(top);
  struct cursorRow {
    const char* what;
    int number;
    std::uint32_t over, hit;
    std::int32_t result;
    std::uint32_t shown;
  } cursorRows[] = {
      {"over the window itself: its cursor", 1, handle, 1, 1, 32512},
      {"its I-beam", 3, handle, 1, 1, 32513},
      {"over a child: the child decides", 3, static_cast<std::uint32_t>(inner), 1, 0, 0},
      {"outside the client area: default processing", 3, handle, 2, 0, 0},
  };
  for (const cursorRow& r : cursorRows) {
    CVX_XGI::cursor_Set(top, r.number, 0);
    CVX_XGI::cursor_SetArrow();
    // Cleared last, so that a cursor shown afterwards comes from the message, and 0 means that
    // none was set.
    ui.setCursor(0);
    EXPECT_EQ(ui.send(handle, 0x20, r.over, r.hit), r.result) << r.what;
    EXPECT_EQ(ui.cursors().shown(), r.shown) << r.what;
  }

  constexpr std::uint32_t endSessionKind = static_cast<std::uint32_t>(eventKind::endSession);
  events.seen.clear();
  EXPECT_EQ(ui.send(handle, 17, 0, 0), 0); // handled: the session may not end
  // A declined event lets the session end, so the result becomes 1. The event is still recorded,
  // which is why its kind appears twice in the final list.
  events.failing = {endSessionKind};
  EXPECT_EQ(ui.send(handle, 17, 0, 0), 1);
  events.failing.clear();
  // 28 is the native message for the application gaining (1) or losing (0) activation; it arrives
  // as event kinds 31 and 32.
  ui.send(handle, 28, 1, 0);
  ui.send(handle, 28, 0, 0);
  std::vector<std::uint32_t> kinds;
  for (const seenEvent& e : events.seen) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<std::uint32_t>{endSessionKind, endSessionKind, 31, 32}));
}

} // namespace
} // namespace cvx::gui::test
