// The frame's record is the task window's; the MDI client (task-data word 44) is placed at the
// margins of task-data words 4-7 and gets the window menu found in the frame's menu. Menu commands
// go to the active document when it has its own menu, else to the frame; the window menu's own
// commands (tile, cascade, arrange, next, close) are done here. A close request that the frame's
// handler leaves asks each document first; the frame goes only when none stays.
#include "mdiProcedures.h"

#include "cvxgui/core/eventTranslation.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/windowTypes.h"
#include "eventDelivery.h"
#include "libraryState.h"
#include "mdiWindowMenu.h"
#include "ownerDrawing.h"
#include "windowProcedures.h"
#include "windowRecords.h"

namespace cvx::gui {
namespace {

using namespace native;
constexpr std::uint32_t mdiClientStyle = 0x56300001, wsMaximizeBox = 0x10000;
constexpr int swShowNormal = 1;
constexpr int clientWord = 44, topMarginWord = 4, bottomMarginWord = 5, rightMarginWord = 6,
              leftMarginWord = 7;

platform::windowHandle clientWindow() {
  return state().taskData.words[clientWord];
}

platform::menuHandle ownMenu(platform::windowHandle window) {
  const CVX_XGI::_win_data* record = recordOf(window);
  return record && !record->noOwnMenu ? record->menu : 0;
}

platform::menuHandle frameMenu() {
  const CVX_XGI::_win_data* record = recordOf(state().taskWindow);
  return record ? record->menu : 0;
}

platform::windowHandle activeDocument() {
  const platform::windowHandle client = clientWindow();
  return client
             ? static_cast<platform::windowHandle>(windowService().send(client, native::wmMdiGetActive, 0, 0))
             : 0;
}

// The client's rectangle inside a frame of the given client size, within the margins.
platform::nativeRect clientPlace(std::int32_t width, std::int32_t height) {
  const std::uint32_t* words = state().taskData.words;
  const auto margin = [&](int word) { return static_cast<std::int32_t>(words[word]); };
  return {margin(leftMarginWord), margin(topMarginWord), width - margin(rightMarginWord),
          height - margin(bottomMarginWord)};
}

std::int32_t frameDefault(platform::windowHandle frame, std::uint32_t message, std::uint32_t wParam,
                          std::uint32_t lParam) {
  return windowService().frameDefaultProcedure(frame, clientWindow(), message, wParam, lParam);
}

void createFrame(platform::windowHandle frame, std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  CVX_XGI::_win_data* record = newWindowRecord();
  if (lParam)
    fillWindowRecord(
        *record, *reinterpret_cast<const CVX_XGI::wincreate_struct*>(static_cast<std::uintptr_t>(lParam)));
  record->winType = wintype::task;
  record->taskData = &state().taskData;
  state().taskWindow = frame;
  ui.setWindowWord(frame, 0, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record)));
  const platform::nativeRect area = ui.clientRect(frame);
  const platform::windowHandle client =
      ui.createMdiClient(frame, clientPlace(area.right, area.bottom), mdiClientStyle,
                         findWindowMenu(record->menu).subMenu, firstDocumentId);
  state().taskData.words[clientWord] = client;
  deliverEvent(frame, native::wmCreate, {eventKind::create, {static_cast<std::int32_t>(record->data)}});
  state().mdiFrameCreated = true;
  if (state().mdiCloseAsked) {
    state().mdiCloseAsked = false;
    ui.destroyWindow(frame);
  }
}

// The window menu's own commands; false for any other command.
bool windowMenuCommand(std::uint32_t id) {
  platform::nativeUi& ui = windowService();
  const platform::windowHandle client = clientWindow();
  const platform::windowHandle active = activeDocument();
  switch (id) {
  case tileCommand:
    ui.send(client, wmMdiTile, 0, 0);
    return true;
  case cascadeCommand:
    ui.send(client, wmMdiCascade, 0, 0);
    return true;
  case arrangeIconsCommand:
    ui.send(client, wmMdiIconArrange, 0, 0);
    return true;
  case nextDocumentCommand:
    if (active) ui.send(client, wmMdiNext, active, 0);
    return true;
  case closeDocumentCommand:
    if (active) ui.send(active, native::wmClose, 0, 0);
    return true;
  default:
    return false;
  }
}

