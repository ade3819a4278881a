// Subclassing for the program: win_SetSubClassHandler puts the library's procedure in front of a
// window's own (and of a list edit's edit field), the window gets a record of the library whose
// handler hears the window's events, and at the window's destruction the procedures go back and
// the record goes. Program-class windows only take the handler as their subclass handler.
#include "subclassing.h"

#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/windowTypes.h"
#include "eventDelivery.h"
#include "guiExports.h"
#include "libraryPalette.h"
#include "libraryState.h"
#include "ownerDrawing.h"
#include "runtimeCore/languageBoolean.h"
#include "windowProcedures.h"
#include "windowRecords.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace cvx::gui {
namespace {

constexpr std::uint32_t listEditFieldId = 1001, htClient = 1;

subclassRecord* findSubclass(platform::windowHandle window) {
  for (subclassRecord& s : state().subclasses)
    if (s.window == window) return &s;
  return nullptr;
}

// The subclass record of a window or of its second window (the edit field of a list edit).
subclassRecord* findBySecond(platform::windowHandle window) {
  for (subclassRecord& s : state().subclasses)
    if (s.second == window && window != 0) return &s;
  return nullptr;
}

std::int32_t passOn(const platform::windowProcedure& previous, platform::windowHandle window,
                    std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) {
  return previous ? previous(window, message, wParam, lParam)
                  : windowService().defaultProcedure(window, message, wParam, lParam);
}

// The record of a subclassed window goes: its procedures back, its record released, its entry
// unlinked.
void unsubclass(platform::windowHandle window) {
  auto& list = state().subclasses;
  auto it = std::find_if(list.begin(), list.end(),
                         [window](const subclassRecord& s) { return s.window == window; });
  if (it == list.end()) return;
  platform::nativeUi& ui = windowService();
  if (ui.isWindow(it->window)) ui.subclassWindow(it->window, it->previous);
  if (it->second && ui.isWindow(it->second)) ui.subclassWindow(it->second, it->secondPrevious);
  releaseWindowRecord(window);
  list.erase(it);
}

std::int32_t subclassProcedure(platform::windowHandle window, std::uint32_t message, std::uint32_t wParam,
                               std::uint32_t lParam) {
  platform::nativeUi& ui = windowService();
  const subclassRecord* own = findSubclass(window);
  const subclassRecord* found = own ? own : findBySecond(window);
  if (!found) return ui.defaultProcedure(window, message, wParam, lParam);
  // Copies: a handler may unsubclass or destroy while the message is handled.
  const platform::windowHandle target = found->window;
  const platform::windowProcedure previous = own ? found->previous : found->secondPrevious;
  const bool drawTools = own && found->drawTools;

  if (std::int32_t hooked = 0; nativeHookTook(target, message, wParam, lParam, hooked)) return hooked;
  if (message == native::wmSetCursor && wParam == window && (lParam & 0xFFFF) == htClient) {
    // Over the window's own client area: the cursor of its record (the edit field of a list edit
    // has none of its own and shows the arrow).
    ui.setCursor(recordCursor(own ? found->record : nullptr));
    return 1;
  }
  if (message == native::wmDestroy && own) {
    deliverDestroyEvent(target, message);
    unsubclass(window);
    return passOn(previous, window, message, wParam, lParam);
  }
  const bool mdiClient = target == mdiClientWindow();
  if (std::int32_t drawn = 0; !mdiClient && ownerDrawMessageTook(target, message, lParam, drawn))
    return drawn;
  const bool paint = message == native::wmPaint || message == native::wmEraseBkgnd;
  if (message == native::wmPaint && drawTools && !mdiClient) {
    // The program draws the window: its paint is delivered as `e_update` with the paint context.
    paintWindow(target);
    return 0;
  }
  if (message == native::wmEraseBkgnd && drawTools && !mdiClient) {
    if (std::int32_t result = 0; eraseBackgroundTook(target, wParam, result)) return result;
    return ui.isWindow(window) ? passOn(previous, window, message, wParam, lParam) : 0;
  }
  if (std::int32_t result = 0; !mdiClient && paletteMessageTook(target, message, wParam, result))
    return result;
  bool processed = false;
  if (!mdiClient && (!paint || drawTools)) {
    beforeDelivery(target, message);
    const std::vector<event> events =
        eventsForMessage(message, wParam, lParam, translationContextFor(target));
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (i > 0 && !ui.isWindow(target)) break; // a handler destroyed the window
      processed = deliverEvent(target, message, events[i]).handled || processed;
    }
  }
  if (message == native::wmRenderAllFormats) return 0;
  if (processed && message != native::wmMouseMove) return 0;
  return ui.isWindow(window) ? passOn(previous, window, message, wParam, lParam) : 0;
}

