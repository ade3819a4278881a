// The status line's window (see statusWindow.h): paint events paint the fields; every other
// event is left to the library.
#include "cvxedit/statusWindow.h"

#include "cvxedit/core/statusLine.h"
#include "cvxedit/exportCalls.h"
#include "cvxedit/windowPaint.h"
#include "cvxgui/core/events.h"

// Paints an editor's status line in answer to update events. The C function passes the event
// through exportCall to handle, which finds the editor from the window's data word and gives its
// state to status_Paint. A false result means the event was not handled here.
extern "C" void cvxedit_statusLineEntry();

namespace cvx::edit {
namespace {

bool handle(long window, CVX_XGI::event_struct* e, std::int32_t* result) {
  *result = 0;
  if (e->kind != static_cast<std::uint32_t>(gui::eventKind::update)) return false;
  CVX_EDIT::WIN_CONTEXT* context = findEditor(guiPort().dataWord(window));
  // The editor must name this very window as its status line and not be suspended; otherwise
  // nothing is painted.
  if (!context || context->statusLine != window || context->editor.suspended) return false;
  const CVX_XGI::rect_struct client = guiPort().clientRect(window);
  WindowPaintPort port(*context, window);
  return status_Paint(context->editor, port, context->metrics, client.left, client.right);
}

} // namespace

bool handleStatusLineEvent(long window, CVX_XGI::event_struct* event, std::int32_t* result) {
  return exportCall([&] { return handle(window, event, result); });
}

const CVX_XGI::RAVAVE_EHANDLER_STRUCT& statusLineHandler() {
  // Being static, the record outlives the call, so the returned reference stays valid.
  static const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{
      reinterpret_cast<const void*>(&cvxedit_statusLineEntry), nullptr};
  return handler;
}

} // namespace cvx::edit

extern "C" int cvxedit_handleStatusLineEvent(long window, CVX_XGI::event_struct* event,
                                             std::int32_t* result) {
  // Turns the bool into 1 or 0 for the C interface.
  return cvx::edit::handleStatusLineEvent(window, event, result) ? 1 : 0;
}
