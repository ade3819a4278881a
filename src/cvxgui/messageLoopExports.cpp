// The main loop of xgi_Init, and xgi_ProcessEvents: the thread's queued messages dispatched
// without waiting, for programs without a task window and for handlers that pump events while they
// work. Without `all` only paint and timer messages are dispatched, the others dropped. A quit
// message that xgi_ProcessEvents meets is posted again, so that the main loop still ends. Before a
// message is dispatched, the accelerator table may turn it into a command for the task window and
// the current dialog's dialog manager may take it; a key message that neither took queues its
// character message. Every read of the queue lies between the calls
// of the empty hooks xgi_BeforeMessage and xgi_AfterMessage.
#include "cvxgui/core/acceleratorKeys.h"
#include "cvxgui/core/nativeConstants.h"
#include "guiExports.h"
#include "libraryState.h"
#include "messageLoop.h"
#include "runtimeCore/languageBoolean.h"

namespace cvx::gui {
namespace {

// A bound on the messages of one call: a handler that posts to its own window for every message
// it receives must not keep the call from returning.
constexpr int mostMessagesPerCall = 65536;

bool isPaintOrTimer(std::uint32_t message) {
  return message == native::wmPaint || message == native::wmTimer;
}

constexpr std::int32_t vkShift = 0x10, vkControl = 0x11, vkMenu = 0x12;

// Whether the message is done before dispatching: a document command of the MDI client's keys, an
// accelerator's command that a window procedure saw, or a message the current dialog's dialog manager took. A
// key that an accelerator translated is never dispatched as a key, even when no procedure saw its command.
bool takenBeforeDispatch(const platform::nativeMessage& m) {
  platform::nativeUi& ui = windowService();
  libraryState& s = state();
  // The keyboard's document commands of a multiple-document program come first.
  if (const platform::windowHandle client = mdiClientWindow();
      client && ui.translateMdiAccelerator(client, m))
    return true;
  s.commandSeen = false;
  bool translated = false;
  const platform::windowHandle task = s.taskWindow;
  if (s.accelerators && task != 0 && ui.isWindow(task)) {
    std::uint8_t held = 0;
    if (ui.keyHeld(vkShift)) held |= native::fShift;
    if (ui.keyHeld(vkControl)) held |= native::fControl;
    if (ui.keyHeld(vkMenu)) held |= native::fAlt;
    if (const auto command = acceleratorCommand(*s.accelerators, m.message, m.wParam, held)) {
      ui.send(task, native::wmCommand, 0x10000u | *command, 0); // high word 1: from an accelerator
      if (s.commandSeen) return true;
      translated = true;
    }
  }
  const platform::windowHandle dialog = s.taskData.words[currentDialogWord];
  if (dialog != 0 && ui.isWindow(dialog) && ui.isDialogMessage(dialog, m)) return true;
  return translated;
}

// A key message queues its character message (handled after it), then it is dispatched.
void translateAndDispatch(const platform::nativeMessage& m) {
  platform::nativeUi& ui = windowService();
  ui.translateMessage(m);
  ui.dispatch(m);
}

// A read of the queue without waiting, between the program's hooks.
bool readMessage(platform::nativeMessage& m) {
  CVX_XGI::xgi_BeforeMessage();
  const bool got = windowService().nextMessage(m);
  CVX_XGI::xgi_AfterMessage();
  return got;
}

} // namespace

void runMainLoop() {
  platform::nativeUi& ui = windowService();
  platform::nativeMessage m;
  for (;;) {
    CVX_XGI::xgi_BeforeMessage();
    const bool got = ui.waitMessage(m);
    CVX_XGI::xgi_AfterMessage();
    if (!got) {
      const platform::windowHandle task = state().taskWindow;
      if (!task || !ui.isWindow(task)) return; // nothing left that could post the quit message
      ui.destroyWindow(task);
      continue;
    }
    if (m.message == platform::quitMessage) return;
    if (!takenBeforeDispatch(m)) translateAndDispatch(m);
  }
}

} // namespace cvx::gui

namespace CVX_XGI {

// Empty hooks around every read of the message queue.
void CVX_XGI_STDCALL xgi_BeforeMessage() {}
void CVX_XGI_STDCALL xgi_AfterMessage() {}

int CVX_XGI_STDCALL xgi_ProcessEvents(int all, int wait) {
  using namespace cvx::gui;
  cvx::platform::nativeUi& ui = windowService();
  cvx::platform::nativeMessage m;
  // Nothing is pumped while a native hook's event is delivered.
  if (state().taskData.words[nativeHookWord] != 0) return static_cast<int>(cvx::runtime::languageFalse);
  const bool everyMessage = cvx::runtime::isLanguageTrue(all);
  // False at the quit message, which is posted again so that the main loop still ends.
  const auto handled = [&](const cvx::platform::nativeMessage& message) {
    if (message.message == cvx::platform::quitMessage) {
      ui.postQuit(static_cast<std::int32_t>(message.wParam));
      return false;
    }
    if ((everyMessage || isPaintOrTimer(message.message)) && !takenBeforeDispatch(message))
      translateAndDispatch(message);
    return true;
  };
  // With `wait` the first message is waited for (the headless model answers at once: nothing but
  // the program posts to it), then whatever is queued is taken without waiting.
  if (cvx::runtime::isLanguageTrue(wait)) {
    xgi_BeforeMessage();
    const bool got = ui.waitMessage(m);
    xgi_AfterMessage();
    if (got && !handled(m)) return static_cast<int>(cvx::runtime::languageTrue);
  }
  for (int n = 0; n < mostMessagesPerCall && readMessage(m); ++n)
    if (!handled(m)) return static_cast<int>(cvx::runtime::languageTrue);
  return static_cast<int>(cvx::runtime::languageTrue);
}

} // namespace CVX_XGI
