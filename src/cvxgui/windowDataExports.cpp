// Exports that read and write a library window's record: its data word and event handler, and
// posting events to a window as native messages.
#include "cvxgui/core/postedEvents.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxkern/heap.h"
#include "guiExports.h"
#include "libraryState.h"
#include "runtimeCore/languageBoolean.h"
#include "subclassing.h"
#include "windowRecords.h"

namespace cvx::gui {
namespace {

// Windows of the kinds whose record the program may read and write.
bool programRecordKind(std::int32_t type) {
  return type == wintype::topLevel || type == wintype::child || type == wintype::task ||
         type == wintype::modalDialog || type == wintype::modelessDialog || type == wintype::programClass;
}

// Those kinds, or a window subclassed for the program.
bool hasProgramRecord(long window) {
  // The type is asked first, so with validation on a handle that names no window raises 6000
  // inside win_GetType and isSubclassed is not reached.
  return programRecordKind(CVX_XGI::win_GetType(window)) ||
         isSubclassed(static_cast<platform::windowHandle>(window));
}

CVX_XGI::_win_data* recordFor(long window) {
  return recordOf(static_cast<platform::windowHandle>(window));
}

// The event in neutral form: mouse events carry a point record in payload word 1.
event neutralEvent(const CVX_XGI::event_struct& e) {
  // The kind is copied unchanged and the loop pushes exactly three payload entries in order, so
  // entry i of the neutral event always comes from word i of the native one.
  event n{static_cast<std::int32_t>(e.kind), {}};
  const bool mouse = e.kind >= eventKind::mouseDown && e.kind <= eventKind::mouseMove;
  for (int i = 0; i < 3; ++i) {
    if (i == 0 && mouse) {
      // The payload word holds the point's address as a 32-bit integer, widened before the cast. A
      // null address gives a default point, so the entry is still present.
      const auto* p = reinterpret_cast<const CVX_XGI::pnt_struct*>(static_cast<std::uintptr_t>(e.payload[0]));
      n.payload.push_back(p ? point{p->x, p->y} : point{});
    } else {
      n.payload.push_back(static_cast<std::int32_t>(e.payload[i]));
    }
  }
  return n;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL win_SetData(long window, long value) {
  // Subclassed windows are not let through here, unlike in win_SetHandler. With validation off, a
  // write to an unsupported type is silently dropped.
  if (!programRecordKind(win_GetType(window))) {
    if (state().validation) raiseGuiError(6001, u"win_SetData: Unsupported window type");
    return;
  }
  if (_win_data* record = recordFor(window)) record->data = static_cast<std::uint32_t>(value);
}

// Zero is ambiguous: it is the answer for an unsupported type, for a window without a record, and
// for a data word that is zero.
long CVX_XGI_STDCALL win_GetData(long window) {
  if (!programRecordKind(win_GetType(window))) {
    if (state().validation) raiseGuiError(6001, u"win_GetData: Unsupported window type");
    return 0;
  }
  const _win_data* record = recordFor(window);
  return record ? static_cast<long>(record->data) : 0;
}

void CVX_XGI_STDCALL win_SetHandler(long window, const RAVAVE_EHANDLER_STRUCT* handler) {
  const std::int32_t type = win_GetType(window);
  const bool drawable = type == wintype::printJob || type == wintype::picture || type == wintype::metafile;
  // Print jobs, pictures and metafiles may also have a handler, though hasProgramRecord refuses
  // them by type. With validation off, any window that has a record takes the handler.
  if (state().validation && !hasProgramRecord(window) && !drawable)
    raiseGuiError(6001, u"win_SetHandler: Invalid window type");
  // A null handler stores an empty one, which clears the earlier handler.
  if (_win_data* record = recordFor(window)) record->handler = handler ? *handler : RAVAVE_EHANDLER_STRUCT{};
}

void CVX_XGI_STDCALL win_EnableHook(long window, int on) {
  // Tested before hasProgramRecord, whose win_GetType call would otherwise raise 6000 with its own
  // text instead of this one.
  if (state().validation && !windowService().isWindow(static_cast<cvx::platform::windowHandle>(window)))
    raiseGuiError(6000, u"win_EnableHook: Window handle is invalid");
  // Not conditional on validation: an unsupported type raises 6001 even when validation is off.
  if (!hasProgramRecord(window)) raiseGuiError(6001, u"win_EnableHook: Unsupported window type");
  if (_win_data* record = recordFor(window)) record->nativeHook = cvx::runtime::isLanguageTrue(on) ? 1u : 0u;
}

RAVAVE_EHANDLER_STRUCT* CVX_XGI_STDCALL win_GetHandler(long window) {
  if (state().validation && !hasProgramRecord(window))
    raiseGuiError(6001, u"win_GetHandler: Invalid window type");
  // The caller gets a heap copy, so a later win_SetHandler does not change it. Without a record
  // the copy is an empty handler, never null.
  auto* copy = reinterpret_cast<RAVAVE_EHANDLER_STRUCT*>(cvx::kernel::AllocHeapWithContext(8, 14, 0));
  const _win_data* record = recordFor(window);
  *copy = record ? record->handler : RAVAVE_EHANDLER_STRUCT{};
  return copy;
}

void CVX_XGI_STDCALL win_PostEvent(long window, const event_struct* e) {
  const auto handle = static_cast<cvx::platform::windowHandle>(window);
  if (state().validation) {
    if (!windowService().isWindow(handle)) raiseGuiError(6000, u"win_PostEvent: Window handle is invalid");
    const std::int32_t type = win_GetType(window);
    if (type == wintype::printJob || type == wintype::picture || type == wintype::metafile)
      raiseGuiError(6001, u"win_PostEvent: Unsupported window type");
  }
  // A null event ends as nullopt, just like one postedMessageFor cannot translate, so both raise
  // 6312. This happens with validation off too.
  const std::optional<postedMessage> m = e ? postedMessageFor(neutralEvent(*e)) : std::nullopt;
  // The next line dereferences m, so it relies on raiseGuiError not returning.
  if (!m) raiseGuiError(6312, u"win_PostEvent: Unsupported event");
  windowService().post(handle, m->message, m->wParam, m->lParam); // a refused post is not reported
}

} // namespace CVX_XGI
