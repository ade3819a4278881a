// frameProcedure: WM_CREATE fills the record from the creation record and delivers `e_create`,
// WM_DESTROY delivers `e_destroy` and releases the record, WM_CLOSE destroys the window unless
// the handler handled `e_closerequest`; the task window's destruction releases the records of the
// library's other pop-up windows and posts the quit message; WM_PARENTNOTIFY keeps the task
// window's active child, which receives the menu commands when it shows its own menu; every other
// message goes through the event translation.
#include "windowProcedures.h"

#include "cvxgui/core/eventTranslation.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/styleFlags.h"
#include "drawingTarget.h"
#include "eventDelivery.h"
#include "guiRecords.h"
#include "heapValues.h"
#include "libraryPalette.h"
#include "libraryState.h"
#include "ownerDrawing.h"
#include "systemAttributes.h"
#include "taskWindowChildren.h"
#include "windowRecords.h"

namespace cvx::gui {

void fillWindowRecord(CVX_XGI::_win_data& record, const CVX_XGI::wincreate_struct& creation) {
  record.winType = creation.wintype;
  record.menu = creation.menu;
  record.noOwnMenu = creation.noMenu;
  record.handler = {creation.handlerCode, creation.handlerObject};
  record.style = creation.style;
  record.data = creation.data;
  record.cursorId = 1;
  record.mapMode = 1;
  record.viewportExt[0] = record.viewportExt[1] = 1;
  record.windowExt[0] = record.windowExt[1] = 1;
  record.drawMode = 12;
  record.backColor = 0xFFFFFF;
  record.backMode = 1;
  record.drawToolsReady = 1;
  record.valid = 1;
}

translationContext translationContextFor(platform::windowHandle window) {
  translationContext c;
  c.window = window;
  c.wheelLines = windowService().wheelScrollLines();
  c.editChangeSuppressed = editChangesSuppressed();
  c.controlWintype = [](std::uint32_t control) {
    platform::nativeUi& ui = windowService();
    return ui.isWindow(control) ? classToWintype(ui.className(control), ui.style(control), false) : 0;
  };
  c.controlId = [](std::uint32_t control) {
    return static_cast<std::int32_t>(windowService().controlId(control));
  };
  return c;
}

bool nativeHookActive(platform::windowHandle window) {
  const CVX_XGI::_win_data* record = recordOf(window);
  return record && record->valid && record->nativeHook;
}

bool nativeHookTook(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                    std::uint32_t lParam, std::int32_t& result) {
  if (!nativeHookActive(window)) return false;
  std::uint32_t* words = state().taskData.words;
  const std::uint32_t outer = words[nativeHookWord];
  words[nativeHookWord] = 1; // the loops pump nothing meanwhile
  const deliveryResult r =
      deliverEvent(window, 0,
                   {eventKind::native,
                    {static_cast<std::int32_t>(message), static_cast<std::int32_t>(wParam),
                     static_cast<std::int32_t>(lParam)}});
  words[nativeHookWord] = outer;
  if (!r.handled) return false;
  result = r.value;
  return true;
}

void paintWindow(platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  CVX_XGI::_win_data* record = recordOf(window);
  bool erase = false;
  const platform::nativeRect area = ui.beginPaint(window, erase);
  if (record && record->paintWindow == window) {
    ui.endPaint(window);
    ui.invalidate(window, &area, false);
    return;
  }
  if (!record) {
    ui.endPaint(window);
    return;
  }
  const rectangle painted{area.left, area.top, area.right, area.bottom};
  record->paintWindow = window;
  record->updateRect = heapRect(painted);
  const paintState paint = beginPaintContext(window, *record);
  deliverEvent(window, native::wmPaint, {eventKind::update, {painted}});
  // The handler may have destroyed the window, and its record with it.
  CVX_XGI::_win_data* still = recordOf(window) == record ? record : nullptr;
  endPaintContext(still, paint);
  if (still) {
    record->updateRect = nullptr;
    record->paintWindow = 0;
  }
  ui.endPaint(window);
  graphicsService().paintEnded(window);
}

bool showWindowCursor(platform::windowHandle window, std::uint32_t wParam, std::uint32_t lParam,
                      std::int32_t& result) {
  constexpr std::uint32_t htClient = 1;
  if ((lParam & 0xFFFF) != htClient) return false; // other hit areas: default processing
  // Over the client area: the window's own cursor over itself; over a child, the child decides.
  result = 0;
  if (wParam == window) {
    windowService().setCursor(recordCursor(recordOf(window)));
    result = 1;
  }
  return true;
}

std::int32_t frameProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                            std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  if (std::int32_t hooked = 0; nativeHookTook(window, message, wParam, lParam, hooked)) return hooked;
  if (std::int32_t drawn = 0; ownerDrawMessageTook(window, message, lParam, drawn)) return drawn;
  switch (message) {
  case native::wmPaint:
    paintWindow(window);
    return 0;
  case native::wmCommand:
    state().commandSeen = true;
    // A menu command goes to the active child when it shows its own menu.
    if (const platform::windowHandle target = menuCommandTarget(window); lParam == 0 && target != window) {
      for (const event& e : eventsForMessage(message, wParam, lParam, translationContextFor(target)))
        deliverEvent(target, message, e);
      return 0;
    }
    break;
  case native::wmParentNotify:
    for (const event& e : eventsForMessage(message, wParam, lParam, translationContextFor(window)))
      deliverEvent(window, message, e); // a right-button press
    if (ui.isWindow(window)) childNotified(window, wParam, lParam);
    return 0;
  case native::wmCreate: {
    CVX_XGI::_win_data* record = newWindowRecord();
    if (lParam)
      fillWindowRecord(
          *record, *reinterpret_cast<const CVX_XGI::wincreate_struct*>(static_cast<std::uintptr_t>(lParam)));
    if (record->winType == wintype::task) {
      record->taskData = &state().taskData;
      state().taskWindow = window;
    }
    ui.setWindowWord(window, 0, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record)));
    deliverEvent(window, message, {eventKind::create, {static_cast<std::int32_t>(record->data)}});
    return 0;
  }
  case native::wmDestroy: {
    deliverDestroyEvent(window, message);
    const CVX_XGI::_win_data* record = recordOf(window);
    const bool isTask = record && record->winType == wintype::task;
    if (isTask) {
      releaseLibraryPopups(window);
      ui.postQuit(0); // ends the main loop
    }
    releaseWindowRecord(window);
    return 0;
  }
  case native::wmClose:
    if (!deliverEvent(window, message, {eventKind::closeRequest, {}}).handled) ui.destroyWindow(window);
    return 0;
  case native::wmSetCursor: {
    std::int32_t shown = 0;
    if (showWindowCursor(window, wParam, lParam, shown)) return shown;
    break;
  }
  default:
    break;
  }
  const platform::windowProcedure byDefault = [&ui](platform::windowHandle w, std::uint32_t m,
                                                    std::uint32_t wp, std::uint32_t lp) {
    return ui.defaultProcedure(w, m, wp, lp);
  };
  if (std::int32_t result = 0; frameMessageTook(window, message, wParam, lParam, byDefault, result))
    return result;
  return translatedMessage(window, message, wParam, lParam, byDefault);
}

