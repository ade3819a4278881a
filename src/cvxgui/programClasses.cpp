// Program window classes (class_Create, class_Destroy) and the procedure of their windows.
#include "programClasses.h"

#include "cvxgui/core/eventTranslation.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/heap.h"
#include "eventDelivery.h"
#include "guiExports.h"
#include "libraryPalette.h"
#include "libraryState.h"
#include "ownerDrawing.h"
#include "platform/textCase.h"
#include "windowProcedures.h"
#include "windowRecords.h"

#include <algorithm>
#include <cstring>

namespace cvx::gui {
namespace {

// CS_GLOBALCLASS | CS_DBLCLKS.
constexpr std::uint32_t programClassStyle = 0x4008;
constexpr std::uint32_t wmGetDlgCode = 0x87, dlgcWantAllKeys = 4;
// Only the first 60 characters of a class name are kept.
constexpr std::size_t nameRoom = 60;

struct classRecord {
  char16_t name[nameRoom + 1];
  CVX_XGI::RAVAVE_EHANDLER_STRUCT handler;
};

std::vector<classRecord*>& classRecords() {
  static std::vector<classRecord*> records;
  return records;
}

std::u16string_view keptName(std::u16string_view name) {
  return name.substr(0, nameRoom);
}

classRecord* findClass(std::u16string_view name) {
  for (classRecord* r : classRecords())
    if (std::u16string_view(r->name) == keptName(name)) return r;
  return nullptr;
}

constexpr std::uint32_t wmNextDlgCtl = 0x28, tabKey = 9, enterKey = 13;
constexpr std::int32_t vkShift = 0x10;

std::vector<platform::windowHandle> siblingsOf(platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  const platform::windowHandle parent = ui.parent(window);
  std::vector<platform::windowHandle> siblings;
  for (platform::windowHandle w : ui.descendants(parent))
    if (ui.parent(w) == parent) siblings.push_back(w);
  return siblings;
}

bool takesTabFocus(platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  return ui.isVisible(window) && ui.isEnabled(window) && (ui.style(window) & native::wsTabStop);
}

// Moves the focus from `window` to the next visible, enabled tab stop among its siblings (the
// previous one while Shift is held), wrapping around; with `tryThis` the window itself comes
// first. Whether the focus moved.
bool focusNext(platform::windowHandle window, bool tryThis) {
  platform::nativeUi& ui = windowService();
  if (tryThis && takesTabFocus(window)) {
    ui.setFocus(window);
    return true;
  }
  const std::vector<platform::windowHandle> siblings = siblingsOf(window);
  const auto at = std::find(siblings.begin(), siblings.end(), window);
  if (at == siblings.end()) return false;
  const std::size_t n = siblings.size(), from = static_cast<std::size_t>(at - siblings.begin());
  const bool back = ui.keyHeld(vkShift);
  for (std::size_t step = 1; step < n; ++step) {
    const platform::windowHandle next = siblings[back ? (from + n - step) % n : (from + step) % n];
    if (takesTabFocus(next)) {
      ui.setFocus(next);
      return true;
    }
  }
  return false;
}

// Tab from a program-class window: into its first tab stop when it holds controls of its own
// (WS_EX_CONTROLPARENT), else to the next tab stop, climbing to the parents up to the current
// dialog when its own siblings have none.
void tabFrom(platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  if (ui.extendedStyle(window) & native::wsExControlParent) {
    for (platform::windowHandle child : ui.descendants(window))
      if (ui.parent(child) == window && takesTabFocus(child)) {
        ui.setFocus(child);
        return;
      }
  }
  if (focusNext(window, false)) return;
  const platform::windowHandle dialog = state().taskData.words[currentDialogWord];
  for (platform::windowHandle p = ui.parent(window); p != 0 && p != dialog; p = ui.parent(p))
    if (focusNext(p, true)) return;
}

// Enter in a program-class window: the command of the first visible, enabled default push button
// among its siblings goes to the parent.
void enterFrom(platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  for (platform::windowHandle w : siblingsOf(window)) {
    if (!platform::equalIgnoringCase(ui.className(w), u"BUTTON") || !ui.isVisible(w) || !ui.isEnabled(w) ||
        (ui.style(w) & 15) != native::bsDefPushButton)
      continue;
    ui.post(ui.parent(window), native::wmCommand, ui.controlId(w) & 0xFFFF, w);
    return;
  }
}

// WM_NEXTDLGCTL: the focus window's next tab stop when it is not the last (the first, going back)
// of its siblings; else this window's; else each parent's in turn up to the current dialog.
void nextControl(platform::windowHandle window, bool back) {
  platform::nativeUi& ui = windowService();
  const platform::windowHandle focus = ui.focus();
  if (focus != 0) {
    const std::vector<platform::windowHandle> siblings = siblingsOf(focus);
    const bool atEnd = !siblings.empty() && (back ? siblings.front() : siblings.back()) == focus;
    if (!atEnd && focusNext(focus, false)) return;
  }
  if (ui.focus() != focus || focusNext(window, false)) return;
  const platform::windowHandle dialog = state().taskData.words[currentDialogWord];
  for (platform::windowHandle p = ui.parent(window); p != 0 && p != dialog; p = ui.parent(p))
    if (focusNext(p, true)) return;
}

} // namespace

bool isProgramClass(std::u16string_view name) {
  return state().initialised && findClass(name) != nullptr;
}

const CVX_XGI::RAVAVE_EHANDLER_STRUCT* programClassHandler(std::u16string_view name) {
  const classRecord* r = state().initialised ? findClass(name) : nullptr;
  return r ? &r->handler : nullptr;
}

void releaseProgramClasses() {
  for (classRecord* r : classRecords()) {
    std::memset(r, 0, sizeof *r);
    kernel::ReleaseHeap(r);
  }
  classRecords().clear();
}

std::int32_t classProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                            std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  if (std::int32_t hooked = 0; nativeHookTook(window, message, wParam, lParam, hooked)) return hooked;
  if (std::int32_t drawn = 0; ownerDrawMessageTook(window, message, lParam, drawn)) return drawn;
  switch (message) {
  case native::wmCreate: {
    CVX_XGI::_win_data* record = newWindowRecord();
    if (const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler = programClassHandler(ui.className(window)))
      record->handler = *handler;
    record->winType = wintype::programClass;
    record->cursorId = 1;
    record->noOwnMenu = 1;
    record->style = ui.style(window);
    record->valid = 1;
    ui.setWindowWord(window, 0, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record)));
    deliverEvent(window, message, {eventKind::create, {0}});
    return 0;
  }
  case native::wmDestroy: {
    deliverDestroyEvent(window, message);
    releaseWindowRecord(window);
    return 0;
  }
  case native::wmClose:
    // A window without a dialog frame passes the request on to its parent.
    if (!(ui.style(window) & native::wsDlgFrame)) {
      if (const platform::windowHandle parent = ui.parent(window)) ui.post(parent, native::wmClose, 0, 0);
      return 0;
    }
    if (deliverEvent(window, message, {eventKind::closeRequest, {}}).handled) return 0;
    return ui.defaultProcedure(window, message, wParam, lParam);
  case native::wmSetCursor: {
    std::int32_t shown = 0;
    if (showWindowCursor(window, wParam, lParam, shown)) return shown;
    return ui.defaultProcedure(window, message, wParam, lParam);
  }
  case wmGetDlgCode:
    return dlgcWantAllKeys;
  case native::wmGetFont: {
    const CVX_XGI::_win_data* record = recordOf(window);
    return record ? static_cast<std::int32_t>(record->font) : 0;
  }
  case native::wmPaint:
    paintWindow(window);
    return 0;
  case native::wmEraseBkgnd:
    if (std::int32_t result = 0; eraseBackgroundTook(window, wParam, result)) return result;
    return ui.defaultProcedure(window, message, wParam, lParam);
  case native::wmQueryNewPalette:
  case native::wmPaletteChanged: {
    std::int32_t result = 0;
    paletteMessageTook(window, message, wParam, result);
    return result;
  }
  case native::wmCommand:
    state().commandSeen = true;
    break;
  case wmNextDlgCtl:
    if (lParam != 0)
      ui.setFocus(static_cast<platform::windowHandle>(wParam));
    else
      nextControl(window, wParam != 0);
    return 0;
  case native::wmChar:
    if (wParam == tabKey || wParam == enterKey) {
      bool handled = false;
      for (const event& e : eventsForMessage(message, wParam, lParam, translationContextFor(window)))
        handled = deliverEvent(window, message, e).handled || handled;
      if (!handled && ui.isWindow(window)) {
        if (wParam == tabKey)
          tabFrom(window);
        else
          enterFrom(window);
      }
      return ui.isWindow(window) ? ui.defaultProcedure(window, message, wParam, lParam) : 0;
    }
    break;
  default:
    break;
  }
  if (message >= native::wmFirstNative && nativeHookActive(window))
    return ui.defaultProcedure(window, message, wParam, lParam);
  beforeDelivery(window, message);
  const std::vector<event> events = eventsForMessage(message, wParam, lParam, translationContextFor(window));
  bool handled = false;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0 && !ui.isWindow(window)) return 0; // a handler destroyed its own window
    const bool took = deliverEvent(window, message, events[i]).handled;
    if (i == 0) handled = took;
  }
  // A key or mouse-button message the handler took gets no default processing.
  const bool keyOrButton = (message >= native::wmKeyDown && message <= native::wmSysKeyUp) ||
                           (message >= native::wmLButtonDown && message <= native::wmXButtonDblClk &&
                            message != native::wmMouseWheel);
  if (keyOrButton && handled) return 1;
  return ui.isWindow(window) ? ui.defaultProcedure(window, message, wParam, lParam) : 0;
}

} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL class_Create(const char16_t* name, const RAVAVE_EHANDLER_STRUCT* handler) {
  const std::u16string_view className = name ? std::u16string_view(name) : std::u16string_view();
  cvx::platform::nativeUi& ui = windowService();
  if (!ui.classExists(className) && !ui.registerClass(className, programClassStyle, &classProcedure))
    raiseGuiError(6220, u"class_Create: Cannot register class.");
  // Without initialisation there is no class list: the class exists, its windows have no handler.
  if (!state().initialised || findClass(className)) return;
  auto* record = reinterpret_cast<classRecord*>(cvx::kernel::AllocUncollectableHeap(sizeof(classRecord)));
  std::memset(record, 0, sizeof *record);
  const std::u16string_view kept = keptName(className);
  std::copy(kept.begin(), kept.end(), record->name);
  if (handler) record->handler = *handler;
  classRecords().push_back(record);
}

void CVX_XGI_STDCALL class_Destroy(const char16_t* name) {
  const std::u16string_view className = name ? std::u16string_view(name) : std::u16string_view();
  windowService().unregisterClass(className);
  if (classRecord* record = findClass(className)) {
    std::erase(classRecords(), record);
    std::memset(record, 0, sizeof *record);
    cvx::kernel::ReleaseHeap(record);
  }
}

} // namespace CVX_XGI
