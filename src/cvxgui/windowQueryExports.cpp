// Exports that ask about and act on existing windows: client rectangle, parent, text, controls by
// identifier, child windows and dialogs, the task window, focus and capture, invalidation, moving
// and destruction. Texts cross with LF line ends; the native texts have CR LF.
#include "cvxgui/core/lineEnds.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/engine.h"
#include "cvxkern/heap.h"
#include "eventDelivery.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "mdiProcedures.h"
#include "windowChecks.h"
#include "windowRecords.h"

#include <algorithm>

namespace cvx::gui {
namespace {

// win_SetFocus sends this Windows message with wParam 1, which has the window's title bar drawn as
// active.
constexpr std::uint32_t wmNcActivate = 0x86;
// Tag in the first word of the state information that win_SetText builds; the second word then
// holds the string's address.
constexpr std::int32_t stateText = 2;

bool isDialog(std::int32_t type) {
  return type == wintype::modalDialog || type == wintype::modelessDialog;
}

// Builds the whole list in one block of 12-byte cells, a size that assumes 32-bit longs and
// pointers. Tag 1 marks a window and tag 2 the end, so two windows take 36 bytes: {1, w0, next},
// {1, w1, next}, {2, 0, null}. No windows still gives one end cell, so callers test the tag and
// not for a null list.
CVX_XGI::winlist_struct* heapWindowList(const std::vector<platform::windowHandle>& windows) {
  auto* cells = reinterpret_cast<CVX_XGI::winlist_struct*>(kernel::AllocHeapWithContext(
      static_cast<std::uint32_t>(12 * (windows.size() + 1)), guiProfileContext, 0));
  // The last window's link points at the end cell, which is filled in only after the loop.
  for (std::size_t i = 0; i < windows.size(); ++i)
    cells[i] = {1, static_cast<long>(windows[i]), &cells[i + 1]};
  cells[windows.size()] = {2, 0, nullptr};
  return cells;
}

// Drops a CR only when an LF follows it: "a\r\nb" becomes "a\nb", while a lone CR, even as the
// last character, stays. Two CRs before an LF lose only the second.
std::u16string crLfToLf(std::u16string text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) out.push_back(text[i]);
  return out;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

rect_struct* CVX_XGI_STDCALL win_GetClientRect(long window) {
  requireWindow(window, u"win_GetClientRect: Window handle is invalid");
  const cvx::platform::nativeRect r = windowService().clientRect(handleOf(window));
  return heapRect({r.left, r.top, r.right, r.bottom});
}

long CVX_XGI_STDCALL win_GetParent(long window) {
  cvx::platform::nativeUi& ui = windowService();
  // The desktop is its own parent, answered before its type is asked for.
  if (handleOf(window) == ui.desktopWindow()) return window;
  const std::int32_t type = win_GetType(window);
  if (isDialog(type)) {
    // A dialog's parent is the owner noted in the library's own list, not the native parent; a
    // dialog missing from that list answers 0.
    for (const auto& [dialog, owner] : state().dialogOwners)
      if (dialog == handleOf(window)) return static_cast<long>(owner);
    return 0;
  }
  const cvx::platform::windowHandle parent = ui.parent(handleOf(window));
  // A document window of a multiple-document program lives in the MDI client: its parent is the
  // task window above that.
  if (type == wintype::topLevel && parent != 0 && mdiClientWindow() != 0)
    return static_cast<long>(ui.parent(parent));
  return static_cast<long>(parent);
}

char16_t* CVX_XGI_STDCALL win_GetText(long window) {
  requireWindow(window, u"win_GetText: Window handle is invalid");
  return heapString(crLfToLf(windowService().windowText(handleOf(window))));
}

// A null text counts as empty. The handler's event carries the text as the program passed it,
// while the window service gets the form with CR LF.
void CVX_XGI_STDCALL win_SetText(long window, const char16_t* text) {
  requireWindow(window, u"win_SetText: Window handle is invalid");
  const std::u16string_view value = text ? std::u16string_view(text) : std::u16string_view();
  // e_state {text(the string)}: the program's term of the state information.
  auto* info = reinterpret_cast<std::uint32_t*>(cvx::kernel::AllocHeapWithContext(8, guiProfileContext, 0));
  info[0] = stateText;
  info[1] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(heapString(value)));
  // The window's text is set before the event goes out, so a handler that reads it back with
  // win_GetText finds the new one.
  windowService().setWindowText(handleOf(window), lfToCrLf(value));
  event_struct stateEvent{static_cast<std::uint32_t>(eventKind::state), {}};
  stateEvent.payload[0] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info));
  deliverRecord(handleOf(window), 0, stateEvent);
}