bool eraseBackgroundTook(platform::windowHandle window, std::uint32_t dc, std::int32_t& result) {
  constexpr int eraseEventsWord = 2;
  result = 0;
  if (state().taskData.words[eraseEventsWord] == 0) return true; // neither delivered nor erased
  CVX_XGI::_win_data* record = recordOf(window);
  if (!record) return false;
  // While the handler runs, the erase's context is the window's drawing target.
  record->eraseDC = dc;
  record->eraseWindow = window;
  const bool handled = deliverEvent(window, native::wmEraseBkgnd, {eventKind::eraseBackground, {}}).handled;
  if (recordOf(window) == record) record->eraseWindow = record->eraseDC = 0;
  return handled;
}

bool frameMessageTook(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                      std::uint32_t lParam, const platform::windowProcedure& byDefault,
                      std::int32_t& result) {
  platform::nativeUi& ui = windowService();
  if (paletteMessageTook(window, message, wParam, result)) return true;
  switch (message) {
  case native::wmEraseBkgnd:
    return eraseBackgroundTook(window, wParam, result);
  case native::wmGetFont: {
    const CVX_XGI::_win_data* record = recordOf(window);
    result = record ? static_cast<std::int32_t>(record->font) : 0;
    return true;
  }
  case native::wmQueryEndSession:
    // A handled end-session event refuses the end of the session.
    result = deliverEvent(window, message, {eventKind::endSession, {1}}).handled ? 0 : 1;
    return true;
  case native::wmActivateApp:
    result = byDefault(window, message, wParam, lParam);
    deliverEvent(window, 0, {wParam ? eventKind::activate : eventKind::deactivate, {}});
    return true;
  case native::wmMouseMove:
    if (state().cursorHidden == 1) {
      // The mouse moved: the cursor that cursor_Hide hid comes back.
      state().cursorHidden = -1;
      ui.showCursor(true);
      ui.releaseCapture();
    }
    return false;
  default:
    return false;
  }
}

