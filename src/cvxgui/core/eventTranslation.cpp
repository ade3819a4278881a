// The translation tables: special keys, scroll codes, control notifications, and the message
// switch of a library window's procedure.
#include "eventTranslation.h"

#include "nativeConstants.h"

namespace cvx::gui {
namespace {

using namespace native;

// Turns raw window messages into the library's list of events. eventsForMessage tries the mouse
// buttons first and then switches on the message; commands, scrolling and the wheel go to helpers
// that append to the same vector, so one message can give no event, one or several. What the
// message words do not hold, such as modifiers, wheel lines or a control's type, comes from the
// caller's translationContext, and nothing is kept between calls. Owner-draw and measure requests
// have entry points of their own.
struct specialKey {
  std::uint32_t virtualKey;
  std::int32_t code;
  // The code reported while Control is held; equal to the plain code for keys that Control does
  // not change.
  std::int32_t withControl;
};

// Right, Left, Home and End are the entries with a second code: Home gives 307, or 309 with
// Control.
constexpr specialKey specialKeys[] = {
    {vkUp, 301, 301},   {vkDown, 302, 302},  {vkRight, 303, 314},  {vkLeft, 304, 313},   {vkPrior, 305, 305},
    {vkNext, 306, 306}, {vkHome, 307, 309},  {vkEnd, 308, 310},    {vkInsert, 312, 312}, {vkBack, 315, 315},
    {vkHelp, 316, 316}, {vkClear, 317, 317}, {vkDelete, 318, 318},
};

// Goes through a signed 16-bit type so that coordinates left of or above the origin stay negative:
// 0xFFFF gives -1.
std::int32_t low16(std::uint32_t v) {
  return static_cast<std::int16_t>(v & 0xFFFF);
}
std::int32_t high16(std::uint32_t v) {
  return static_cast<std::int16_t>(v >> 16);
}
point pointOf(std::uint32_t lParam) {
  return {low16(lParam), high16(lParam)};
}

// Lists the buttons held during a mouse move, in the fixed order 0 left, 1 right, 2 middle; empty
// when none of them is down.
std::vector<std::int32_t> pressedButtons(std::uint32_t keyState) {
  std::vector<std::int32_t> list;
  if (keyState & mkLButton) list.push_back(0);
  if (keyState & mkRButton) list.push_back(1);
  if (keyState & mkMButton) list.push_back(2);
  return list;
}

// Mouse-button messages: event kind and button, or kind 0.
struct buttonMessage {
  std::int32_t kind;
  std::int32_t button;
};
// Kind 0 tells eventsForMessage that this is no button message and that its own switch must handle
// it.
buttonMessage buttonOf(std::uint32_t message, std::uint32_t wParam) {
  switch (message) {
  case wmLButtonDown:
    return {eventKind::mouseDown, 0};
  case wmLButtonUp:
    return {eventKind::mouseUp, 0};
  case wmLButtonDblClk:
    return {eventKind::mouseDouble, 0};
  case wmRButtonDown:
    return {eventKind::mouseDown, 1};
  case wmRButtonUp:
    return {eventKind::mouseUp, 1};
  case wmRButtonDblClk:
    return {eventKind::mouseDouble, 1};
  case wmMButtonDown:
    return {eventKind::mouseDown, 2};
  case wmMButtonUp:
    return {eventKind::mouseUp, 2};
  case wmMButtonDblClk:
    return {eventKind::mouseDouble, 2};
  case wmXButtonDown:
    return {eventKind::mouseDown, high16(wParam) + 3};
  case wmXButtonUp:
    return {eventKind::mouseUp, high16(wParam) + 3};
  case wmXButtonDblClk:
    return {eventKind::mouseDouble, high16(wParam) + 3};
  default:
    return {0, 0};
  }
}

// The lookup callback is optional; without it a control's type reads as 0.
std::int32_t wintypeOf(const translationContext& c, std::uint32_t window) {
  return c.controlWintype ? c.controlWintype(window) : 0;
}

void commandEvents(std::vector<event>& out, std::uint32_t wParam, std::uint32_t lParam,
                   const translationContext& c) {
  const auto mods = static_cast<std::int32_t>(c.modifiers);
  // A command without a control handle comes from a menu or an accelerator, and the low word of
  // wParam is the item's id.
  if (lParam == 0) {
    out.push_back({eventKind::menu, {static_cast<std::int32_t>(wParam & 0xFFFF), mods}});
    return;
  }
  // Control notifications sent while a dialog is still being built are dropped; menu commands
  // above are not affected.
  if (c.dialogBeingCreated) return;
  const std::int32_t type = wintypeOf(c, lParam);
  // The notification code is in the high word of wParam; no result means that the library has no
  // event for it.
  std::optional<controlInfo> info = controlInfoFor(type, wParam >> 16, c.editChangeSuppressed);
  if (!info) return;
  // Functor 0 marks a control of the program's own class, whose notification is passed on as the
  // raw message words.
  if (info->functor == 0) {
    out.push_back({eventKind::native,
                   {static_cast<std::int32_t>(wmCommand), static_cast<std::int32_t>(wParam),
                    static_cast<std::int32_t>(lParam)}});
    return;
  }
  out.push_back(
      {eventKind::control,
       {static_cast<std::int32_t>(wParam & 0xFFFF), type, static_cast<std::int32_t>(lParam), *info}});
}

void scrollEvents(std::vector<event>& out, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam,
                  const translationContext& c) {
  const std::int32_t type = lParam ? wintypeOf(c, lParam) : 0;
  // A handle alone is not enough: unless the sender is known as a scroll bar, the message counts
  // as scrolling of the window itself.
  const bool fromControl = type == wintype::horizontalScrollBar || type == wintype::verticalScrollBar;
  if (!fromControl) {
    // The thumb position is a signed 16-bit value, so a position of 40000 would arrive as -25536.
    out.push_back({message == wmVScroll ? eventKind::vScroll : eventKind::hScroll,
                   {windowScrollCode(wParam & 0xFFFF), high16(wParam)}});
    return;
  }
  if (c.dialogBeingCreated) return;
  const std::int32_t id = c.controlId ? c.controlId(lParam) : 0;
  // Functor 1 is the scroll-bar notification, and the only one here that fills in the scroll code
  // and position.
  controlInfo info{1, controlScrollCode(wParam & 0xFFFF), high16(wParam)};
  out.push_back({eventKind::control,
                 {id, message == wmHScroll ? wintype::horizontalScrollBar : wintype::verticalScrollBar,
                  static_cast<std::int32_t>(lParam), info}});
}

void wheelEvents(std::vector<event>& out, std::uint32_t wParam, std::uint32_t lParam,
                 const translationContext& c) {
  const std::int32_t delta = high16(wParam);
  // With Control held, the wheel gives one mouseWheel event with the raw delta instead of scroll
  // events; Shift as well changes the modifier value from 2 to 3.
  if (c.modifiers & keyModifier::control) {
    const std::int32_t mods = (c.modifiers & keyModifier::shift) ? 3 : 2;
    out.push_back({eventKind::mouseWheel, {pointOf(lParam), mods, 0, delta}});
    return;
  }
  const bool away = delta > 0;
  // A negative line count selects page scrolling: one event per message, code 3 for page up or 4
  // for page down.
  if (c.wheelLines < 0) {
    out.push_back({eventKind::vScroll, {away ? 3 : 4, 0}});
    return;
  }
  // Sends one line event per configured line: 3 lines and a delta of 120 give three events with
  // code 1. A count of 0 gives none.
  for (std::int32_t i = 0; i < c.wheelLines; ++i) out.push_back({eventKind::vScroll, {away ? 1 : 2, 0}});
}

} // namespace

// Function keys are moved above 0x10000 so that they cannot collide with the small codes: F1
// (0x70) gives 0x10070. Keys in neither group keep their virtual-key code and are marked as not
// special.
keyCode translateKey(std::uint32_t virtualKey, bool controlHeld) {
  if (virtualKey >= vkF1 && virtualKey <= vkF24)
    return {static_cast<std::int32_t>(0x10000 + virtualKey), true};
  for (const auto& k : specialKeys)
    if (k.virtualKey == virtualKey) return {controlHeld ? k.withControl : k.code, true};
  return {static_cast<std::int32_t>(virtualKey), false};
}

// Native codes 0-7 become 1-8, and 0 is left to mean an unknown code.
std::int32_t windowScrollCode(std::uint32_t nativeCode) {
  return nativeCode <= 7 ? static_cast<std::int32_t>(nativeCode) + 1 : 0;
}

// Has a shorter range than windowScrollCode: native codes 6 and 7 give 0 here.
std::int32_t controlScrollCode(std::uint32_t nativeCode) {
  return nativeCode <= 5 ? static_cast<std::int32_t>(nativeCode) + 1 : 0;
}

// Reduces each control type's notification codes to shared functors, for example 2 for gaining the
// focus, 3 for losing it and 4 for changed text. The suppressed flag silences text changes only.
std::optional<controlInfo> controlInfoFor(std::int32_t type, std::uint32_t notification, bool suppressed) {
  auto info = [](std::int32_t functor) { return std::optional<controlInfo>(controlInfo{functor, 0, 0}); };
  switch (type) {
  case wintype::edit:
    if (notification == enSetFocus) return info(2);
    if (notification == enKillFocus) return info(3);
    if (notification == enChange && !suppressed) return info(4);
    return std::nullopt;
  case wintype::listBox:
    if (notification == 2) return info(6);
    if (notification == 4) return info(2);
    if (notification == 5) return info(3);
    // Any other list box notification, not just a selection change, is reported as functor 5.
    return info(5);
  case wintype::listButton:
  case wintype::listEdit:
    // Combo boxes number their notifications differently from list boxes: gaining the focus is 3
    // here but 4 there, so the two cases cannot be merged.
    switch (notification) {
    case 1:
      return info(5);
    case 2:
      return info(6);
    case 3:
      return info(2);
    case 4:
      return info(3);
    case 5:
      return suppressed ? std::nullopt : info(4);
    case 7:
      return info(8);
    case 8:
      return info(7);
    default:
      return std::nullopt;
    }
  case wintype::programClass:
    return info(0);
  default:
    return info(6);
  }
}

std::vector<event> eventsForMessage(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam,
                                    const translationContext& c) {
  std::vector<event> out;
  const auto mods = static_cast<std::int32_t>(c.modifiers);
  const auto word = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
  // Button messages share one event shape, so they are handled here and never reach the switch.
  if (buttonMessage b = buttonOf(message, wParam); b.kind != 0) {
    out.push_back({b.kind, {pointOf(lParam), mods, b.button}});
    return out;
  }
  switch (message) {
  case wmCreate:
    out.push_back({eventKind::create, {c.creationData}});
    break;
  case wmDestroy:
    out.push_back({eventKind::destroy, {}});
    break;
  case wmMove:
    // Signed halves matter here, because a window can lie at negative coordinates.
    out.push_back({eventKind::move, {low16(lParam), high16(lParam)}});
    break;
  case wmSize:
    out.push_back({eventKind::size, {low16(lParam), high16(lParam)}});
    break;
  case wmSetFocus:
    out.push_back({eventKind::getFocus, {}});
    break;
  case wmKillFocus:
    out.push_back({eventKind::loseFocus, {}});
    break;
  case wmPaint:
    // An empty paint rectangle means that there is nothing to redraw, so no update event is sent.
    if (c.paintRect != rectangle{}) out.push_back({eventKind::update, {c.paintRect}});
    break;
  case wmClose:
    out.push_back({eventKind::closeRequest, {}});
    break;
  case wmQueryEndSession:
    out.push_back({eventKind::endSession, {1}});
    break;
  case wmEraseBkgnd:
    if (c.eraseEvents) out.push_back({eventKind::eraseBackground, {}});
    break;
  case wmEndSession:
    // wParam is 0 when the session is not ending after all, and the window then lives on.
    if (wParam != 0) out.push_back({eventKind::destroy, {}});
    break;
  case wmActivateApp:
    out.push_back({wParam ? eventKind::activate : eventKind::deactivate, {}});
    break;
  case wmKeyDown:
  case wmSysKeyDown: {
    keyCode key = translateKey(wParam, (c.modifiers & keyModifier::control) != 0);
    out.push_back({eventKind::keyDown, {key.code, mods}});
    // Keys such as Up produce no wmChar, so the character event follows directly: Up gives keyDown
    // 301 and then character 301. For ordinary keys the wmChar case supplies it.
    if (key.special && key.code != 9) out.push_back({eventKind::character, {key.code, mods}});
    break;
  }
  case wmKeyUp:
  case wmSysKeyUp: {
    keyCode key = translateKey(wParam, (c.modifiers & keyModifier::control) != 0);
    out.push_back({eventKind::keyUp, {key.code, mods}});
    break;
  }
  case wmChar:
    out.push_back({eventKind::character, {word(wParam), mods}});
    break;
  case wmCommand:
    commandEvents(out, wParam, lParam, c);
    break;
  case wmTimer:
    out.push_back({eventKind::timer, {word(wParam)}});
    break;
  case wmHScroll:
  case wmVScroll:
    scrollEvents(out, message, wParam, lParam, c);
    break;
  case wmInitMenu:
    out.push_back({eventKind::initMenu, {}});
    break;
  case wmMouseMove:
    out.push_back({eventKind::mouseMove, {pointOf(lParam), mods, pressedButtons(wParam)}});
    break;
  case wmMouseWheel:
    wheelEvents(out, wParam, lParam, c);
    break;
  case wmParentNotify:
    // The low word of wParam names the child's message; only a right-button press is passed on, as
    // button 1.
    if ((wParam & 0xFFFF) == wmRButtonDown) out.push_back({eventKind::mouseDown, {pointOf(lParam), mods, 1}});
    break;
  case wmMdiActivate:
    // lParam holds the handle of the child being activated, so any window other than that one is
    // losing activation.
    out.push_back({lParam == c.window ? eventKind::mdiActivate : eventKind::mdiDeactivate, {}});
    break;
  case wmEndApplication:
    out.push_back({eventKind::endApplication, {word(lParam)}});
    break;
  case wmUserEvent:
    out.push_back({eventKind::user, {word(wParam), word(lParam)}});
    break;
  default:
    // Messages from wmFirstNative up to 0xFFFF are passed on raw; the rest yield an empty list.
    if (message >= wmFirstNative && message <= 0xFFFF)
      out.push_back({eventKind::native, {word(message), word(wParam), word(lParam)}});
    break;
  }
  return out;
}

namespace {

constexpr std::uint32_t odtMenu = 1, odtButton = 4;
constexpr std::uint32_t odaDrawEntire = 1, odaSelect = 2, odaFocus = 4;
constexpr std::uint32_t odsSelected = 1, odsGrayed = 2, odsDisabled = 4, odsChecked = 8, odsFocus = 0x10;

std::int32_t word(std::uint32_t v) {
  return static_cast<std::int32_t>(v);
}

// Shifts control types 2, 3 and 4 down to 1, 2 and 3; menus and unknown types give 0.
std::int32_t ownerDrawKind(std::uint32_t controlType) {
  return controlType > odtMenu && controlType <= odtButton ? static_cast<std::int32_t>(controlType - 1) : 0;
}

} // namespace

event ownerDrawEvent(const drawItemFields& item) {
  const bool menu = item.controlType == odtMenu;
  std::int32_t action = 0;
  // The action is compared as a whole value, so a combination of action bits leaves it at 0.
  if (item.action == odaDrawEntire)
    action = 1;
  else if (item.action == odaSelect)
    action = 3;
  else if (item.action == odaFocus)
    action = 2;
  // The order of the tests fixes the order in the list: a state of 0x11, focus and selected, gives
  // 5 and then 1.
  std::vector<std::int32_t> states;
  if (item.state & odsDisabled) states.push_back(4);
  if (item.state & odsGrayed) states.push_back(3);
  if (item.state & odsFocus) states.push_back(5);
  if (item.state & odsChecked) states.push_back(2);
  if (item.state & odsSelected) states.push_back(1);
  // For a menu, the control id, the control handle and the item data are reported as 0; the item
  // id is kept.
  return {eventKind::ownerDraw,
          {ownerDrawKind(item.controlType), menu ? 0 : word(item.controlId), word(item.itemId),
           std::vector<std::int32_t>{action}, std::move(states), menu ? 0 : word(item.control), item.rect,
           menu ? 0 : word(item.itemData)}};
}

event measureItemEvent(std::uint32_t controlType, std::uint32_t controlId, std::uint32_t itemId,
                       std::uint32_t itemData) {
  const bool menu = controlType == odtMenu;
  return {eventKind::ownerMeasureItem,
          {ownerDrawKind(controlType), menu ? 0 : word(controlId), word(itemId), menu ? 0 : word(itemData)}};
}

itemSize measuredItemSize(std::int32_t handlerResult) {
  // Unsigned, so that the shift below brings in zeros even when the handler's result is negative.
  const auto bits = static_cast<std::uint32_t>(handlerResult);
  itemSize size;
  // A half that is 0 leaves the default of itemSize in place: 0x00140064 gives width 100 and
  // height 20, while 0x00140000 changes only the height.
  if (bits & 0xFFFF) size.width = bits & 0xFFFF;
  if (bits >> 16) size.height = bits >> 16;
  return size;
}

} // namespace cvx::gui