CVX_XGI::_win_data* newSubclassedRecord(const CVX_XGI::RAVAVE_EHANDLER_STRUCT& handler) {
  CVX_XGI::_win_data* record = newWindowRecord();
  std::memset(record, 0, sizeof *record);
  record->valid = 1;
  record->noOwnMenu = 1;
  record->cursorId = 1;
  record->viewportExt[0] = record->viewportExt[1] = 1;
  record->windowExt[0] = record->windowExt[1] = 1;
  record->handler = handler;
  return record;
}

} // namespace

bool isSubclassed(platform::windowHandle window) {
  return findSubclass(window) != nullptr;
}

platform::windowProcedure setWindowProcedure(platform::windowHandle window,
                                             platform::windowProcedure procedure) {
  if (subclassRecord* s = findSubclass(window)) return std::exchange(s->previous, std::move(procedure));
  return windowService().subclassWindow(window, std::move(procedure));
}

CVX_XGI::_win_data* subclassedRecordOf(platform::windowHandle window) {
  const subclassRecord* s = findSubclass(window);
  return s ? s->record : nullptr;
}

void releaseSubclasses() {
  while (!state().subclasses.empty()) unsubclass(state().subclasses.front().window);
}

} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL win_SetSubClassHandler(long window, const RAVAVE_EHANDLER_STRUCT* handler,
                                            int setDrawTools) {
  const auto handle = static_cast<cvx::platform::windowHandle>(window);
  const std::int32_t type = win_GetType(window);
  const bool drawTools = cvx::runtime::isLanguageTrue(setDrawTools);
  if (!state().initialised) raiseGuiError(6009, u"win_SetSubClassHandler: XGI is not initialized");
  if (state().validation && !wintype::isControl(type) && type != wintype::programClass &&
      type != wintype::none)
    raiseGuiError(6001, u"win_SetSubClassHandler: Unsupported window type");
  const RAVAVE_EHANDLER_STRUCT pair = handler ? *handler : RAVAVE_EHANDLER_STRUCT{};
  cvx::platform::nativeUi& ui = windowService();
  if (type == wintype::programClass) {
    if (_win_data* record = recordOf(handle)) record->subclassHandler = pair;
    return;
  }
  if (subclassRecord* existing = findSubclass(handle)) {
    existing->record->handler = pair;
    existing->drawTools = drawTools;
    return;
  }
  // Only windows that exist are subclassed (with validation off the type check let others by).
  if (!ui.isWindow(handle)) return;
  subclassRecord added;
  added.window = handle;
  added.record = newSubclassedRecord(pair);
  added.drawTools = drawTools;
  added.previous = ui.subclassWindow(handle, &subclassProcedure);
  if (type == wintype::listEdit) {
    if (const cvx::platform::windowHandle field = ui.childWithId(handle, listEditFieldId)) {
      added.second = field;
      added.secondPrevious = ui.subclassWindow(field, &subclassProcedure);
    }
  }
  state().subclasses.push_back(std::move(added));
  if (drawTools) win_SetDrawTools(window, win_GetDefaultDrawTools());
}

} // namespace CVX_XGI