// The client's own windows that are documents: icon titles (owned by their document) are not.
bool isDocumentOf(platform::windowHandle client, platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  return ui.isWindow(window) && ui.parent(window) == client && ui.owner(window) == 0;
}

// A close request the frame's handler left: each document is asked (restored first) and destroyed
// when it agrees, or destroyed at once with attribute 10012; the frame closes when none is left.
// Only the documents are asked: the windows inside one that stays open keep their state.
std::int32_t closeFrame(platform::windowHandle frame, std::uint32_t wParam, std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  const platform::windowHandle client = clientWindow();
  if (recordOf(frame) && client) {
    for (platform::windowHandle document : ui.descendants(client)) {
      if (!isDocumentOf(client, document)) continue;
      if (state().settings.closeWithoutAsking) {
        ui.send(client, wmMdiDestroy, document, 0);
        continue;
      }
      ui.send(client, wmMdiRestore, document, 0);
      if (ui.send(document, native::wmClose, 0, 0) != 0 && ui.isWindow(document))
        ui.send(client, wmMdiDestroy, document, 0);
    }
    for (platform::windowHandle left : ui.descendants(client))
      if (isDocumentOf(client, left)) return 0; // a document stays open, and so does the frame
  }
  return frameDefault(frame, native::wmClose, wParam, lParam);
}

// The frame shows the activated document's menu (its own when the document has none) with the
// window menu found where it was last shown.
void showDocumentMenu(platform::windowHandle activated, platform::windowHandle deactivated) {
  platform::nativeUi& ui = windowService();
  if (activated && !(ui.style(activated) & wsMaximizeBox) && !(ui.style(activated) & native::wsMinimize))
    ui.showWindow(activated, swShowNormal);
  const platform::menuHandle shown = activated && ownMenu(activated) ? ownMenu(activated) : frameMenu();
  const platform::menuHandle holding =
      deactivated && ownMenu(deactivated) ? ownMenu(deactivated) : frameMenu();
  platform::menuHandle windowMenu = findWindowMenu(holding).subMenu;
  if (!windowMenu) windowMenu = findWindowMenu(shown).subMenu;
  ui.send(clientWindow(), wmMdiSetMenu, shown, windowMenu);
  ui.drawMenuBar(state().taskWindow);
}

} // namespace

std::int32_t mdiFrameProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                               std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  if (std::int32_t hooked = 0; nativeHookTook(window, message, wParam, lParam, hooked)) return hooked;
  if (std::int32_t drawn = 0; ownerDrawMessageTook(window, message, lParam, drawn)) return drawn;
  switch (message) {
  case native::wmCreate:
    createFrame(window, lParam);
    return 0;
  case native::wmSize: {
    if (const platform::windowHandle client = clientWindow()) {
      const auto width = static_cast<std::int16_t>(lParam & 0xFFFF),
                 height = static_cast<std::int16_t>(lParam >> 16);
      ui.moveWindow(client, clientPlace(width, height));
      ui.send(client, wmMdiIconArrange, 0, 0);
    }
    for (const event& e : eventsForMessage(message, wParam, lParam, translationContextFor(window)))
      deliverEvent(window, message, e);
    return 0;
  }
  case native::wmCommand: {
    state().commandSeen = true;
    if (lParam != 0) break; // a control's: translated below
    const std::uint32_t id = wParam & 0xFFFF;
    if (windowMenuCommand(id)) return 0;
    // A document chosen in the window menu is the default processing's.
    if (id >= firstDocumentId) return frameDefault(window, message, wParam, lParam);
    const platform::windowHandle active = activeDocument();
    if (active && ownMenu(active)) {
      ui.send(active, message, wParam, lParam);
      return 0;
    }
    for (const event& e : eventsForMessage(message, wParam, lParam, translationContextFor(window)))
      deliverEvent(window, message, e);
    return 0;
  }
  case native::wmInitMenu: {
    const platform::windowHandle active = activeDocument();
    if (active && ownMenu(active)) {
      ui.send(active, message, wParam, lParam);
      return frameDefault(window, message, wParam, lParam);
    }
    deliverEvent(window, message, {eventKind::initMenu, {}});
    frameDefault(window, message, wParam, lParam);
    return 0;
  }
  case native::wmClose:
    if (!state().mdiFrameCreated) {
      state().mdiCloseAsked = true;
      return 0;
    }
    if (deliverEvent(window, message, {eventKind::closeRequest, {}}).handled) return 0;
    return closeFrame(window, wParam, lParam);
  case native::wmDestroy:
    deliverDestroyEvent(window, message);
    releaseWindowRecord(window);
    state().taskData.words[clientWord] = 0;
    state().mdiFrameCreated = false;
    ui.postQuit(0); // ends the main loop
    return 0;
  case native::wmPaint:
  case native::wmEraseBkgnd:
    return frameDefault(window, message, wParam, lParam);
  case wmEndSession:
    if (wParam != 0) deliverEvent(window, message, {eventKind::destroy, {}});
    return frameDefault(window, message, wParam, lParam);
  case native::wmSetCursor: {
    // Over the MDI client the frame's own cursor shows.
    std::int32_t shown = 0;
    const std::uint32_t over = wParam == clientWindow() ? window : wParam;
    if (showWindowCursor(window, over, lParam, shown)) return shown;
    return frameDefault(window, message, wParam, lParam);
  }
  default:
    break;
  }
  const platform::windowProcedure byDefault = &frameDefault;
  if (std::int32_t result = 0; frameMessageTook(window, message, wParam, lParam, byDefault, result))
    return result;
  return translatedMessage(window, message, wParam, lParam, byDefault);
}

