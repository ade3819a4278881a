// Handler calls through the kernel: RunContained gives the call a backtrack point and a trap of
// its own (a failure ends there), RunInTrap inside it catches a raised error and hands it back, so
// the three ends are told apart and both chains are as before afterwards.
#include "handlerCalls.h"

#include "cvxkern/engine.h"
#include "cvxkern/startup.h"
#include "exceptionReport.h"
#include "guiExports.h"

namespace cvx::gui {
namespace {

bool nativeSendInProgress = false;

struct callState {
  long window;
  CVX_XGI::event_struct* event;
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler;
  std::int32_t result;
  bool returned;
  kernel::trapInfo_interface* error;
};

void callInTrap(void* p) {
  auto* s = static_cast<callState*>(p);
  s->result = CVX_XGI::xgi_CallEventHandler(s->window, s->event, s->handler);
  s->returned = true;
}

void callContained(void* p) {
  auto* s = static_cast<callState*>(p);
  s->error = kernel::RunInTrap(&callInTrap, s);
}

} // namespace

void setNativeSendInProgress(bool on) {
  nativeSendInProgress = on;
}

handlerOutcome callHandlerContained(long window, CVX_XGI::event_struct* event,
                                    const CVX_XGI::RAVAVE_EHANDLER_STRUCT* handler) {
  callState s{window, event, handler, 0, false, nullptr};
  kernel::RunContained(&callContained, &s);
  if (s.error) {
    reportHandlerException(s.error);
    return {handlerEnd::raised, 0};
  }
  if (!s.returned) return {handlerEnd::failed, 0};
  return {handlerEnd::handled, s.result};
}

} // namespace cvx::gui

namespace CVX_XGI {

long CVX_XGI_STDCALL xgi_CallEventHandler(long window, event_struct* event,
                                          const RAVAVE_EHANDLER_STRUCT* handler) {
  // No handler, or a native send on the program's behalf: the event is not handled.
  if (cvx::gui::nativeSendInProgress || !handler || !handler->code) cvx::kernel::Run_Fail();
  return cvx::kernel::CallEventHandler7(const_cast<void*>(handler->code), handler->object, window, event);
}

long CVX_XGI_STDCALL XZBL_DirectCallHandler(long window, event_struct* event,
                                            const RAVAVE_EHANDLER_STRUCT* handler, int* notHandled) {
  const cvx::gui::handlerOutcome outcome = cvx::gui::callHandlerContained(window, event, handler);
  const bool handled = outcome.end == cvx::gui::handlerEnd::handled;
  if (notHandled) *notHandled = handled ? 0 : 1;
  return handled ? outcome.result : 0;
}

} // namespace CVX_XGI
