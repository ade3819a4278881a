// Program window classes (class_Create, class_Destroy) and the procedure of their windows.
#include "programClasses.h"

#include "cvxgui/core/eventTranslation.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/heap.h"
#include "eventDelivery.h"
#include "guiExports.h"
#include "libraryState.h"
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
    const std::uint32_t outerDestroying = state().taskData.words[destroyingWord];
    state().taskData.words[destroyingWord] = window;
    deliverEvent(window, message, {eventKind::destroy, {}});
    state().taskData.words[destroyingWord] = outerDestroying;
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
  case wmGetDlgCode:
    return dlgcWantAllKeys;
  case native::wmGetFont: {
    const CVX_XGI::_win_data* record = recordOf(window);
    return record ? static_cast<std::int32_t>(record->font) : 0;
  }
  case native::wmPaint:
    paintWindow(window);
    return 0;
  case native::wmCommand:
    state().commandSeen = true;
    break;
  default:
    break;
  }
  if (message >= native::wmFirstNative && nativeHookActive(window))
    return ui.defaultProcedure(window, message, wParam, lParam);
  const std::vector<event> events = eventsForMessage(message, wParam, lParam, translationContextFor(window));
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0 && !ui.isWindow(window)) return 0; // a handler destroyed its own window
    deliverEvent(window, message, events[i]);
  }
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