std::int32_t mdiDocumentProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                                  std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  if (std::int32_t hooked = 0; nativeHookTook(window, message, wParam, lParam, hooked)) return hooked;
  if (std::int32_t drawn = 0; ownerDrawMessageTook(window, message, lParam, drawn)) return drawn;
  const platform::windowProcedure byDefault = [&ui](platform::windowHandle w, std::uint32_t m,
                                                    std::uint32_t wp, std::uint32_t lp) {
    return ui.documentDefaultProcedure(w, m, wp, lp);
  };
  switch (message) {
  case native::wmCreate: {
    CVX_XGI::_win_data* record = newWindowRecord();
    if (lParam)
      fillWindowRecord(
          *record, *reinterpret_cast<const CVX_XGI::wincreate_struct*>(static_cast<std::uintptr_t>(lParam)));
    ui.setWindowWord(window, 0, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record)));
    deliverEvent(window, message, {eventKind::create, {static_cast<std::int32_t>(record->data)}});
    if (ui.isWindow(window)) ui.setFocus(window);
    return ui.isWindow(window) ? byDefault(window, message, wParam, lParam) : 0;
  }
  case native::wmClose:
    if (deliverEvent(window, message, {eventKind::closeRequest, {}}).handled) return 0;
    return byDefault(window, message, wParam, lParam);
  case native::wmMdiActivate: {
    const auto deactivated = static_cast<platform::windowHandle>(wParam);
    const auto activated = static_cast<platform::windowHandle>(lParam);
    if (activated != window && deactivated != window) return byDefault(window, message, wParam, lParam);
    deliverEvent(window, 0, {activated == window ? eventKind::mdiActivate : eventKind::mdiDeactivate, {}});
    if (activated == window || activated == 0) showDocumentMenu(activated, deactivated);
    return 0;
  }
  case native::wmDestroy:
    deliverDestroyEvent(window, message);
    releaseWindowRecord(window);
    return byDefault(window, message, wParam, lParam);
  case native::wmPaint:
    paintWindow(window);
    return 0;
  case native::wmSetCursor: {
    std::int32_t shown = 0;
    if (showWindowCursor(window, wParam, lParam, shown)) return shown;
    return byDefault(window, message, wParam, lParam);
  }
  default:
    break;
  }
  if (std::int32_t result = 0; frameMessageTook(window, message, wParam, lParam, byDefault, result))
    return result;
  return translatedMessage(window, message, wParam, lParam, byDefault);
}

} // namespace cvx::gui