long CVX_XGI_STDCALL win_GetCtlHandle(long window, int id) {
  requireWindow(window, u"win_GetCtlHandle: Window handle is invalid");
  const cvx::platform::windowHandle control =
      windowService().childWithId(handleOf(window), static_cast<std::uint32_t>(id));
  if (control == 0) raiseGuiError(6316, u"win_GetCtlHandle: No control for the identifier");
  return static_cast<long>(control);
}

int CVX_XGI_STDCALL win_GetCtlId(long control) {
  requireWindow(control, u"win_GetCtlId: Window handle is invalid");
  const std::uint32_t id = windowService().controlId(handleOf(control));
  // Identifier 0 counts as no control, so a child whose identifier really is 0 ends here too.
  if (id == 0) raiseGuiError(6310, u"win_GetCtlId: No control for the window");
  return static_cast<int>(id);
}

winlist_struct* CVX_XGI_STDCALL win_GetChildWindows(long window) {
  // The type is checked only while validation is on; without it, a window of no library type is
  // listed as well.
  if (state().validation && win_GetType(window) == wintype::none)
    raiseGuiError(6001, u"win_GetChildWindows: Cannot get child windows for nonXgi window");
  return heapWindowList(windowService().descendants(handleOf(window)));
}

winlist_struct* CVX_XGI_STDCALL win_GetListDialogs(long window) {
  if (state().validation && win_GetType(window) == wintype::none)
    raiseGuiError(6001, u"win_GetListDialogs: Cannot get child windows for nonXgi window");
  std::vector<cvx::platform::windowHandle> dialogs;
  // Inserting at the front reverses the owner list: entries (d1, w), (d2, x), (d3, w) give d3, d1
  // for w.
  for (const auto& [dialog, owner] : state().dialogOwners)
    if (owner == handleOf(window)) dialogs.insert(dialogs.begin(), dialog); // the newest first
  return heapWindowList(dialogs);
}

long CVX_XGI_STDCALL xgi_GetTaskWin() {
  const cvx::platform::windowHandle task = state().taskWindow;
  // The remembered handle is tested against the window service, so a task window already destroyed
  // reads as 0, like one never created.
  return task != 0 && windowService().isWindow(task) ? static_cast<long>(task) : 0;
}

void* CVX_XGI_STDCALL tryGetWindowObject(long window) {
  const _win_data* record = recordOf(handleOf(window));
  // Asks recordOf and not XZBL_GetWinData, whose zeroed scratch record would hide a missing
  // record. The dereference below relies on Run_Fail not returning.
  if (!record || !record->handler.object) cvx::kernel::Run_Fail();
  return record->handler.object;
}

long CVX_XGI_STDCALL win_GetFocus() {
  const cvx::platform::windowHandle focus = windowService().focus();
  if (focus == 0) cvx::kernel::Run_Fail();
  return static_cast<long>(focus);
}

