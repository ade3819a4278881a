// The mouse cursor of library windows (a number in the window record: 1-11 system cursors, 12 and
// up cursor resources), immediate wait and arrow cursors, hiding the cursor until the mouse
// moves, the mouse position, and the thread's caret, whose position and size the window record
// remembers. The program's module carries no cursor resources that this library could load here,
// so numbers from 12 up are refused with 6051 before the record changes: it keeps naming a cursor
// that exists.
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "windowChecks.h"
#include "windowRecords.h"

namespace cvx::gui {
namespace {

constexpr std::uint32_t arrowCursor = 32512, waitCursor = 32514;

// Windows with a record of the library: top-level and child windows, the task window, dialogs and
// program-class windows (with `drawable` also print jobs, pictures and metafiles).
bool libraryWindow(long window, bool drawable) {
  const std::int32_t type = CVX_XGI::win_GetType(window);
  return wintype::isLibraryWindow(type) ||
         (drawable && (type == wintype::printJob || type == wintype::picture || type == wintype::metafile));
}

std::uint32_t systemCursorOf(std::int32_t number) {
  static constexpr std::uint32_t cursors[] = {32512, 32515, 32513, 32641, 32646, 32643,
                                              32645, 32642, 32644, 32516, 32514};
  return number >= 1 && number <= 11 ? cursors[number - 1] : arrowCursor;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL cursor_SetWait() {
  cvx::platform::nativeUi& ui = windowService();
  ui.setCursor(ui.systemCursor(waitCursor));
}

void CVX_XGI_STDCALL cursor_SetArrow() {
  cvx::platform::nativeUi& ui = windowService();
  ui.setCursor(ui.systemCursor(arrowCursor));
}

int CVX_XGI_STDCALL cursor_Get(long window) {
  if (state().validation && !libraryWindow(window, true))
    raiseGuiError(6001, u"cursor_Get: Unsupported window type");
  const _win_data* record = XZBL_GetWinData(window);
  return record && record->valid ? static_cast<int>(record->cursorId) : 1;
}

void CVX_XGI_STDCALL cursorSet(long window, long /*module*/, int number, int setNow) {
  if (state().validation && !libraryWindow(window, false) && win_GetType(window) != wintype::screen)
    raiseGuiError(6001, u"cursor_Set: Unsupported window type");
  _win_data* record = XZBL_GetWinData(window);
  cvx::platform::nativeUi& ui = windowService();
  // The new cursor first: a number that names no cursor leaves the record as it was.
  if (number >= 12) raiseGuiError(6051, u"cursor_Set: Cannot find cursor");
  if (record->cursorId >= 12 && record->cursorHandle != 0) ui.destroyCursor(record->cursorHandle);
  record->cursorId = static_cast<std::uint32_t>(number);
  record->cursorHandle = 0;
  if (setNow) ui.setCursor(ui.systemCursor(systemCursorOf(number)));
}

void CVX_XGI_STDCALL cursor_Set(long window, int number, int setNow) {
  cursorSet(window, 0, number, setNow);
}

void CVX_XGI_STDCALL cursor_Hide() {
  if (state().cursorHidden != -1) return; // hidden already: the display counter drops once at most
  state().cursorHidden = 1;
  cvx::platform::nativeUi& ui = windowService();
  if (const cvx::platform::windowHandle task = state().taskWindow; task && ui.isWindow(task))
    ui.setCapture(task);
  ui.showCursor(false);
}

pnt_struct* CVX_XGI_STDCALL cursor_GetPos(long window) {
  requireWindow(window, u"cursor_GetPos: Window handle is invalid");
  if (state().validation && win_GetType(window) >= wintype::printJob)
    raiseGuiError(6001, u"cursor_GetPos: Unsupported window type");
  cvx::platform::nativeUi& ui = windowService();
  const cvx::platform::nativePoint at = ui.screenToClient(handleOf(window), ui.cursorPosition());
  auto* p = reinterpret_cast<pnt_struct*>(
      cvx::kernel::AllocAtomicHeapWithContext(sizeof(pnt_struct), guiProfileContext, 0));
  *p = {at.x, at.y};
  return p;
}

void CVX_XGI_STDCALL caret_Off(long window) {
  requireWindow(window, u"caret_Off: Window handle is invalid");
  windowService().destroyCaret();
}

void CVX_XGI_STDCALL caret_Set(long window, int x, int y, int width, int height) {
  caret_Off(window);
  if (libraryWindow(window, true)) {
    _win_data* record = XZBL_GetWinData(window);
    record->caretPos[0] = x, record->caretPos[1] = y;
  }
  cvx::platform::nativeUi& ui = windowService();
  ui.createCaret(handleOf(window), width, height);
  ui.setCaretPosition(x, y - height); // (x, y) is the caret's bottom-left corner
  ui.showCaret(handleOf(window));
}

void CVX_XGI_STDCALL caret_Size(long window, int width, int height) {
  if (libraryWindow(window, true)) {
    _win_data* record = XZBL_GetWinData(window);
    record->caretSize[0] = width, record->caretSize[1] = height;
  }
  cvx::platform::nativeUi& ui = windowService();
  cvx::platform::nativePoint at;
  if (ui.focus() != handleOf(window) || !ui.caretPosition(at)) return;
  ui.destroyCaret();
  ui.createCaret(handleOf(window), width, height);
  ui.setCaretPosition(at.x, at.y);
  ui.showCaret(handleOf(window));
}

} // namespace CVX_XGI
