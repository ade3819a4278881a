// Native messages into events: one table of (message, wParam, lParam, key state) and the events
// they become, written from the event tables, plus the control notifications.
#include "cvxgui/core/eventTranslation.h"

#include <gtest/gtest.h>

namespace cvx::gui {
namespace {

// The semicolon after each event lets one string comparison check the number, order and content of
// the events. No events give an empty string.
std::string textOf(const std::vector<event>& events) {
  std::string out;
  for (const auto& e : events) out += eventText(e) + ";";
  return out;
}

// Each row gets a context of its own, so apart from the key state it shows what the context's
// defaults produce.
TEST(EventTranslation, MessagesToEvents) {
  struct row {
    std::uint32_t message, wParam, lParam, modifiers;
    const char* events;
  };
  // Left (37) is 304 alone and 313 with modifier 2, and such keys yield e_char at once; F1 becomes
  // 0x70 + 0x10000 = 65648. Letters and Tab yield only e_keydown, since their characters arrive as
  // message 258. Coordinates are signed 16-bit halves of lParam, so 0xFFFFFFFF is (-1,-1). Scroll
  // codes move up by one, except that 8 (SB_ENDSCROLL) becomes 0. A wheel notch of 120 is
  // e_mousewheel in the rows with modifiers and three e_vscroll events without.
  const row rows[] = {
      {256, 37, 0, 2, "e_keydown 313 2;e_char 313 2;"},
      {256, 37, 0, 0, "e_keydown 304 0;e_char 304 0;"},
      {256, 39, 0, 2, "e_keydown 314 2;e_char 314 2;"},
      {256, 36, 0, 3, "e_keydown 309 3;e_char 309 3;"},
      {260, 35, 0, 2, "e_keydown 310 2;e_char 310 2;"},
      {256, 0x70, 0, 0, "e_keydown 65648 0;e_char 65648 0;"},
      {256, 0x41, 0, 1, "e_keydown 65 1;"},
      {256, 9, 0, 0, "e_keydown 9 0;"},
      {257, 46, 0, 0, "e_keyup 318 0;"},
      {258, 97, 0, 4, "e_char 97 4;"},
      {512, 0x11, 0x00200010, 0, "e_mousemove pnt(16,32) 0 [0,2];"},
      {512, 0x02, 0xFFFFFFFF, 1, "e_mousemove pnt(-1,-1) 1 [1];"},
      {513, 1, 0x00050003, 2, "e_mousedown pnt(3,5) 2 0;"},
      {517, 0, 0, 0, "e_mouseup pnt(0,0) 0 1;"},
      {521, 0, 0, 0, "e_mousedbl pnt(0,0) 0 2;"},
      {523, 0x00020000, 0, 0, "e_mousedown pnt(0,0) 0 5;"},
      {5, 0, 0xFFFF0010, 0, "e_size 16 -1;"},
      {3, 0, 0x0002FFF6, 0, "e_move -10 2;"},
      {277, 7, 0, 0, "e_vscroll 8 0;"},
      {277, 8, 0, 0, "e_vscroll 0 0;"},
      {276, 0xFFFE0004, 0, 0, "e_hscroll 5 -2;"},
      {273, 0x10064, 0, 2, "e_menu 100 2;"},
      {273, 0x03000005, 0x1234, 0, "e_control 5 0 4660 activated;"},
      {275, 901, 0, 0, "e_timer 901;"},
      {0xC00F, 7, 8, 0, "e_user 7 8;"},
      {0xC010, 1, 2, 0, "e_native 49168 1 2;"},
      {0xC000, 0, 3, 0, "e_endapplication 3;"},
      {522, 0xFF880000, 0x00140028, 2, "e_mousewheel pnt(40,20) 2 0 -120;"},
      {522, 0x00780000, 0, 3, "e_mousewheel pnt(0,0) 3 0 120;"},
      {522, 0x00780000, 0, 0, "e_vscroll 1 0;e_vscroll 1 0;e_vscroll 1 0;"},
      {522, 0xFF880000, 0, 0, "e_vscroll 2 0;e_vscroll 2 0;e_vscroll 2 0;"},
      {528, 516, 0x00040002, 0, "e_mousedown pnt(2,4) 0 1;"},
      {528, 513, 0x00040002, 0, ""},
      {16, 0, 0, 0, "e_closerequest;"},
      {17, 0, 0, 0, "e_endsession 1;"},
      {22, 1, 0, 0, "e_destroy;"},
      {22, 0, 0, 0, ""},
      {28, 1, 0, 0, "e_activate;"},
      {28, 0, 0, 0, "e_deactivate;"},
      {7, 0, 0, 0, "e_getfocus;"},
      {8, 0, 0, 0, "e_losefocus;"},
      {278, 0, 0, 0, "e_initmenu;"},
      {15, 0, 0, 0, ""}, // nothing to paint
      {0x400, 0, 0, 0, ""},
  };
  for (const auto& r : rows) {
    translationContext c;
    c.modifiers = r.modifiers;
    EXPECT_EQ(textOf(eventsForMessage(r.message, r.wParam, r.lParam, c)), r.events) << r.message;
  }
}

// The same context is changed step by step, so each assertion also depends on the settings made
// above it. Moving one changes what it proves.
TEST(EventTranslation, ContextDecidesWhatOnlyTheWindowSystemKnows) {
  translationContext c;
  // The lookup is keyed by the control's window, which the messages carry in lParam; 0 means that
  // the window is not a known control.
  c.controlWintype = [](std::uint32_t w) { return w == 0x20 ? 12 : w == 0x30 ? 13 : w == 0x40 ? 20 : 0; };
  c.controlId = [](std::uint32_t) { return 44; };
  // With a known control in lParam a scroll message becomes e_control, with its id taken from
  // controlId. Code 7 gives 0 here, whereas the window's own scroll bar gives 8 for it.
  EXPECT_EQ(textOf(eventsForMessage(277, 7, 0x20, c)), "e_control 44 12 32 scroll(0,0);");
  EXPECT_EQ(textOf(eventsForMessage(277, 0x00050004, 0x20, c)), "e_control 44 12 32 scroll(5,5);");
  // In message 273 the low word of wParam is the control id and the high word the notification, so
  // 0x03000009 is EN_CHANGE from control 9.
  EXPECT_EQ(textOf(eventsForMessage(273, 0x03000009, 0x30, c)), "e_control 9 13 48 modified;");
  EXPECT_EQ(textOf(eventsForMessage(273, 0x01000009, 0x30, c)), "e_control 9 13 48 getfocus;");
  EXPECT_EQ(textOf(eventsForMessage(273, 0x00000009, 0x40, c)), "e_native 273 9 64;");
  // Suppression covers the change notification only; losing the focus is still reported until
  // dialogBeingCreated silences that as well.
  c.editChangeSuppressed = true;
  EXPECT_EQ(textOf(eventsForMessage(273, 0x03000009, 0x30, c)), "");
  EXPECT_EQ(textOf(eventsForMessage(273, 0x02000009, 0x30, c)), "e_control 9 13 48 losefocus;");
  c.dialogBeingCreated = true;
  EXPECT_EQ(textOf(eventsForMessage(273, 0x02000009, 0x30, c)), "");
  // A line count of -1 means scrolling by page, so one notch gives a single event with code 4
  // instead of several line events.
  c.wheelLines = -1;
  EXPECT_EQ(textOf(eventsForMessage(522, 0xFF880000, 0, c)), "e_vscroll 4 0;");
  // A rectangle of zero width is still painted because it is not all zeros; the default context
  // yields no e_update.
  c.paintRect = {0, 0, 0, 1};
  EXPECT_EQ(textOf(eventsForMessage(15, 0, 0, c)), "e_update rct(0,0,0,1);");
  c.eraseEvents = false;
  EXPECT_EQ(textOf(eventsForMessage(20, 0, 0, c)), "");
  // In message 546 lParam is the window gaining activation and wParam the one losing it, so the
  // event depends on which of them equals c.window.
  c.window = 5;
  EXPECT_EQ(textOf(eventsForMessage(546, 0, 5, c)), "e_mdiactivate;");
  EXPECT_EQ(textOf(eventsForMessage(546, 5, 6, c)), "e_mdideactivate;");
}

// A notification number has meaning only together with the control type: 5 gives functor 3 for
// type 15, 4 for type 17 and 6 for type 10. Type 15 treats the unknown 99 like 1, while type 16
// drops 6.
TEST(EventTranslation, ControlNotifications) {
  struct row {
    std::int32_t wintype;
    std::uint32_t notification;
    std::int32_t functor; // -1: nothing delivered
  };
  const row rows[] = {
      {15, 2, 6},  {15, 4, 2},      {15, 5, 3}, {15, 1, 5}, {15, 99, 5}, {16, 1, 5},
      {17, 2, 6},  {16, 3, 2},      {16, 4, 3}, {17, 5, 4}, {16, 7, 8},  {16, 8, 7},
      {16, 6, -1}, {13, 0x400, -1}, {8, 0, 6},  {10, 5, 6}, {20, 1, 0},  {0, 1, 6},
  };
  for (const auto& r : rows) {
    auto info = controlInfoFor(r.wintype, r.notification, false);
    EXPECT_EQ(info ? info->functor : -1, r.functor) << r.wintype << " " << r.notification;
  }
}

// Owner drawing: kinds from the native types, the action and state lists in their order, and the
// words a menu item leaves 0 although its record carries them.
TEST(EventTranslation, OwnerDrawAndMeasureItems) {
  struct row {
    drawItemFields item;
    const char* text;
  };
  // For native type 1 (a menu) the id, the 0x500 word and the item data are zeroed. That hangs on
  // the native type and not on the resulting kind: type 5 also becomes kind 0 but keeps its words.
  // The state list has a fixed order that is not bit order, so 0x0A gives [3,2]. Action 8 is
  // unknown and gives 0.
  const row rows[] = {
      {{2, 7, 3, 1, 0x01, 0x500, {1, 2, 30, 14}, 99}, "e_ownerdraw 1 7 3 [1] [1] 1280 rct(1,2,30,14) 99"},
      {{1, 7, 40, 2, 0x1F, 0x500, {0, 0, 5, 5}, 99}, "e_ownerdraw 0 0 40 [3] [4,3,5,2,1] 0 rct(0,0,5,5) 0"},
      {{3, 8, 0, 4, 0x10, 0x600, {}, 0}, "e_ownerdraw 2 8 0 [2] [5] 1536 rct(0,0,0,0) 0"},
      {{4, 9, 0, 8, 0x0A, 0x700, {}, 5}, "e_ownerdraw 3 9 0 [0] [3,2] 1792 rct(0,0,0,0) 5"},
      {{5, 9, 0, 1, 0, 0x800, {}, 6}, "e_ownerdraw 0 9 0 [1] [] 2048 rct(0,0,0,0) 6"},
  };
  for (const auto& r : rows) EXPECT_EQ(eventText(ownerDrawEvent(r.item)), r.text);
  // Measuring clears the same words for a menu: id 7 and data 99 both become 0.
  EXPECT_EQ(eventText(measureItemEvent(1, 7, 40, 99)), "e_ownermeasureitem 0 0 40 0");
  EXPECT_EQ(eventText(measureItemEvent(2, 7, 3, 99)), "e_ownermeasureitem 1 7 3 99");
  // The low word is the width and the high word the height, and each falls back to 10 on its own
  // when it is 0. The words are unsigned, so 0xFFFF is a height of 65535 and not -1.
  const itemSize sizes[] = {measuredItemSize(0), measuredItemSize(0x00140030), measuredItemSize(0x00000030),
                            measuredItemSize(static_cast<std::int32_t>(0xFFFF0000))};
  EXPECT_EQ(sizes[0].width, 10u);
  EXPECT_EQ(sizes[0].height, 10u);
  EXPECT_EQ(sizes[1].width, 0x30u);
  EXPECT_EQ(sizes[1].height, 0x14u);
  EXPECT_EQ(sizes[2].height, 10u);
  EXPECT_EQ(sizes[3].width, 10u);
  EXPECT_EQ(sizes[3].height, 0xFFFFu);
}

} // namespace
} // namespace cvx::gui