void CVX_XGI_STDCALL win_SetFocus(long window) {
  requireWindow(window, u"win_SetFocus: Window handle is invalid");
  cvx::platform::nativeUi& ui = windowService();
  ui.setFocus(handleOf(window));
  ui.send(handleOf(window), wmNcActivate, 1, 0);
  // A focused dialog, modal or modeless, is also noted as the current one in the shared task data;
  // other windows leave that word as it was.
  if (isDialog(win_GetType(window))) state().taskData.words[currentDialogWord] = handleOf(window);
}

void CVX_XGI_STDCALL win_CaptureMouse(long window) {
  requireWindow(window, u"win_CaptureMouse: Window handle is invalid");
  windowService().setCapture(handleOf(window));
}

void CVX_XGI_STDCALL win_ReleaseMouse() {
  windowService().releaseCapture();
}

void CVX_XGI_STDCALL win_Invalidate_0(long window) {
  requireWindow(window, u"win_Invalidate: Window handle is invalid");
  // The null rectangle stands for the whole client area, and true asks for the background to be
  // erased before the paint.
  windowService().invalidate(handleOf(window), nullptr, true);
}

void CVX_XGI_STDCALL win_Invalidate_1(long window, const rect_struct* rect) {
  requireWindow(window, u"win_Invalidate: Window handle is invalid");
  // A null rectangle turns into an empty one at 0,0; it does not mean the whole window, as the
  // null passed by win_Invalidate_0 does.
  const rect_struct r = rect ? *rect : rect_struct{};
  const cvx::platform::nativeRect area{r.left, r.top, r.right, r.bottom};
  windowService().invalidate(handleOf(window), &area, true);
}

void CVX_XGI_STDCALL win_Move(long window, const rect_struct* rect) {
  const std::int32_t type = win_GetType(window);
  if (state().validation && (type == wintype::screen || type >= wintype::printJob))
    raiseGuiError(6001, u"win_Move: Unsupported window type");
  // The rectangle holds edges, not a width and height; a null one becomes all zeros and is still
  // passed on.
  const rect_struct r = rect ? *rect : rect_struct{};
  // The window service's windows have no frame of their own here, so a window's client area and
  // its outer rectangle are the same.
  if (!windowService().moveWindow(handleOf(window), {r.left, r.top, r.right, r.bottom}))
    raiseGuiError(6315, u"win_Move: Cannot move window");
}

void CVX_XGI_STDCALL win_Destroy(long window) {
  cvx::platform::nativeUi& ui = windowService();
  const std::int32_t type = win_GetType(window);
  if (state().validation) {
    if (type == wintype::screen || type >= wintype::printJob)
      raiseGuiError(6001, u"win_Destroy: Unsupported window type");
    // While a window hears of its destruction, destroying it or a window above it does nothing.
    const cvx::platform::windowHandle destroying = state().taskData.words[destroyingWord];
    // Walks up from the window being destroyed. If D inside P is going, calls for D or P return
    // here, while a call for a child of D is not on this path and proceeds. With validation off,
    // this guard is skipped.
    for (cvx::platform::windowHandle w = destroying; w != 0; w = ui.parent(w))
      if (w == handleOf(window)) return;
  }
  if (type == wintype::modalDialog) {
    ui.endDialog(handleOf(window), static_cast<std::int32_t>(window)); // the creating call returns the handle
    return;
  }
  // Unlike the modal case, this one does not return: after its dialog is ended, control runs on to
  // destroyWindow at the end.
  if (type == wintype::modelessDialog) ui.endDialog(handleOf(window), static_cast<std::int32_t>(window));
  // A document of a multiple-document program is closed as its MDI client closes documents.
  if (type == wintype::topLevel && mdiClientWindow() && ui.className(handleOf(window)) == documentClass) {
    // The close goes straight to the default document procedure, not through the window's own
    // procedure, so this call does not itself ask the handler with a close request.
    ui.documentDefaultProcedure(handleOf(window), native::wmClose, 0, 0);
    return;
  }
  ui.destroyWindow(handleOf(window));
}

} // namespace CVX_XGI
