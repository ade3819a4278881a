// Events sent synchronously (win_SendEvent). A window belongs to the library when it, or the
// nearest of its ancestors that is no control, is one of the library's windows or dialogs; such a
// window gets the program's event delivered to its own handler (none for a control of its own:
// result 0). `e_native` goes to any window as its native message; with delivery off every handler
// the library would call meanwhile fails, so the message gets default processing.
#include "cvxgui/core/events.h"
#include "eventDelivery.h"
#include "guiExports.h"
#include "handlerCalls.h"
#include "libraryState.h"
#include "runtimeCore/languageBoolean.h"

namespace cvx::gui {
namespace {

bool belongsToLibrary(platform::windowHandle window) {
  platform::nativeUi& ui = windowService();
  for (platform::windowHandle w = window; w != 0; w = ui.parent(w)) {
    const std::int32_t type = CVX_XGI::win_GetType(static_cast<long>(w));
    if (type == wintype::screen) return false;
    if (wintype::isLibraryWindow(type)) return true;
  }
  return false;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

long CVX_XGI_STDCALL win_SendEvent(long window, const event_struct* e, int deliver) {
  const auto handle = static_cast<cvx::platform::windowHandle>(window);
  if (!e) return 0;
  if (e->kind == static_cast<std::uint32_t>(eventKind::native)) {
    if (!cvx::runtime::isLanguageTrue(deliver)) setNativeSendInProgress(true);
    const std::int32_t result = windowService().send(handle, e->payload[0], e->payload[1], e->payload[2]);
    setNativeSendInProgress(false);
    return result;
  }
  if (!belongsToLibrary(handle))
    raiseGuiError(6311, u"win_SendEvent: Only e_Native is allowed to send to nonXgi window");
  if (!cvx::runtime::isLanguageTrue(deliver)) return 0;
  return deliverRecord(handle, 0, *e).value;
}

long CVX_XGI_STDCALL win_SendEvent(long window, const event_struct* e) {
  return win_SendEvent(window, e, static_cast<int>(cvx::runtime::languageTrue));
}

} // namespace CVX_XGI
