// The window's native device context for the program's own drawing: win_GetNativeGraphicContext
// hands out the window's held context, else a new one (which the caller must release), and keeps
// it in the window record, where the library's drawing on the window then finds it;
// win_ReleaseNativeGraphicContext gives back the context the record kept and, when asked, the
// caller's.
#include "drawingTarget.h"
#include "guiExports.h"
#include "libraryState.h"
#include "runtimeCore/languageBoolean.h"
#include "windowChecks.h"
#include "windowRecords.h"

namespace CVX_XGI {

using namespace cvx::gui;

long CVX_XGI_STDCALL win_GetNativeGraphicContext(long window, int* mustRelease) {
  requireWindow(window, u"win_GetNativeGraphicContext: Window handle is invalid");
  const cvx::platform::windowHandle handle = handleOf(window);
  _win_data* record = recordOf(handle);
  cvx::platform::gdiHandle dc = heldContextOf(handle, record);
  bool release = false;
  if (!dc) {
    dc = graphicsService().windowDC(handle);
    release = dc != 0;
  }
  if (mustRelease) *mustRelease = static_cast<int>(cvx::runtime::toLanguageBoolean(release));
  if (record) {
    record->nativeDC = dc;
    record->nativeDCRelease = release ? 1u : 0u;
  }
  return static_cast<long>(dc);
}

void CVX_XGI_STDCALL win_ReleaseNativeGraphicContext(long window, long dc, int release) {
  requireWindow(window, u"win_ReleaseNativeGraphicContext: Window handle is invalid");
  const cvx::platform::windowHandle handle = handleOf(window);
  cvx::platform::gdiHandle released = 0;
  if (_win_data* record = recordOf(handle)) {
    if (record->nativeDC && record->nativeDCRelease) {
      released = record->nativeDC;
      graphicsService().releaseDC(handle, released);
    }
    record->nativeDC = record->nativeDCRelease = 0;
  }
  if (cvx::runtime::isLanguageTrue(release) && static_cast<cvx::platform::gdiHandle>(dc) != released &&
      dc != 0)
    graphicsService().releaseDC(handle, static_cast<cvx::platform::gdiHandle>(dc));
}

} // namespace CVX_XGI