void beforeDelivery(platform::windowHandle window, std::uint32_t message) {
  platform::nativeUi& ui = windowService();
  switch (message) {
  case native::wmKillFocus:
    ui.destroyCaret();
    break;
  case native::wmLButtonDown:
  case native::wmRButtonDown:
  case native::wmMButtonDown:
  case native::wmXButtonDown:
    // A press gives the window the focus unless the focus is already in it.
    for (platform::windowHandle w = ui.focus(); w != 0; w = ui.parent(w))
      if (w == window) return;
    ui.setFocus(window);
    break;
  default:
    break;
  }
}

std::int32_t translatedMessage(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                               std::uint32_t lParam, const platform::windowProcedure& byDefault) {
  platform::nativeUi& ui = windowService();
  beforeDelivery(window, message);
  // A window with a native hook heard of the library's native messages through it already.
  if (message >= native::wmFirstNative && nativeHookActive(window))
    return byDefault(window, message, wParam, lParam);
  const std::vector<event> events = eventsForMessage(message, wParam, lParam, translationContextFor(window));
  if (events.empty()) return byDefault(window, message, wParam, lParam);
  deliveryResult first;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0 && !ui.isWindow(window)) break; // a handler destroyed its own window
    const deliveryResult r = deliverEvent(window, message, events[i]);
    if (i == 0) first = r;
  }
  if (message >= native::wmEndApplication) return first.value; // the library's own messages
  return ui.isWindow(window) ? byDefault(window, message, wParam, lParam) : 0;
}

std::int32_t iconProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                           std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  if (message == native::wmPaint) {
    constexpr std::int32_t colourButtonFace = 15;
    bool erase = false;
    const platform::nativeRect area = ui.beginPaint(window, erase);
    platform::nativeGraphics& g = graphicsService();
    if (const platform::gdiHandle dc = g.paintDC(window)) {
      // The painted area in the button face, then the icon in its own size at the top left.
      const std::uint32_t face = ui.systemColour(colourButtonFace);
      const platform::gdiHandle pen = g.createPen({0, 1, face}), brush = g.createBrush({0, face, 0});
      const platform::gdiHandle oldPen = pen ? g.select(dc, pen) : 0,
                                oldBrush = brush ? g.select(dc, brush) : 0;
      g.rectangle(dc, area);
      g.setBackColor(dc, face);
      g.drawIcon(dc, 0, ui.windowWord(window, 0) & 0xFFFF, {0, 0});
      if (oldBrush) g.select(dc, oldBrush);
      if (oldPen) g.select(dc, oldPen);
      if (brush) g.deleteObject(brush);
      if (pen) g.deleteObject(pen);
    }
    ui.endPaint(window);
    g.paintEnded(window);
  }
  return ui.defaultProcedure(window, message, wParam, lParam);
}

} // namespace cvx::gui
